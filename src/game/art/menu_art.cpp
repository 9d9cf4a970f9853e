// Pictures of the menus, drawn in local units (+y up) fitting the image's rect.
#include "game/art/menu_art.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {

namespace {

// Chapter previews, menu glyphs and level card faces are drawn here and registered by name.
// DrawPreview paints a background, then either passes a level's sketch to DrawSketch or makes up a
// scene from the chapter number; both ways use MiniPin and MiniBall. The sketch callback is called
// while drawing, not while registering, so what it relies on has to outlive the call to
// RegisterMenuArt. The card faces all come from DrawFace with different colours.
constexpr float kPi = std::numbers::pi_v<float>;

// A small standing pin: white body, two red neck stripes, dark rim.
void MiniPin(Canvas& c, Vec2 at, float h) {
  // The point given is the pin's foot, not its middle. The belly covers 0 to 0.6h and the head
  // ends near 0.94h, so a pin stands on a floor when at.y is the floor's height.
  const float w = h * 0.34f;
  const Color rim = Color::Hex(0x2B2447);
  const Color white = Color::Hex(0xFBFAF6);
  c.FillEllipse({at.x, at.y + h * 0.3f}, {w * 0.5f, h * 0.3f}, Paint(white), {h * 0.03f, rim});
  // The neck has no outline and is drawn over the belly's rim, which opens the line between the
  // two. The head then covers the neck's upper end.
  c.FillRoundRect({at.x - w * 0.17f, at.y + h * 0.5f}, {w * 0.34f, h * 0.28f}, w * 0.1f, Paint(white));
  c.FillCircle({at.x, at.y + h * 0.84f}, w * 0.3f, Paint(white), {h * 0.03f, rim});
  c.FillRect({at.x - w * 0.2f, at.y + h * 0.6f}, {w * 0.4f, h * 0.045f}, Paint(Color::Hex(0xE8474C)));
  c.FillRect({at.x - w * 0.2f, at.y + h * 0.67f}, {w * 0.4f, h * 0.045f}, Paint(Color::Hex(0xE8474C)));
}

void MiniBall(Canvas& c, Vec2 at, float r, Color base) {
  // The gradient's centre and the gloss below share one offset, up and to the left, so the light
  // agrees. Move them together.
  c.FillCircle(at, r, Paint::Radial({at.x - r * 0.35f, at.y + r * 0.4f}, r * 1.5f, Lighter(base, 0.45f), Darker(base, 0.35f)),
               {r * 0.1f, Darker(base, 0.6f)});
  c.FillEllipse({at.x - r * 0.35f, at.y + r * 0.4f}, {r * 0.28f, r * 0.18f}, Paint(Color(1, 1, 1, 0.55f)));
}

// A level drawn small: its grounds in their material, ropes, pins and balls, fitted into the
// preview's rect with a margin.
void DrawSketch(Canvas& c, float W, float H, const LevelSketch& s) {
  // The box starts inside out, so the first grow call sets all four sides, and a sketch without
  // pins, balls or ropes leaves it inside out for the test below.
  Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  auto grow = [&](Vec2 q, float r) {
    lo = {std::min(lo.x, q.x - r), std::min(lo.y, q.y - r)};
    hi = {std::max(hi.x, q.x + r), std::max(hi.y, q.y + r)};
  };
  // The bases run down past the screen: frame the machine, not its footing.
  for (auto& pin : s.pins) grow(pin, 0.6f);
  for (auto& b : s.balls) grow(b.at, b.radius);
  for (auto& r : s.ropes)
    for (Vec2 q : r) grow(q, 0.1f);
  // With nothing to frame there is no scale to work out, so only the background already painted
  // remains.
  if (!(lo.x < hi.x && lo.y < hi.y)) return;
  // This adds a strip of ground under the lowest piece. It has to come before the scale and the
  // middle are computed, since both use lo.
  lo.y -= 1.5f;
  // The tighter axis decides. With W = 2, H = 1.5 and a box 10 wide and 6 high, 3.76 / 10 = 0.376
  // beats 2.7 / 6 = 0.45, so the whole box fits with a margin.
  const float k = std::min(2 * W * 0.94f / (hi.x - lo.x), 2 * H * 0.9f / (hi.y - lo.y));
  const Vec2 mid = (lo + hi) * 0.5f;
  // This maps the box's middle to the origin. Until PopTransform, positions and widths are in
  // level units, so the rope's 0.16 shrinks with the level. An early return in between would leave
  // the transform on the canvas.
  c.PushTransform(eng::Affine2{k, 0, 0, k, -mid.x * k, -mid.y * k});
  // Nothing drawn outside the preview's own rect.
  const Vec2 clipLo = mid - Vec2{W, H} / k, clipHi = mid + Vec2{W, H} / k;
  for (auto& g : s.grounds) {
    std::vector<Vec2> clipped;
    // Corners outside the view are pulled to its edge, so a base that runs far down ends at the
    // preview's bottom. The limits were divided by k because the outline is in level units.
    for (Vec2 q : g.outline) clipped.push_back({std::clamp(q.x, clipLo.x, clipHi.x), std::clamp(q.y, clipLo.y, clipHi.y)});
    DrawGroundPolygon(c, clipped, g.surface, 7);
  }
  for (auto& r : s.ropes)
    if (r.size() >= 2) c.StrokePolyline(r, 0.16f, Paint(Color::Hex(0xE9D3A6)));
  // A sketch's pin is given by its middle, while MiniPin wants the foot. Half of the 1.2 height is
  // taken off, which matches the 0.6 used for framing.
  for (auto& pin : s.pins) MiniPin(c, {pin.x, pin.y - 0.6f}, 1.2f);
  static const uint32_t colours[] = {0x3D7BF2, 0xE8474C, 0x3DDC97};
  for (size_t i = 0; i < s.balls.size(); ++i) MiniBall(c, s.balls[i].at, s.balls[i].radius, Color::Hex(colours[i % 3]));
  c.PopTransform();
}

// A chapter's picture: its background, then its first level, or where it has none yet an
// invented scene of a wooden shelf, a row of pins and a ball on a rope.
void DrawPreview(Canvas& c, const ArtParams& p, int chapter, const LevelSketch* sketch) {
  const float W = std::fabs(p.size.x) * 0.5f, H = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(W) && Drawable(H))) return;
  // Chapters count from 1 and backgrounds from 0. When the chapters outnumber the backgrounds, the
  // pictures start over.
  DrawBackground(c, p, (chapter - 1) % kBackgroundCount);
  if (sketch) {
    DrawSketch(c, W, H, *sketch);
    return;
  }
  // Seeding from the chapter gives the same scene at every draw instead of one that jumps. The
  // order of the rng calls below is part of the picture: a new call in the middle changes
  // everything after it.
  Rng rng(static_cast<uint64_t>(chapter) * 7919u);
  const float floorY = -H * 0.55f;
  const float shelfL = -W * rng.Range(0.2f, 0.45f), shelfR = W * rng.Range(0.7f, 0.92f);
  c.FillRoundRect({shelfL, floorY - H * 0.16f}, {shelfR - shelfL, H * 0.16f}, H * 0.04f,
                  VGrad(floorY, floorY - H * 0.16f, {{0, Color::Hex(0xC98A4B)}, {1, Color::Hex(0x8A5428)}}),
                  {H * 0.025f, Color::Hex(0x4A2A12)});
  const int pins = 3 + static_cast<int>(rng.Next() * 3);
  const float ph = H * 0.5f;
  const float step = ph * 0.36f;
  // The row is set from the shelf's right end. Whatever the count, the last pin's middle is half a
  // step plus 0.05 of W in from that end. A step of 0.36 of the height against a pin width of 0.34
  // leaves a thin gap between pins.
  const float startX = shelfR - step * (pins - 0.5f) - W * 0.05f;
  for (int i = 0; i < pins; ++i) MiniPin(c, {startX + step * i, floorY}, ph);
  const Vec2 anchor{-W * rng.Range(0.55f, 0.8f), H * 0.78f};
  const Vec2 ball{anchor.x + W * rng.Range(0.2f, 0.4f), H * rng.Range(0.0f, 0.25f)};
  const float br = H * 0.2f;
  // The rope ends at the top of the ball, and the ball is drawn last, so its outline covers the
  // rope's end.
  std::vector<Vec2> rope = {anchor, {ball.x, ball.y + br}};
  c.StrokePolyline(rope, H * 0.05f, Paint(Color::Hex(0xE9D3A6)));
  c.FillCircle(anchor, H * 0.06f, Paint(Color::Hex(0x6B6F86)), {H * 0.02f, Color::Hex(0x2B2447)});
  static const uint32_t balls[] = {0x3D7BF2, 0xE8474C, 0x3DDC97, 0xFFC93C, 0x8E6CF0, 0xFF8A3D};
  MiniBall(c, ball, br, Color::Hex(balls[chapter % 6]));
}

