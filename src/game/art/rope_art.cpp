// Rope links, the anchor a rope hangs from, hooks, pulley wheels, hangers and bubbles.
#include <cmath>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {

using eng::Affine2;

namespace {
const Color kSteelLight = Color::Hex(0xE6ECF8);
const Color kSteel = Color::Hex(0xA9B5CF);
const Color kSteelDark = Color::Hex(0x5B6784);
const Color kGold = Color::Hex(0xFFC83A);
const Color kMint = Color::Hex(0x5CF0B4);
}  // namespace

void DrawRopeLink(Canvas& c, const ArtParams& p) {
  const float hw = std::fabs(p.size.x) * 0.5f, hl = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(hw) && Drawable(hl))) return;
  // Limiting r to the half length keeps the end centres from crossing; a link shorter than it is
  // wide becomes a circle.
  const float r = std::min(hw * 0.94f, hl);
  // The centres are pulled in by r so that the round caps end at -hl and hl. With hw = 0.1 and hl
  // = 0.15, r is 0.094 and the centres sit at -0.056 and 0.056.
  const Vec2 a{0, -hl + r}, b{0, hl - r};
  // The seed's parity picks the light or dark strand, so links with consecutive seeds alternate.
  const bool light = (p.seed & 1) == 0;
  const Color fill = Tinted(light ? Color::Hex(0xF5CF8E) : Color::Hex(0xD6975A), p);
  const Color edge = Darker(fill, 0.52f);
  // Round across its width, lit from the screen's upper left whichever way the link hangs.
  const Vec2 lit = ScreenDir(c, {-1, -1});
  // Just the sign matters: it swaps the gradient's ends so that the light edge stays on the lit
  // side when a link hangs upside down.
  const float side = lit.x >= 0 ? 1.0f : -1.0f;
  c.FillCapsule(a, b, r, HGrad(side * r, -side * r, {{0, Lighter(fill, 0.35f)}, {0.4f, fill}, {1, Darker(fill, 0.3f)}}),
                eng::Canvas::Outline{r * 0.26f, edge});
  // One slanted groove per link: side by side they read as twisted strands.
  const Vec2 groove[2] = {{-0.72f * r, -0.55f * r}, {0.72f * r, 0.55f * r}};
  // The groove's ends lie about 0.91 r from the centre, inside the link's round part.
  c.StrokePolyline(groove, r * 0.22f, Alpha(edge, 0.45f));
}

// Stacked from the shadow up: plate, engraved ring, screw head, slot and a highlight. Using the
// smaller side keeps it round in a box that isn't square. The gradients are placed in local units,
// so the lighting turns with the sprite.
void DrawRopeAnchor(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  const Color steel = Tinted(kSteel, p), dark = Tinted(kSteelDark, p);
  SoftCircleShadow(c, {0, 0}, r * 0.8f, r * 0.18f, 0.35f);
  c.FillCircle({0, 0}, r * 0.82f,
               Paint::Radial({-0.3f * r, 0.35f * r}, 1.3f * r, Tinted(kSteelLight, p), steel),
               eng::Canvas::Outline{r * 0.12f, Darker(dark, 0.3f)});
  c.StrokeCircle({0, 0}, r * 0.5f, r * 0.1f, Alpha(dark, 0.7f));
  c.FillCircle({0, 0}, r * 0.34f, Paint::Radial({-0.1f * r, 0.12f * r}, 0.4f * r, Tinted(kSteelLight, p), dark),
               eng::Canvas::Outline{r * 0.07f, Darker(dark, 0.35f)});
  const Vec2 slot[2] = {{-0.2f * r, -0.2f * r}, {0.2f * r, 0.2f * r}};
  c.StrokePolyline(slot, r * 0.09f, Darker(dark, 0.4f));
  c.FillEllipse({-0.38f * r, 0.42f * r}, {0.14f * r, 0.1f * r}, Paint(Color(1, 1, 1, 0.8f)).Feather(1.5f));
}

