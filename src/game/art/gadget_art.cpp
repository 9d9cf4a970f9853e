// Gadgets: cannons, spring pads, portals, draggable and spinning pads, remote buttons, doors
// and metal movers. Metal parts share one steel palette; what the finger works (pads) is
// mint, what a ball must strike (buttons) gold, portals glow violet or orange.
#include <cmath>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {

namespace {
const Color kSteelLight = Color::Hex(0xE6ECF8);
const Color kSteel = Color::Hex(0xA9B5CF);
const Color kSteelDark = Color::Hex(0x4E5A78);
const Color kIron = Color::Hex(0x39415C);
const Color kMint = Color::Hex(0x5CF0B4);
const Color kGold = Color::Hex(0xFFC83A);
const Color kCoral = Color::Hex(0xFF6F61);

// Half extents of the box. The absolute value lets a negative, mirrored size draw like a positive
// one.
Vec2 Half(const ArtParams& p) { return {std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f}; }
// Both half extents have to pass. Drawing routines test this first because they go on to use the
// values as radii, stroke widths and loop steps.
bool Ok(Vec2 h) { return Drawable(h.x) && Drawable(h.y); }

// A rounded steel bar lit from above, with a light rim along its top edge.
void SteelBar(Canvas& c, Vec2 h, Color light, Color mid, Color dark, float radius) {
  // Line widths follow the shorter side, so stretching a bar lengthens it without thickening its
  // outline.
  const float s = std::min(h.x, h.y);
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, radius,
                  VGrad(h.y, -h.y, {{0, light}, {0.45f, mid}, {1, dark}}), eng::Canvas::Outline{s * 0.22f, Darker(dark, 0.35f)});
  // The highlight is shortened by the corner radius at each end to stay on the straight part of
  // the edge: with h.x = 50 and radius 9 it runs from -41 to 41.
  const Vec2 rim[2] = {{-h.x + radius, h.y - s * 0.35f}, {h.x - radius, h.y - s * 0.35f}};
  c.StrokePolyline(rim, s * 0.16f, Alpha(Color(1, 1, 1, 1), 0.55f));
}

// The bright spot is shifted up and to the left, matching the light on the other round metal
// parts.
void Rivet(Canvas& c, Vec2 at, float r) {
  c.FillCircle(at, r, Paint::Radial(at + Vec2{-r * 0.3f, r * 0.3f}, r * 1.2f, kSteelLight, kSteelDark),
               eng::Canvas::Outline{r * 0.3f, kIron});
}
}  // namespace

// Points along +y, so the caller aims it by rotating. Painted from the tube outward: the muzzle
// ring hides the tube's upper end and the ball at the breech hides its lower edge.
void DrawCannonBarrel(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color body = Tinted(Color::Hex(0x566387), p);
  const float w = h.x * 0.78f;
  // The barrel points along +y: a tapered tube with a thick muzzle ring and a dark bore.
  const Vec2 tube[4] = {{-w, -h.y * 0.55f}, {w, -h.y * 0.55f}, {w * 0.86f, h.y * 0.78f}, {-w * 0.86f, h.y * 0.78f}};
  // Shading runs across the tube with the brightest stop at 30%, which makes the flat shape look
  // round and lit from the left.
  c.FillPolygon(tube, HGrad(-w, w, {{0, Darker(body, 0.3f)}, {0.3f, Lighter(body, 0.35f)}, {0.6f, body}, {1, Darker(body, 0.45f)}}));
  c.StrokePolygon(tube, h.x * 0.07f, Darker(body, 0.55f));
  c.FillRoundRect({-h.x, h.y * 0.62f}, {2 * h.x, h.y * 0.38f}, h.x * 0.25f,
                  HGrad(-h.x, h.x, {{0, Darker(body, 0.25f)}, {0.35f, Lighter(body, 0.45f)}, {1, Darker(body, 0.45f)}}),
                  eng::Canvas::Outline{h.x * 0.07f, Darker(body, 0.6f)});
  // The bore covers 0.79 to 0.93 of the half height, inside the muzzle ring that spans 0.62 to 1.
  c.FillEllipse({0, h.y * 0.86f}, {w * 0.62f, h.y * 0.07f}, Paint(Color::Hex(0x1A1E2E)));
  for (float y : {-0.2f, 0.25f}) {
    const Vec2 band[2] = {{-w * 0.95f, h.y * y}, {w * 0.95f, h.y * y}};
    c.StrokePolyline(band, h.y * 0.05f, Alpha(Color::Hex(0xFFC83A), 0.85f));
  }
  // Centred on the tube's bottom edge and drawn last, so the square end disappears behind it.
  c.FillCircle({0, -h.y * 0.55f}, w * 0.95f, Paint::Radial({-w * 0.3f, -h.y * 0.45f}, w * 1.3f, Lighter(body, 0.3f), Darker(body, 0.35f)),
               eng::Canvas::Outline{h.x * 0.07f, Darker(body, 0.55f)});
}