void DrawCheck(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  // WithEdge chooses the colour it hands to the lambda, so shapes inside must be painted with k.
  // Using p.color there would bypass it.
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> v = {{-r * 0.62f, r * 0.02f}, {-r * 0.18f, -r * 0.45f}, {r * 0.66f, r * 0.5f}};
    c.StrokePolyline(v, r * 0.3f, Paint(k));
  }, p.color);
}

void DrawFlag(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillRoundRect({-r * 0.55f, -r * 0.8f}, {r * 0.16f, r * 1.6f}, r * 0.06f, Paint(k));
    // The cloth starts at -0.42r, inside the pole's right side at -0.39r, so the two read as one
    // shape.
    std::vector<Vec2> f = {{-r * 0.42f, r * 0.78f}, {r * 0.7f, r * 0.42f}, {-r * 0.42f, r * 0.02f}};
    c.FillPolygon(f, Paint(k));
  }, p.color);
}

void DrawPeople(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    // Each figure is a head and a separate body with a gap of about 0.15r. The right one is
    // slightly larger.
    c.FillCircle({-r * 0.32f, r * 0.3f}, r * 0.24f, Paint(k));
    c.FillEllipse({-r * 0.32f, -r * 0.45f}, {r * 0.4f, r * 0.36f}, Paint(k));
    c.FillCircle({r * 0.36f, r * 0.38f}, r * 0.26f, Paint(k));
    c.FillEllipse({r * 0.36f, -r * 0.42f}, {r * 0.44f, r * 0.4f}, Paint(k));
  }, p.color);
}

