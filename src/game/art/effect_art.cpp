// Feedback art: the cutting blade and its trail, puffs, sparks, stars, coins, confetti.
#include <cmath>

#include "game/art/art.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {

using eng::Affine2;

namespace {
// The golds run from highlight to outline and are shared by the star and the coin; the blade's
// guard and pommel borrow from them too.
const Color kGoldLight = Color::Hex(0xFFE889);
const Color kGold = Color::Hex(0xFFC12E);
const Color kGoldDeep = Color::Hex(0xE08A12);
const Color kGoldEdge = Color::Hex(0xA35A10);
const Color kSteelBlue = Color::Hex(0xBFE6FF);

// Soft four-point glint.
void Glint(Canvas& c, Vec2 at, float r, Color col) {
  // Distance of the four waist points from the centre on each axis. A smaller factor gives
  // thinner, sharper rays.
  const float t = r * 0.16f;
  const Vec2 pts[8] = {at + Vec2{0, r},  at + Vec2{t, t},  at + Vec2{r, 0},  at + Vec2{t, -t},
                       at + Vec2{0, -r}, at + Vec2{-t, -t}, at + Vec2{-r, 0}, at + Vec2{-t, t}};
  c.FillPolygon(pts, col);
}
}  // namespace

// The single source for the streak's colour; DrawSwipeTrail takes its core colour from here, so
// changing it changes both.
Color SwipeLineColor() { return Color::Hex(0xE9FBFF); }

// Drawn along +x with the tip at the right, so the caller's rotation aims it. Layers run from the
// glow up through blade, guard, grip and pommel to the glint.
void DrawBlade(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(u) && Drawable(v))) return;
  // Half the blade's width, limited by the box's height and by its length, so a squat box does not
  // get a fat blade. With u = 100 and v = 50 it is min(21, 20) = 20.
  const float bw = std::min(v * 0.42f, u * 0.2f);
  const Color steel = Tinted(kSteelBlue, p);
  // Glow along the blade.
  c.PushTransform(Affine2::TRS({u * 0.1f, 0}, 0, {1, std::min(1.0f, v / u * 1.2f)}));
  // A circle flattened by the pushed transform. For u = 100 and v = 25 the y scale is 0.3, so the
  // glow's half height is about 25 and follows the box.
  c.FillCircle({0, 0}, u * 0.85f, Paint::Radial({0, 0}, u * 0.85f, Alpha(Lighter(steel, 0.3f), 0.4f), Alpha(steel, 0)));
  c.PopTransform();
  // Blade: a long sharp diamond from the guard to the tip at +x.
  const Vec2 tip{u * 0.96f, 0}, back{-u * 0.35f, 0};
  const Vec2 blade[4] = {back, {u * 0.05f, bw}, tip, {u * 0.05f, -bw}};
  // Stroked before the fill, which then hides the inner half of the line and leaves a thin dark
  // edge outside the steel.
  c.StrokePolygon(blade, bw * 0.35f, Darker(steel, 0.55f));
  c.FillPolygon(blade, Paint::Vertical(bw, -bw, Color(1, 1, 1, 1), Mix(steel, Darker(steel, 0.3f), 0.5f)));
  // Whitening only the half above the centre line makes the flat diamond read as two ground faces
  // meeting at a ridge.
  const Vec2 upper[3] = {back, {u * 0.05f, bw}, tip};
  c.FillPolygon(upper, Color(1, 1, 1, 0.75f));
  const Vec2 ridge[2] = {back + Vec2{bw * 0.6f, 0}, tip - Vec2{bw * 0.8f, 0}};
  c.StrokePolyline(ridge, bw * 0.12f, Alpha(Darker(steel, 0.3f), 0.7f));
  // Guard and grip.
  const Color gold = Tinted(kGold, p);
  c.FillRoundRect({-u * 0.42f, -bw * 1.6f}, {bw * 0.55f, bw * 3.2f}, bw * 0.25f, Paint::Vertical(bw, -bw, kGoldLight, gold),
                  eng::Canvas::Outline{bw * 0.16f, kGoldEdge});
  c.FillCapsule({-u * 0.9f, 0}, {-u * 0.45f, 0}, bw * 0.42f, Paint::Vertical(bw, -bw, Color::Hex(0xFF7A8A), Color::Hex(0xC02C4A)),
                eng::Canvas::Outline{bw * 0.14f, Color::Hex(0x6E1230)});
  // Sits over the far end of the grip and rounds it off, so it must follow the grip.
  c.FillCircle({-u * 0.92f, 0}, bw * 0.45f, gold, eng::Canvas::Outline{bw * 0.14f, kGoldEdge});
  // Glint at the tip.
  Glint(c, tip - Vec2{bw * 0.9f, 0}, std::min(v * 0.9f, bw * 2.6f), Color(1, 1, 1, 0.95f));
}