void DrawCannonBase(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color wood = Tinted(Color::Hex(0xB9773E), p);
  // A block that is full width at the bottom and 62% at the top. It stops at 0.35 of the half
  // height.
  const Vec2 block[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x * 0.62f, h.y * 0.35f}, {-h.x * 0.62f, h.y * 0.35f}};
  c.FillPolygon(block, VGrad(h.y, -h.y, {{0, Lighter(wood, 0.25f)}, {1, Darker(wood, 0.3f)}}));
  c.StrokePolygon(block, h.y * 0.09f, Darker(wood, 0.55f));
  for (float sx : {-1.0f, 1.0f}) {
    // The wheels stand on the box's lower edge: -0.55 - 0.42 = -0.97 of the half height.
    const Vec2 at{sx * h.x * 0.55f, -h.y * 0.55f};
    c.FillCircle(at, h.y * 0.42f, Paint::Radial(at + Vec2{-h.y * 0.1f, h.y * 0.1f}, h.y * 0.5f, Color::Hex(0x7A5A3A), Color::Hex(0x3D2A18)),
                 eng::Canvas::Outline{h.y * 0.08f, Color::Hex(0x24170C)});
    Rivet(c, at, h.y * 0.12f);
  }
}

void DrawSpringPlate(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color top = Tinted(kCoral, p);
  SteelBar(c, h, Lighter(top, 0.35f), top, Darker(top, 0.3f), std::min(h.x, h.y) * 0.9f);
  for (float sx : {-0.7f, 0.7f}) Rivet(c, {sx * h.x, 0}, h.y * 0.3f);
}

// The zigzag is fitted to the box's height with a fixed number of turns, so making the box shorter
// squeezes the coil like a real spring.
void DrawSpringCoil(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const int turns = 5;
  // The shared buffer still holds whatever was drawn with it last, so it must be cleared before
  // points are added.
  std::vector<Vec2>& pts = Scratch(0);
  pts.clear();
  // Five turns give 11 points, evenly spaced from bottom to top. Even ones lie on the left and odd
  // ones on the right, so the line starts and ends on the left.
  for (int i = 0; i <= turns * 2; ++i) {
    const float y = -h.y + 2 * h.y * static_cast<float>(i) / static_cast<float>(turns * 2);
    pts.push_back({(i % 2 ? 1.0f : -1.0f) * h.x * 0.9f, y});
  }
  // The same path is stroked twice, wide and dark and then narrower and light; the difference,
  // 0.045 of h.x on each side, remains as an outline.
  c.StrokePolyline(pts, h.x * 0.22f, Darker(kSteelDark, 0.3f));
  c.StrokePolyline(pts, h.x * 0.13f, Tinted(kSteel, p));
}