// A cloud with an arrow up through it: the cloud save.
void DrawCloud(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillCircle({-r * 0.42f, -r * 0.08f}, r * 0.34f, Paint(k));
    c.FillCircle({r * 0.05f, r * 0.18f}, r * 0.46f, Paint(k));
    c.FillCircle({r * 0.5f, -r * 0.1f}, r * 0.3f, Paint(k));
    // The slab's bottom at -0.42r is level with the left circle's, which gives the cloud a flat
    // underside.
    c.FillRoundRect({-r * 0.76f, -r * 0.42f}, {r * 1.56f, r * 0.4f}, r * 0.2f, Paint(k));
  }, p.color);
  // The arrow is painted after WithEdge in a fixed colour, so it lies over the cloud and doesn't
  // follow the tint.
  const Color cut = Color::Hex(0x4FC3F7);
  const std::vector<Vec2> head{{0, r * 0.34f}, {-r * 0.26f, r * 0.02f}, {r * 0.26f, r * 0.02f}};
  c.FillPolygon(head, Paint(cut));
  c.FillRect({-r * 0.09f, -r * 0.36f}, {r * 0.18f, r * 0.4f}, Paint(cut));
}

void DrawTrophy(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> cup;
    // The arc runs from the left through the bottom to the right. The left rim corner goes in
    // first and the right one last, and closing the polygon then draws the straight rim.
    ArcPoints(cup, {0, r * 0.38f}, r * 0.5f, 180, 360, 16);
    cup.insert(cup.begin(), {-r * 0.5f, r * 0.75f});
    cup.push_back({r * 0.5f, r * 0.75f});
    c.FillPolygon(cup, Paint(k));
    c.StrokeCircle({-r * 0.55f, r * 0.42f}, r * 0.2f, r * 0.1f, Paint(k));
    c.StrokeCircle({r * 0.55f, r * 0.42f}, r * 0.2f, r * 0.1f, Paint(k));
    c.FillRect({-r * 0.09f, -r * 0.42f}, {r * 0.18f, r * 0.34f}, Paint(k));
    c.FillRoundRect({-r * 0.42f, -r * 0.78f}, {r * 0.84f, r * 0.3f}, r * 0.08f, Paint(k));
  }, p.color);
}