void DrawSwipeTrail(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(u) && Drawable(v))) return;
  const Color col = Tinted(SwipeLineColor(), p);
  // Tapered streak: thin tail at -x, full width at the head (+x).
  const Vec2 glow[4] = {{-u, 0}, {u * 0.7f, v}, {u, 0}, {u * 0.7f, -v}};
  // The glow keeps its own blue; only the core below takes the tint.
  c.FillPolygon(glow, Alpha(Color::Hex(0x7FDFFF), 0.35f));
  // Shares the glow's tail point but has 45% of its width, so the glow shows as a border that
  // narrows to nothing at the tail.
  const Vec2 core[4] = {{-u, 0}, {u * 0.75f, v * 0.45f}, {u * 0.98f, 0}, {u * 0.75f, -v * 0.45f}};
  c.FillPolygon(core, col);
}

void DrawPuff(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  const Color light = Tinted(Color::Hex(0xFFFFFF), p), shade = Tinted(Color::Hex(0xCFD4F2), p);
  // Seeded from the art's parameters, so a puff keeps its shape from frame to frame. The order of
  // the Range calls is part of that shape: adding one in between changes every puff after it.
  Rng rng(p.seed);
  const float spin = rng.Range(0, 360);
  struct Lobe {
    Vec2 at;
    float r;
  };
  Lobe lobes[6];
  // The middle lobe fills the gap that the ring of five would leave.
  lobes[0] = {{0, 0}, 0.5f * r};
  for (int i = 1; i < 6; ++i) {
    float a = (spin + static_cast<float>(i) * 72.0f) * eng::kDeg2Rad;
    // The farthest a lobe can reach is 0.48 + 0.42 = 0.9 of r, which leaves space for the rim, 8%
    // larger than its lobe.
    float d = rng.Range(0.38f, 0.48f) * r;
    lobes[i] = {Vec2{std::cos(a), std::sin(a)} * d, rng.Range(0.3f, 0.42f) * r};
  }
  // Lit from the screen's top: a soft darker rim, lobes shaded top to bottom, soft spots.
  const Vec2 up = ScreenDir(c, {0, -1}), toLight = up * 0.3f + ScreenDir(c, {-1, 0}) * 0.25f;
  // Feathering is given in pixels, so the radius is converted first; the minimum of 1 keeps small
  // puffs from getting a hard edge.
  const float ppu = PixelsPerUnit(c);
  // Three separate passes over the lobes: all rims, all bodies, all highlights. In a single pass
  // the rim of one lobe would draw a dark line across its neighbour.
  for (const Lobe& l : lobes)
    c.FillCircle(l.at, l.r * 1.08f, Paint(Alpha(Darker(shade, 0.2f), 0.55f)).Feather(std::max(1.0f, 0.08f * r * ppu)));
  for (const Lobe& l : lobes) c.FillCircle(l.at, l.r, Paint::Linear(l.at + up * l.r, l.at - up * l.r, light, shade));
  for (const Lobe& l : lobes)
    c.FillCircle(l.at + toLight * l.r, l.r * 0.4f, Paint(Color(1, 1, 1, 0.8f)).Feather(std::max(1.0f, 0.2f * l.r * ppu)));
}

void DrawSpark(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  const float r = std::min(u, v);
  if (!Drawable(r)) return;
  const Color hot = Tinted(Color::Hex(0xFFE27A), p);
  c.FillCircle({0, 0}, r, Paint::Radial({0, 0}, r, Alpha(hot, 0.55f), Alpha(hot, 0)));
  // A tinted glint with a smaller white one inside it gives rays that are hottest at the centre.
  Glint(c, {0, 0}, r * 0.95f, hot);
  Glint(c, {0, 0}, r * 0.55f, Color(1, 1, 1, 1));
  c.FillCircle({0, 0}, r * 0.14f, Color(1, 1, 1, 1));
}