// The shared drawing for both portal colours; everything but the near-black centre is derived from
// hue, so one colour sets the whole look. It is round and uses the smaller side of the box.
void DrawPortal(Canvas& c, const ArtParams& p, Color hue) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  const Color g = Tinted(hue, p);
  // Moves between 0 and 1, which swings the glow's strongest alpha between 0.25 and 0.4.
  const float pulse = 0.5f + 0.5f * std::sin(p.time * 3.0f);
  // The glow is transparent at the centre as well as at the rim and peaks at 55% of the radius, so
  // it forms a halo and not a disc.
  c.FillCircle({0, 0}, r, Paint::Radial({0, 0}, r, {{0, Alpha(g, 0.0f)}, {0.55f, Alpha(g, 0.25f + 0.15f * pulse)}, {1, Alpha(g, 0)}}));
  c.FillEllipse({0, 0}, {r * 0.62f, r * 0.62f}, Paint::Radial({0, 0}, r * 0.62f, {{0, Color::Hex(0x120A26)}, {0.7f, Darker(g, 0.55f)}, {1, g}}));
  // Swirl arms turn with time.
  std::vector<Vec2>& arm = Scratch(1);
  for (int k = 0; k < 3; ++k) {
    arm.clear();
    // Turns at 140 degrees per second, with the three arms 120 degrees apart.
    const float base = p.time * 140 + 120.0f * static_cast<float>(k);
    for (int i = 0; i <= 14; ++i) {
      // Along an arm t goes from 0 to 1 while the angle advances 200 degrees and the radius grows
      // from 0.1 to 0.58 of r, which draws a spiral.
      const float t = static_cast<float>(i) / 14, a = (base + t * 200) * eng::kDeg2Rad, rr = r * (0.1f + 0.48f * t);
      arm.push_back({std::cos(a) * rr, std::sin(a) * rr});
    }
    c.StrokePolyline(arm, r * 0.07f, Alpha(Lighter(g, 0.5f), 0.8f));
  }
  // This ring covers 0.60 to 0.72 of r, so it hides both the disc's edge at 0.62 and the outer
  // ends of the arms.
  c.StrokeCircle({0, 0}, r * 0.66f, r * 0.12f, Paint(Darker(g, 0.25f)));
  c.StrokeCircle({0, 0}, r * 0.66f, r * 0.05f, Paint(Lighter(g, 0.55f)));
  // The exit side (the portal's up axis) carries an arrow.
  const Vec2 tip[3] = {{-r * 0.18f, r * 0.74f}, {r * 0.18f, r * 0.74f}, {0, r * 0.96f}};
  c.FillPolygon(tip, Paint(Lighter(g, 0.6f)));
}
// Fixes the hue so that the portal has the plain canvas-and-parameters form of the other art
// functions.
void DrawPortalViolet(Canvas& c, const ArtParams& p) { DrawPortal(c, p, Color::Hex(0xA56BFF)); }
void DrawPortalOrange(Canvas& c, const ArtParams& p) { DrawPortal(c, p, Color::Hex(0xFF9F3A)); }

void DrawDragPad(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color m = Tinted(kMint, p);
  SteelBar(c, h, Lighter(m, 0.4f), m, Darker(m, 0.35f), std::min(h.x, h.y) * 0.9f);
  // Grip ridges: the part to hold.
  const float s = std::min(h.x, h.y);
  // Placed as fractions of the half width, so the ridges spread out as the pad gets longer but
  // remain three.
  for (float x : {-0.25f, 0.0f, 0.25f}) {
    const Vec2 ridge[2] = {{x * h.x, -h.y * 0.45f}, {x * h.x, h.y * 0.45f}};
    c.StrokePolyline(ridge, s * 0.18f, Alpha(Darker(m, 0.5f), 0.6f));
  }
}

// Takes only the size from its parameters; the colours are fixed, so the rail ignores any tint.
void DrawDragRail(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  c.FillRoundRect({-h.x, -h.y * 0.45f}, {2 * h.x, h.y * 0.9f}, h.y * 0.45f, Paint(Alpha(Color::Hex(0x0E1330), 0.55f)),
                  eng::Canvas::Outline{h.y * 0.12f, Alpha(kMint, 0.45f)});
  // Arrow heads at both ends: it slides either way.
  for (float sx : {-1.0f, 1.0f}) {
    const float x = sx * (h.x - h.y * 0.55f);
    // The arrow's base is 0.55 of h.y from the end and its tip 0.35 further out, leaving a gap of
    // 0.2 inside the rounded end.
    const Vec2 tri[3] = {{x, h.y * 0.3f}, {x, -h.y * 0.3f}, {x + sx * h.y * 0.35f, 0}};
    c.FillPolygon(tri, Paint(Alpha(kMint, 0.8f)));
  }
  // Dots fill the space between the arrows at a fixed pitch. With h = (10, 2) they run from -7 in
  // steps of 1.8 and stop before 7.2, which makes eight; a rail with h.x below 1.45 times h.y has
  // none. The pitch is a multiple of h.y, so that must be above zero for the loop to end.
  for (float x = -h.x + h.y * 1.5f; x < h.x - h.y * 1.4f; x += h.y * 0.9f) c.FillCircle({x, 0}, h.y * 0.09f, Paint(Alpha(kMint, 0.5f)));
}

void DrawPadGlow(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float s = std::min(h.x, h.y);
  // A feathered, translucent shape over the pad's full box with radius s, so its short ends are
  // fully round like the pad it surrounds.
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, s, Paint(Alpha(kMint, 0.28f)).Feather(4),
                  eng::Canvas::Outline{s * 0.12f, Alpha(Color(1, 1, 1, 1), 0.6f)});
}