void DrawRopeHanger(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  // Swings between 0 and 1, once per 2 pi / 4 = 1.57 units of p.time; the halo's strongest alpha
  // then moves between 0.25 and 0.45.
  const float pulse = 0.5f + 0.5f * std::sin(p.time * 4.0f);
  const Color glow = Tinted(kMint, p);
  c.FillCircle({0, 0}, r, Paint::Radial({0, 0}, r, {{0, Alpha(glow, 0)}, {0.45f, Alpha(glow, 0.25f + 0.2f * pulse)}, {1, Alpha(glow, 0)}}));
  const float ring = r * 0.56f, w = r * 0.2f;
  const Color gold = Tinted(kGold, p);
  c.StrokeCircle(ScreenDir(c, {0.45f, 1}) * (r * 0.08f), ring, w * 1.3f, Color(0.04f, 0.03f, 0.16f, 0.3f));
  // The wider dark stroke goes under the gold one and shows as a border on both sides of it.
  c.StrokeCircle({0, 0}, ring, w * 1.45f, Darker(gold, 0.55f));
  c.StrokeCircle({0, 0}, ring, w, Paint::Linear({0, ring}, {0, -ring}, Lighter(gold, 0.45f), Darker(gold, 0.2f)));
  auto& pts = Scratch(1);
  // 100 to 170 degrees is the ring's upper left, matching the lighter top of the gradient.
  ArcPoints(pts, {0, 0}, ring, 100, 170, 8);
  c.StrokePolyline(pts, w * 0.35f, Color(1, 1, 1, 0.75f));
  // The trigger: a small light that the ball sets off.
  c.FillCircle({0, -ring}, w * 0.75f, Paint::Radial({0, -ring}, w * 0.75f, Color(1, 1, 1, 1), glow),
               eng::Canvas::Outline{w * 0.18f, Darker(glow, 0.45f)});
}

void DrawHook(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(u) && Drawable(v))) return;
  const float s = std::min(u, v);
  const float w = s * 0.26f;
  auto& pts = Scratch(1);
  pts.clear();
  // Shank from just under the eye down into a curl that opens to the right.
  pts.push_back({0, v * 0.45f});
  pts.push_back({0, -v * 0.2f});
  // The curl's centre lies one radius to the right of the shank, so its 180 degree point is
  // exactly the shank's lower end and the line joins without a step.
  const Vec2 cc{u * 0.42f, -v * 0.2f};
  const float cr = u * 0.42f;
  // Starts at 1 because step 0 would repeat the shank's end. The last step reaches 380 degrees, 20
  // past the right-hand side, which turns the tip slightly inwards.
  for (int i = 1; i <= 12; ++i) {
    float a = (180.0f + 200.0f * static_cast<float>(i) / 12.0f) * eng::kDeg2Rad;
    pts.push_back(cc + Vec2{std::cos(a), std::sin(a)} * cr);
  }
  const Color steel = Tinted(kSteel, p);
  const Vec2 sh = ScreenDir(c, {0.45f, 1}) * (s * 0.08f);
  auto& shadow = Scratch(3);
  shadow.clear();
  // Copied before the points are shifted for the highlight below.
  for (Vec2 q : pts) shadow.push_back(q + sh);
  c.StrokePolyline(shadow, w * 1.2f, Color(0.04f, 0.03f, 0.16f, 0.3f));
  c.StrokePolyline(pts, w * 1.45f, Darker(steel, 0.55f));
  c.StrokePolyline(pts, w, Paint::Horizontal(-u, u, Lighter(steel, 0.5f), Darker(steel, 0.15f)));
  // Moves the path itself up and left for the highlight, so code after this sees shifted points.
  for (Vec2& q : pts) q += Vec2{-w * 0.18f, w * 0.12f};
  // Four points cover the shank and the first third or so of the way round the curl's underside,
  // to about 213 degrees.
  c.StrokePolyline(std::span<const Vec2>(pts).first(4), w * 0.3f, Color(1, 1, 1, 0.6f));
  // Tip and eye.
  c.FillCircle(pts.back() + Vec2{w * 0.18f, -w * 0.12f}, w * 0.62f, steel, eng::Canvas::Outline{w * 0.22f, Darker(steel, 0.55f)});
  // Drawn after the shank to cover its upper end: where v is the smaller half, the ring's centre
  // line comes down to 0.46 v and the shank starts at 0.45 v.
  c.StrokeCircle({0, v * 0.68f}, s * 0.22f, w * 1.4f, Darker(steel, 0.55f));
  c.StrokeCircle({0, v * 0.68f}, s * 0.22f, w * 0.95f, Paint::Linear({0, v}, {0, v * 0.4f}, Lighter(steel, 0.5f), steel));
}