void DrawStar(Canvas& c, const ArtParams& p) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  // Scratch slots are shared buffers. The points in slot 1 are still needed while the shadow is
  // built from them, so the shadow has to use another slot.
  auto& pts = Scratch(1);
  const Color gold = Tinted(kGold, p), light = Tinted(kGoldLight, p), deep = Tinted(kGoldDeep, p);
  // Leaves room for the outline: 0.86 plus half of the 0.16 stroke is 0.94 of r.
  const float R = r * 0.86f;
  StarPoints(pts, {0, -0.02f * r}, R, R * 0.5f, 5);
  // The shadow falls down the screen even when the star spins, because the offset is taken in
  // screen space.
  const Vec2 off = ScreenDir(c, {0.2f, 1}) * (r * 0.07f);
  auto& sh = Scratch(3);
  sh.clear();
  for (Vec2 q : pts) sh.push_back(q + off);
  c.StrokePolygon(sh, r * 0.16f, Color(0.04f, 0.03f, 0.16f, 0.3f));
  c.FillPolygon(sh, Color(0.04f, 0.03f, 0.16f, 0.3f));
  // A thick outline with round joins softens the points.
  c.StrokePolygon(pts, r * 0.16f, Tinted(kGoldEdge, p));
  c.FillPolygon(pts, VGrad(R, -R, {{0, light}, {0.45f, gold}, {1, deep}}));
  // Facets: the left half of each arm a touch lighter.
  for (int i = 0; i < 5; ++i) {
    // Points alternate between tips (even) and inner corners (odd). Each facet joins the centre,
    // tip i * 2 and the corner before it; adding 9 modulo 10 steps back by one, so for tip 0 it
    // wraps to corner 9.
    const Vec2 tri[3] = {{0, -0.02f * r}, pts[static_cast<size_t>(i * 2)], pts[static_cast<size_t>((i * 2 + 9) % 10)]};
    c.FillPolygon(tri, Color(1, 1, 1, 0.18f));
  }
  c.FillEllipse({-0.22f * r, 0.3f * r}, {0.12f * r, 0.08f * r}, Paint(Color(1, 1, 1, 0.85f)).Feather(1.5f));
}

void DrawCoin(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  const float r = std::min(u, v);
  if (!Drawable(r)) return;
  const Color gold = Tinted(kGold, p), light = Tinted(kGoldLight, p), deep = Tinted(kGoldDeep, p), edge = Tinted(kGoldEdge, p);
  SoftCircleShadow(c, {0, 0}, r * 0.92f, r * 0.14f, 0.3f);
  c.FillCircle({0, 0}, r * 0.95f, Paint::Vertical(r, -r, light, deep), eng::Canvas::Outline{r * 0.1f, edge});
  // The gradient runs opposite to the rim's, dark at the top and light at the bottom, so the face
  // looks sunk into the coin.
  c.FillCircle({0, 0}, r * 0.7f, Paint::Vertical(r * 0.7f, -r * 0.7f, deep, Mix(gold, light, 0.4f)));
  c.StrokeCircle({0, 0}, r * 0.7f, r * 0.06f, Alpha(edge, 0.6f));
  auto& pts = Scratch(1);
  StarPoints(pts, {0, -0.02f * r}, r * 0.42f, r * 0.19f, 5);
  auto& sh = Scratch(3);
  sh.clear();
  // A darker copy slightly lower gives the star a raised edge. It lives in slot 3 because slot 1
  // is drawn after it.
  for (Vec2 q : pts) sh.push_back(q + Vec2{0, -0.05f * r});
  c.FillPolygon(sh, Alpha(edge, 0.7f));
  c.FillPolygon(pts, Paint::Vertical(r * 0.4f, -r * 0.4f, Lighter(light, 0.5f), gold));
  // Shine across the face.
  c.PushTransform(Affine2::TRS({-0.3f * r, 0.32f * r}, 45, {1, 0.45f}));
  c.FillCircle({0, 0}, r * 0.42f, Paint::Radial({0, 0}, r * 0.42f, Color(1, 1, 1, 0.75f), Color(1, 1, 1, 0)));
  c.PopTransform();
  Glint(c, {0.52f * r, 0.55f * r}, r * 0.32f, Color(1, 1, 1, 0.9f));
}

void DrawConfetti(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(u) && Drawable(v))) return;
  static const uint32_t kColors[] = {0xFF5A7A, 0xFFD23A, 0x4FD1FF, 0x6EE7A0, 0xB57BFF, 0xFF9A3C};
  // White means that no tint was asked for; then the seed picks the colour, so a piece keeps it
  // for its whole flight.
  const bool tinted = p.color != Color(1, 1, 1, 1);
  const Color col = tinted ? p.color : Color::Hex(kColors[Mix64(p.seed) % 6]);
  const float rad = std::min(u, v) * 0.35f;
  c.FillRoundRect({-u, -v}, {2 * u, 2 * v}, rad, Paint::Horizontal(-u, u, Lighter(col, 0.25f), Darker(col, 0.2f)));
  // The fold, which flickers as the piece tumbles.
  const float fold = std::sin(p.time * 9.0f + static_cast<float>(p.seed % 7));
  // The darker flap's width moves between 0.5u and 1.5u, a quarter to three quarters of the piece.
  c.FillRoundRect({-u, -v}, {u * (1.0f + fold * 0.5f), 2 * v}, rad, Alpha(Darker(col, 0.3f), 0.35f));
}

}  // namespace game::art