void DrawSpinPad(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color m = Tinted(kMint, p);
  SteelBar(c, h, Lighter(m, 0.4f), m, Darker(m, 0.35f), std::min(h.x, h.y) * 0.9f);
  // The hub may be 30% taller than the bar, so it stands out as the pivot, but on a short pad the
  // width limits it. With h = (50, 8) it is min(10.4, 15) = 10.4.
  const float hub = std::min(h.y * 1.3f, h.x * 0.3f);
  c.FillCircle({0, 0}, hub, Paint::Radial({-hub * 0.3f, hub * 0.3f}, hub * 1.3f, kSteelLight, kSteelDark),
               eng::Canvas::Outline{hub * 0.2f, kIron});
  Rivet(c, {0, 0}, hub * 0.35f);
}

void DrawSpinRing(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  const Color m = Tinted(kMint, p);
  c.StrokeCircle({0, 0}, r * 0.92f, r * 0.035f, Paint(Alpha(m, 0.55f)));
  // A curved arrow: hold to turn this way.
  std::vector<Vec2>& arc = Scratch(2);
  arc.clear();
  // A short arc over the top of the ring, from 60 to 120 degrees, stroked twice as thick as the
  // ring so that it reads as an arrow's shaft.
  ArcPoints(arc, {0, 0}, r * 0.92f, 60, 120, 12);
  c.StrokePolyline(arc, r * 0.07f, Paint(Alpha(m, 0.9f)));
  // Two degrees past the arc's end, so the arrowhead covers the end of the line.
  const float a = 122 * eng::kDeg2Rad;
  const Vec2 tip{std::cos(a) * r * 0.92f, std::sin(a) * r * 0.92f};
  // The corner offsets are set by hand for this one angle and point the head counterclockwise. If
  // the arc is to end elsewhere, they have to change as well.
  const Vec2 tri[3] = {tip + Vec2{0.09f, 0.1f} * r, tip + Vec2{0.1f, -0.12f} * r, tip + Vec2{-0.14f, -0.03f} * r};
  c.FillPolygon(tri, Paint(Alpha(m, 0.9f)));
}

// Draws both states from one layout, so swapping the art does not shift the socket. The state
// changes only the cap's colour and height.
void DrawRemoteButton(Canvas& c, const ArtParams& p, bool armed) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A steel socket with a domed cap: gold while it can be struck, grey once pressed.
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, h.y * 0.9f}, h.y * 0.3f, VGrad(-h.y * 0.1f, -h.y, {{0, kSteel}, {1, kSteelDark}}),
                  eng::Canvas::Outline{h.y * 0.12f, kIron});
  const Color cap = Tinted(armed ? kGold : Color::Hex(0x8C93A8), p);
  // The cap is centred at -0.1 of h.y, so its top is at 0.95 when armed and at 0.35 once pressed.
  const float capH = armed ? h.y * 1.05f : h.y * 0.45f;
  c.FillEllipse({0, -h.y * 0.1f}, {h.x * 0.72f, capH}, Paint::Radial({-h.x * 0.2f, h.y * 0.25f}, h.x * 0.9f, Lighter(cap, 0.5f), Darker(cap, 0.25f)),
                eng::Canvas::Outline{h.y * 0.12f, Darker(cap, 0.5f)});
  c.FillRect({-h.x * 0.8f, -h.y * 0.12f}, {h.x * 1.6f, -h.y * 0.75f}, VGrad(-h.y * 0.1f, -h.y, {{0, kSteel}, {1, kSteelDark}}));
}
void DrawRemoteButtonArmed(Canvas& c, const ArtParams& p) { DrawRemoteButton(c, p, true); }
void DrawRemoteButtonPressed(Canvas& c, const ArtParams& p) { DrawRemoteButton(c, p, false); }

void DrawDoorLeaf(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color gold = Tinted(kGold, p);
  // The steel keeps its own colours; a tint reaches only the stripes.
  SteelBar(c, h, kSteelLight, kSteel, kSteelDark, std::min(h.x, h.y) * 0.4f);
  // Hazard stripes: it blocks the way until its button is struck.
  const float s = std::min(h.x, h.y);
  // Stripes are spaced by the leaf's thickness and not by its length, so a longer door shows more
  // of them at the same width.
  for (float x = -h.x + s; x < h.x - s * 0.5f; x += s * 1.6f) {
    // The upper corners are shifted by half of s against the lower ones, which gives the slant.
    const Vec2 stripe[4] = {{x, -h.y * 0.55f}, {x + s * 0.6f, -h.y * 0.55f}, {x + s * 1.1f, h.y * 0.55f}, {x + s * 0.5f, h.y * 0.55f}};
    c.FillPolygon(stripe, Paint(Alpha(gold, 0.9f)));
  }
}