void DrawClock(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.StrokeCircle({0, 0}, r * 0.72f, r * 0.18f, Paint(k));
    std::vector<Vec2> hands = {{0, r * 0.48f}, {0, 0}, {r * 0.34f, -r * 0.16f}};
    c.StrokePolyline(hands, r * 0.14f, Paint(k));
  }, p.color);
}

void DrawCrown(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  const Color gold = Tinted(Color::Hex(0xFFC93C), p);
  std::vector<Vec2> v = {{-r * 0.8f, -r * 0.5f}, {-r * 0.9f, r * 0.45f}, {-r * 0.42f, r * 0.05f}, {0, r * 0.7f},
                         {r * 0.42f, r * 0.05f}, {r * 0.9f, r * 0.45f}, {r * 0.8f, -r * 0.5f}};
  // A copy in ink, 0.08r lower, goes under the crown as its shadow, in place of the WithEdge
  // border the plain icons use.
  c.PushTransform(eng::Affine2::TRS({0, -r * 0.08f}, 0, {1, 1}));
  c.FillPolygon(v, Paint(kGlyphInk));
  c.PopTransform();
  c.FillPolygon(v, VGrad(r * 0.7f, -r * 0.5f, {{0, Lighter(gold, 0.4f)}, {1, Darker(gold, 0.25f)}}));
  c.StrokePolygon(v, r * 0.08f, Paint(Darker(gold, 0.55f)));
  // These are the second, fourth and sixth points of the outline above. If a peak moves, its ball
  // has to move here as well.
  for (Vec2 tip : {Vec2{-r * 0.9f, r * 0.45f}, Vec2{0, r * 0.7f}, Vec2{r * 0.9f, r * 0.45f}})
    c.FillCircle(tip, r * 0.13f, Paint(Lighter(gold, 0.3f)), {r * 0.05f, Darker(gold, 0.55f)});
  // The band covers -0.62r to -0.4r, which hides the outline's straight lower edge at -0.5r.
  c.FillRoundRect({-r * 0.8f, -r * 0.62f}, {r * 1.6f, r * 0.22f}, r * 0.06f, Paint(Darker(gold, 0.15f)));
  c.FillCircle({0, -r * 0.12f}, r * 0.14f, Paint(Color::Hex(0xE8474C)));
}

void DrawGlow(Canvas& c, const ArtParams& p) {
  const float w = std::fabs(p.size.x) * 0.5f, h = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(w) && Drawable(h))) return;
  const Color col = p.color;
  // A circle of radius h is stretched sideways, so the gradient becomes an ellipse along with it.
  // For w = 3 and h = 1 the scale is 3 and the glow reaches 3 to each side. The check above keeps
  // a zero h out of the division.
  c.PushTransform(eng::Affine2::TRS({0, 0}, 0, {w / h, 1}));
  c.FillCircle({0, 0}, h, Paint::Radial({0, 0}, h, {{0, Alpha(col, 0.95f)}, {0.72f, Alpha(col, 0.75f)}, {1, Alpha(col, 0)}}));
  c.PopTransform();
}