void DrawHookWheel(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  const Color steel = Tinted(kSteel, p), dark = Tinted(kSteelDark, p);
  SoftCircleShadow(c, {0, 0}, r * 0.9f, r * 0.16f, 0.3f);
  c.FillCircle({0, 0}, r * 0.94f, Darker(dark, 0.3f));
  // The groove for the rope spans 0.72 r to 0.88 r, between the inner disc and the dark rim.
  c.StrokeCircle({0, 0}, r * 0.8f, r * 0.16f, Paint::Radial({0, 0}, r, Lighter(dark, 0.2f), dark));
  c.FillCircle({0, 0}, r * 0.7f, Paint::Radial({-0.3f * r, 0.3f * r}, r, Lighter(steel, 0.4f), steel),
               eng::Canvas::Outline{r * 0.06f, Darker(steel, 0.5f)});
  // Spokes turn with the wheel.
  for (int k = 0; k < 6; ++k) {
    float a = static_cast<float>(k) * 60.0f * eng::kDeg2Rad;
    Vec2 d{std::cos(a), std::sin(a)};
    // Spokes begin at 0.2 r, under the hub of radius 0.22 r, so the hub has to be drawn after
    // them.
    c.FillCapsule(d * (r * 0.2f), d * (r * 0.58f), r * 0.07f, Darker(steel, 0.25f));
  }
  c.FillCircle({0, 0}, r * 0.22f, Paint::Radial({-0.05f * r, 0.06f * r}, 0.25f * r, kSteelLight, dark),
               eng::Canvas::Outline{r * 0.05f, Darker(dark, 0.4f)});
  c.FillCircle({0, 0}, r * 0.07f, Darker(dark, 0.5f));
}

void DrawBubble(Canvas& c, const ArtParams& p) {
  const float r0 = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r0)) return;
  const float wob = 0.025f * std::sin(p.time * 5.0f);
  // One axis grows as the other shrinks, which reads as a wobble instead of a pulse. The larger
  // reaches 0.995 r0, so the body stays within the sprite.
  const Vec2 rr{r0 * (0.97f + wob), r0 * (0.97f - wob)};
  // Highlights use this steady radius and don't wobble with the skin.
  const float r = r0 * 0.97f;
  const Color sky = Tinted(Color::Hex(0x6FD3FF), p);
  // Nearly clear in the middle and denser towards the rim, so what is inside stays visible.
  c.FillEllipse({0, 0}, rr, Paint::Radial({0.12f * r, -0.1f * r}, r * 1.05f,
                                          {{0, Alpha(sky, 0.08f)}, {0.65f, Alpha(sky, 0.2f)}, {1, Alpha(sky, 0.6f)}}));
  c.StrokeEllipse({0, 0}, rr, r * 0.05f, Alpha(Lighter(sky, 0.5f), 0.9f));
  auto& pts = Scratch(1);
  ArcPoints(pts, {0, 0}, r * 0.78f, 105, 160, 10);
  c.StrokePolyline(pts, r * 0.1f, Color(1, 1, 1, 0.8f));
  // 2.95 radians is about 169 degrees, just past the arc's end at 160; moved down a little, the
  // dot reads as a broken-off end of the highlight.
  c.FillCircle(Vec2{std::cos(2.95f), std::sin(2.95f)} * (r * 0.78f) + Vec2{0.04f * r, -0.14f * r}, r * 0.05f, Color(1, 1, 1, 0.85f));
  // A fainter arc at the lower right, opposite the main highlight.
  ArcPoints(pts, {0, 0}, r * 0.8f, -60, -20, 6);
  c.StrokePolyline(pts, r * 0.05f, Color(1, 1, 1, 0.45f));
}

}  // namespace game::art