void DrawDoorHinge(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  // The outer ring of steel stays the same under any tint; only the pin in the middle takes the
  // colour.
  c.FillCircle({0, 0}, r * 0.9f, Paint::Radial({-r * 0.3f, r * 0.3f}, r * 1.3f, kSteelLight, kSteelDark), eng::Canvas::Outline{r * 0.15f, kIron});
  c.FillCircle({0, 0}, r * 0.38f, Paint(Tinted(kGold, p)), eng::Canvas::Outline{r * 0.1f, Darker(kGold, 0.5f)});
}

void DrawMetalPlatform(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float s = std::min(h.x, h.y);
  SteelBar(c, h, kSteelLight, kSteel, kSteelDark, s * 0.8f);
  // Rivets keep a fixed distance from the ends, whatever the length: with h = (50, 10) they are at
  // -39 and 39.
  for (float sx : {-1.0f, 1.0f}) Rivet(c, {sx * (h.x - s * 1.1f), 0}, s * 0.32f);
}

void DrawFan(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A round housing facing +x with blades that turn with time.
  const Color body = Tinted(Color::Hex(0x6FA8DC), p);
  c.FillRoundRect({-h.x, -h.y}, {h.x * 1.2f, 2 * h.y}, h.x * 0.4f, VGrad(h.y, -h.y, {{0, Lighter(body, 0.3f)}, {1, Darker(body, 0.3f)}}),
                  eng::Canvas::Outline{h.x * 0.1f, Darker(body, 0.55f)});
  const Vec2 hub{h.x * 0.3f, 0};
  c.FillEllipse(hub, {h.x * 0.45f, h.y * 0.92f}, Paint(Color::Hex(0x1E2A44)), eng::Canvas::Outline{h.x * 0.08f, kSteelDark});
  // 900 degrees per second is two and a half turns. The three blades look alike, so the picture
  // repeats every 120 degrees.
  const float spin = p.time * 900;
  for (int k = 0; k < 3; ++k) {
    const float a = (spin + 120.0f * static_cast<float>(k)) * eng::kDeg2Rad;
    // The blade tips follow an ellipse, 0.16 of h.x wide but 0.82 of h.y high, which is how a
    // spinning circle looks from the side. Both radii stay within the dark opening.
    const Vec2 tip = hub + Vec2{std::cos(a) * h.x * 0.16f, std::sin(a) * h.y * 0.82f};
    c.FillCapsule(hub, tip, h.x * 0.1f, Paint(Tinted(kSteelLight, p)));
  }
  Rivet(c, hub, h.x * 0.12f);
}

void DrawWind(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // Streaks that drift along +x: the wind's reach, readable at a glance.
  c.FillRect({-h.x, -h.y * 0.8f}, {2 * h.x, h.y * 1.6f}, HGrad(-h.x, h.x, {{0, Alpha(Color(1, 1, 1, 1), 0.18f)}, {1, Alpha(Color(1, 1, 1, 1), 0.02f)}}));
  // Five streaks at heights from -0.6 to 0.6 of h.y, evenly spaced inside the pale band.
  for (int k = 0; k < 5; ++k) {
    const float y = h.y * (-0.6f + 0.3f * static_cast<float>(k));
    // The phase runs from 0 to 1 three times a second. The 0.37 step starts the streaks at 0,
    // 0.37, 0.74, 0.11 and 0.48, so they do not move as one front.
    const float phase = std::fmod(p.time * 3.0f + 0.37f * static_cast<float>(k), 1.0f);
    // The length is capped at 0.8 units, so a long reach gets the same short streaks and not
    // stretched ones.
    const float x0 = -h.x + 2 * h.x * phase, len = std::min(h.x * 0.5f, 0.8f);
    // The front end is clamped to the box, so the wind does not seem to reach further than it
    // does.
    const Vec2 streak[2] = {{x0, y}, {std::min(x0 + len, h.x), y}};
    // A streak fades to nothing as it arrives at the far end, which hides its jump back to the
    // start.
    c.StrokePolyline(streak, h.y * 0.06f, Alpha(Color(1, 1, 1, 1), 0.55f * (1 - phase)));
  }
}