// A level card's face: a rounded gradient slab with a darker lip, outline and gloss.
void DrawFace(Canvas& c, const ArtParams& p, Color top, Color bottom, Color edge, bool shine) {
  const float W = std::fabs(p.size.x) * 0.5f, H = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(W) && Drawable(H))) return;
  const float r = std::min(W, H) * 0.26f, lip = H * 0.07f, ow = std::min(W, H) * 0.035f;
  // Tinting comes before the darker shades are derived, so lip and outline follow the tint. The
  // edge colour is left as it was given.
  top = Tinted(top, p);
  bottom = Tinted(bottom, p);
  c.FillRoundRect({-W, -H}, {2 * W, 2 * H - lip * 0.5f}, r, Paint(Darker(bottom, 0.35f)), {ow, Darker(bottom, 0.6f)});
  // The face starts one lip higher than the dark slab, which leaves a strip showing below. With H
  // = 1 the slab covers -1 to 0.965 and the face -0.93 to 1, so the slab doesn't show at the top.
  c.FillRoundRect({-W, -H + lip}, {2 * W, 2 * H - lip}, r, VGrad(H, -H + lip, {{0, top}, {1, bottom}}), {ow, Darker(bottom, 0.6f)});
  c.FillRoundRect({-W + ow * 2, H * 0.12f}, {2 * W - ow * 4, H * 0.82f}, r * 0.8f,
                  VGrad(H, H * 0.1f, {{0, Color(1, 1, 1, 0.22f)}, {1, Color(1, 1, 1, 0.02f)}}));
  // Done levels get a gold rim inside the outline.
  if (shine) c.FillRoundRect({-W + ow, -H + lip + ow}, {2 * W - 2 * ow, 2 * H - lip - 2 * ow}, r * 0.9f, Paint(Color(0, 0, 0, 0)), {ow * 1.6f, edge});
}

}  // namespace

void RegisterMenuArt(int chapters, ChapterSketchFn sketch) {
  // The names count from 1, like the chapters, and a count of zero registers no previews.
  for (int ch = 1; ch <= chapters; ++ch)
    eng::ArtRegistry::Register("chapter_preview_" + std::to_string(ch), [ch, sketch](Canvas& c, const ArtParams& p) {
      // The callback may be empty or return null, and either one leads to the invented scene. A
      // sketch it does return has to stay valid until DrawPreview is done, as only its pointer is
      // passed.
      DrawPreview(c, p, ch, sketch ? sketch(ch) : nullptr);
    });
  eng::ArtRegistry::Register("icon_check", DrawCheck);
  eng::ArtRegistry::Register("icon_flag", DrawFlag);
  eng::ArtRegistry::Register("icon_people", DrawPeople);
  eng::ArtRegistry::Register("icon_cloud", DrawCloud);
  eng::ArtRegistry::Register("icon_trophy", DrawTrophy);
  eng::ArtRegistry::Register("icon_clock", DrawClock);
  eng::ArtRegistry::Register("badge_crown", DrawCrown);
  eng::ArtRegistry::Register("glow", DrawGlow);
  const Color gold = Color::Hex(0xFFC93C);
  // Done and open cards share their colours and differ only in the rim that the last argument
  // turns on.
  eng::ArtRegistry::Register("level_face_done", [gold](Canvas& c, const ArtParams& p) {
    DrawFace(c, p, Color::Hex(0x8C76F5), Color::Hex(0x5A45C8), gold, true);
  });
  eng::ArtRegistry::Register("level_face_open", [gold](Canvas& c, const ArtParams& p) {
    DrawFace(c, p, Color::Hex(0x8C76F5), Color::Hex(0x5A45C8), gold, false);
  });
  // The current level's card also has a rim, but a nearly white one on green, so it isn't taken
  // for a finished level.
  eng::ArtRegistry::Register("level_face_current", [](Canvas& c, const ArtParams& p) {
    DrawFace(c, p, Color::Hex(0x6FF0B8), Color::Hex(0x22B27A), Color(1, 1, 1, 0.9f), true);
  });
  eng::ArtRegistry::Register("level_face_locked", [gold](Canvas& c, const ArtParams& p) {
    DrawFace(c, p, Color::Hex(0x8F92AE), Color::Hex(0x5E6180), gold, false);
  });
  (void)kPi;
}

}  // namespace game::art