void DrawConveyor(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A radius equal to the half height makes both ends half circles, as if the belt ran round two
  // rollers.
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, h.y, VGrad(h.y, -h.y, {{0, Color::Hex(0x4A4F63)}, {1, Color::Hex(0x23263A)}}),
                  eng::Canvas::Outline{h.y * 0.18f, Color::Hex(0x151726)});
  // Tread marks lie only along the top edge and begin after the rounded end. The step depends on
  // h.y, so as with the rail's dots it must be above zero.
  for (float x = -h.x + h.y; x < h.x - h.y * 0.5f; x += h.y * 0.7f) {
    const Vec2 tread[2] = {{x, h.y * 0.75f}, {x, h.y * 0.95f}};
    c.StrokePolyline(tread, h.y * 0.12f, Alpha(Tinted(kGold, p), 0.8f));
  }
}

void DrawGear(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  std::vector<Vec2>& pts = Scratch(3);
  pts.clear();
  for (int i = 0; i < 16; ++i) {
    // Sixteen points, 22.5 degrees apart, alternate between the full radius and 78% of it, which
    // gives eight pointed teeth.
    const float a = static_cast<float>(i) * 22.5f * eng::kDeg2Rad, rr = i % 2 ? r * 0.78f : r;
    pts.push_back({std::cos(a) * rr, std::sin(a) * rr});
  }
  c.FillPolygon(pts, Paint::Radial({-r * 0.3f, r * 0.3f}, r * 1.4f, kSteelLight, kSteelDark));
  c.StrokePolygon(pts, r * 0.1f, Paint(kIron));
  Rivet(c, {0, 0}, r * 0.3f);
}

void DrawBeltArrow(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // Points along +x and fills the box from edge to edge, so the box's proportions set how sharp
  // the arrow is.
  const Vec2 tri[3] = {{-h.x, h.y}, {-h.x, -h.y}, {h.x, 0}};
  c.FillPolygon(tri, Paint(Alpha(Tinted(kMint, p), 0.9f)));
}

// A red glove seen from the side, knuckles along +y; off, it dims to show it is spent.
void DrawBoxingGlove(Canvas& c, const ArtParams& p, bool lit) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  // Colour is one of two signs of the state; the seam below also drops to half its strength when
  // the glove is off.
  const Color red = Tinted(lit ? Color::Hex(0xE8473B) : Color::Hex(0x9A4A48), p);
  // The cuff goes first. It reaches up to -0.45 of r and the glove's lower edge is at -0.68, so
  // the glove overlaps it and no gap shows.
  c.FillRoundRect({-r * 0.55f, -r * 0.95f}, {r * 1.1f, r * 0.5f}, r * 0.15f, Paint(Tinted(Color::Hex(0xF2F2F2), p)),
                  eng::Canvas::Outline{r * 0.08f, Color::Hex(0x9098A8)});
  c.FillEllipse({0, r * 0.12f}, {r * 0.88f, r * 0.8f}, Paint::Radial({-r * 0.3f, r * 0.4f}, r * 1.2f, Lighter(red, 0.45f), Darker(red, 0.35f)),
                eng::Canvas::Outline{r * 0.09f, Darker(red, 0.6f)});
  // The thumb, drawn over the glove's left edge with an outline of its own so that it stands apart
  // from the fist.
  c.FillEllipse({-r * 0.62f, -r * 0.05f}, {r * 0.3f, r * 0.42f}, Paint(Darker(red, 0.12f)), eng::Canvas::Outline{r * 0.07f, Darker(red, 0.6f)});
  const Vec2 seam[3] = {{-r * 0.35f, r * 0.62f}, {0, r * 0.75f}, {r * 0.4f, r * 0.6f}};
  c.StrokePolyline(seam, r * 0.06f, Alpha(Color(1, 1, 1, 1), lit ? 0.5f : 0.25f));
}
void DrawBoxingGloveOn(Canvas& c, const ArtParams& p) { DrawBoxingGlove(c, p, true); }
void DrawBoxingGloveOff(Canvas& c, const ArtParams& p) { DrawBoxingGlove(c, p, false); }

void DrawGloveBox(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color body = Tinted(kCoral, p);
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, std::min(h.x, h.y) * 0.3f, VGrad(h.y, -h.y, {{0, Lighter(body, 0.3f)}, {1, Darker(body, 0.35f)}}),
                  eng::Canvas::Outline{h.y * 0.1f, Darker(body, 0.6f)});
  // A dark slot near the top edge, from 0.55 to 0.9 of the half height, makes the box look open on
  // its +y side.
  c.FillRoundRect({-h.x * 0.5f, h.y * 0.55f}, {h.x, h.y * 0.35f}, h.y * 0.1f, Paint(Color::Hex(0x1E2233)));
  for (float sx : {-0.7f, 0.7f}) Rivet(c, {sx * h.x, -h.y * 0.45f}, h.y * 0.16f);
}

// The spring bar's paddle: a coral plank with a coil at its hinge end.
void DrawSpringBar(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color top = Tinted(kCoral, p);
  SteelBar(c, h, Lighter(top, 0.35f), top, Darker(top, 0.3f), std::min(h.x, h.y) * 0.8f);
  // Chevrons pointing along +x, away from the end at -h.x, at a pitch set by the thickness. With h
  // = (50, 8) they start at -42 and step by 11.2, eight in all.
  for (float x = -h.x + h.y; x < h.x - h.y; x += h.y * 1.4f) {
    const Vec2 chevron[3] = {{x, -h.y * 0.35f}, {x + h.y * 0.45f, 0}, {x, h.y * 0.35f}};
    c.StrokePolyline(chevron, h.y * 0.16f, Alpha(Color(1, 1, 1, 1), 0.45f));
  }
}

// A floor plate: the gold cap presses into a steel base.
void DrawDoorButton(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color cap = Tinted(kGold, p);
  // The cap is an image of its own, separate from the base, so it can be moved without redrawing
  // the steel.
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, h.y * 0.8f, VGrad(h.y, -h.y, {{0, Lighter(cap, 0.4f)}, {1, Darker(cap, 0.3f)}}),
                  eng::Canvas::Outline{h.y * 0.2f, Darker(cap, 0.55f)});
}
void DrawDoorButtonBase(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, h.y * 0.4f, VGrad(h.y, -h.y, {{0, kSteel}, {1, kSteelDark}}),
                  eng::Canvas::Outline{h.y * 0.15f, kIron});
  // Set in from the ends by 0.6 of the half height, so the rivets stay by the corners on a plate
  // of any width.
  for (float sx : {-1.0f, 1.0f}) Rivet(c, {sx * (h.x - h.y * 0.6f), -h.y * 0.1f}, h.y * 0.25f);
}

// A glossy teal sphere: rounder and lighter than a bowling ball, so the two never mix up.
void DrawSphere(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  const Color g = Tinted(Color::Hex(0x3FC7C0), p);
  // The gradient is centred up and to the left and reaches 1.5 times the radius, so the lower
  // right edge does not get fully dark.
  c.FillCircle({0, 0}, r * 0.97f, Paint::Radial({-r * 0.35f, r * 0.35f}, r * 1.5f, Lighter(g, 0.5f), Darker(g, 0.45f)),
               eng::Canvas::Outline{r * 0.06f, Darker(g, 0.6f)});
  c.StrokeCircle({0, 0}, r * 0.62f, r * 0.08f, Paint(Alpha(Lighter(g, 0.6f), 0.5f)));
}

// A grey stone block with a chipped bevel and a crack.
void DrawStoneBlock(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float s = std::min(h.x, h.y);
  const Color st = Tinted(Color::Hex(0x8E96A8), p);
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, s * 0.18f, VGrad(h.y, -h.y, {{0, Lighter(st, 0.25f)}, {1, Darker(st, 0.3f)}}),
                  eng::Canvas::Outline{s * 0.1f, Darker(st, 0.6f)});
  // A lighter panel at 80% of the size leaves a border all round, which reads as the bevel.
  c.FillRoundRect({-h.x * 0.8f, -h.y * 0.8f}, {h.x * 1.6f, h.y * 1.6f}, s * 0.12f, Paint(Alpha(Lighter(st, 0.15f), 0.5f)));
  // Starts on the panel's upper edge at 0.8 and ends inside the block. The points are fractions of
  // the box, so the crack stretches with it.
  const Vec2 crack[4] = {{h.x * 0.1f, h.y * 0.8f}, {-h.x * 0.1f, h.y * 0.3f}, {h.x * 0.15f, -h.y * 0.1f}, {0, -h.y * 0.45f}};
  c.StrokePolyline(crack, s * 0.06f, Alpha(Darker(st, 0.6f), 0.8f));
}

// A plain wooden stick with grain lines.
void DrawStick(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float s = std::min(h.x, h.y);
  const Color wood = Tinted(Color::Hex(0xC98B4E), p);
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, s * 0.6f, VGrad(h.y, -h.y, {{0, Lighter(wood, 0.3f)}, {1, Darker(wood, 0.3f)}}),
                  eng::Canvas::Outline{s * 0.2f, Darker(wood, 0.6f)});
  // The grain line stops at 0.6 on the right but starts at -0.8 on the left; the uneven ends keep
  // it from looking like a second highlight.
  const Vec2 grain[2] = {{-h.x * 0.8f, h.y * 0.1f}, {h.x * 0.6f, h.y * 0.1f}};
  c.StrokePolyline(grain, s * 0.12f, Alpha(Darker(wood, 0.4f), 0.5f));
}

// White shapes: the renderer's tint gives them their colour.
void DrawColorBox(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float s = std::min(h.x, h.y);
  // Drawn white and grey, then tinted: the shape's colour is its renderer's.
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, s * 0.35f,
                  VGrad(h.y, -h.y, {{0, Tinted(Color(1, 1, 1, 1), p)}, {1, Tinted(Color(0.72f, 0.72f, 0.72f, 1), p)}}),
                  eng::Canvas::Outline{s * 0.12f, Tinted(Color(0.45f, 0.45f, 0.45f, 1), p)});
  // The inset of 0.5 of s is larger than the corner radius of 0.35, so the line stays clear of the
  // curves. It is not tinted and remains white on a shape of any colour.
  const Vec2 rim[2] = {{-h.x + s * 0.5f, h.y - s * 0.35f}, {h.x - s * 0.5f, h.y - s * 0.35f}};
  c.StrokePolyline(rim, s * 0.14f, Alpha(Color(1, 1, 1, 1), 0.7f));
}
void DrawColorDisc(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  // Uses the same white-to-grey shading and the same outline grey as DrawColorBox, so a box and a
  // disc with equal tints look like one set.
  c.FillCircle({0, 0}, r * 0.95f,
               Paint::Radial({-r * 0.3f, r * 0.3f}, r * 1.4f, Tinted(Color(1, 1, 1, 1), p), Tinted(Color(0.6f, 0.6f, 0.6f, 1), p)),
               eng::Canvas::Outline{r * 0.08f, Tinted(Color(0.45f, 0.45f, 0.45f, 1), p)});
}

void DrawPathDot(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  c.FillCircle({0, 0}, r * 0.8f, Paint(Alpha(Tinted(kSteelLight, p), 0.55f)), eng::Canvas::Outline{r * 0.2f, Alpha(kSteelDark, 0.6f)});
}

// A white pointing hand, fingertip at the top left of its box.
void DrawGadgetHintHand(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const Color skin = Tinted(Color(1, 1, 1, 1), p), line = Color::Hex(0x3A4260);
  const float w = h.x * 0.26f;
  // The finger is drawn before the palm, which starts at 0.1 of h.y and covers its lower end along
  // with that part of the outline.
  c.FillCapsule({-h.x * 0.45f, h.y * 0.72f}, {-h.x * 0.45f, -h.y * 0.1f}, w, Paint(skin), eng::Canvas::Outline{w * 0.3f, line});
  c.FillRoundRect({-h.x * 0.75f, -h.y * 0.95f}, {h.x * 1.6f, h.y * 1.05f}, h.x * 0.35f, Paint(skin), eng::Canvas::Outline{w * 0.3f, line});
  // Short lines at the palm's upper edge suggest the three folded fingers. They begin right of the
  // pointing finger, which is at -0.45.
  for (float x : {-0.1f, 0.25f, 0.58f}) {
    const Vec2 knuckle[2] = {{h.x * x, h.y * 0.08f}, {h.x * x, -h.y * 0.2f}};
    c.StrokePolyline(knuckle, w * 0.25f, Alpha(line, 0.6f));
  }
  // A gold spot on the fingertip marks the point of touch; it is drawn last so that the finger
  // does not hide it.
  c.FillCircle({-h.x * 0.45f, h.y * 0.78f}, w * 0.55f, Paint(Alpha(Color::Hex(0xFFC83A), 0.55f)));
}

}  // namespace game::art
