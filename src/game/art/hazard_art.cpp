// Bombs, TNT, saws, lasers, spikes and the tap hint: hazards read red and black, with a
// spark or a glow where they bite. Water, bubbles, balloons, pumps and pipes read blue and
// soft.
#include <cmath>

#include "game/art/art.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {
namespace {

using eng::Canvas;

Vec2 Half(const ArtParams& p) { return {std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f}; }
// Both extents have to pass, because radii are taken from either one and DrawSpikes divides by
// h.y.
bool Ok(Vec2 h) { return Drawable(h.x) && Drawable(h.y); }

const Color kInk = Color::Hex(0x1F2233);
const Color kRed = Color::Hex(0xE8433A);
const Color kSpark = Color::Hex(0xFFD34D);

void DrawBomb(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // The small radius and the downward shift make room for the fuse. With h = (1, 1), r is 0.78 and
  // the centre lies at -0.12, so the ball's bottom is at -0.9 and the top of the fuse at -0.12 +
  // 1.3 * 0.78 = 0.89.
  const float r = std::min(h.x, h.y) * 0.78f;
  const Vec2 o{0, -h.y * 0.12f};
  SoftCircleShadow(c, o, r, r * 0.25f, 0.35f);
  // The gradient's centre sits up and to the left, which puts the far rim about 1.5r away, just
  // past the last stop at 1.4r, so the lower right edge is at its darkest.
  c.FillCircle(o, r, Paint::Radial(o + Vec2{-r * 0.35f, r * 0.35f}, r * 1.4f, {{0, Color::Hex(0x5A607C)}, {1, kInk}}),
               Canvas::Outline{r * 0.07f, Color::Hex(0x0E0F18)});
  // The cap and the fuse, which flickers.
  c.FillRoundRect(o + Vec2{-r * 0.28f, r * 0.82f}, {r * 0.56f, r * 0.32f}, r * 0.08f, Paint(Color::Hex(0x8A91AE)),
                  Canvas::Outline{r * 0.05f, kInk});
  // The fuse starts at 1.12r, just inside the cap, which ends at 1.14r, so no gap shows between
  // them. Its last point also places the spark below.
  const Vec2 fuse[3] = {o + Vec2{0, r * 1.12f}, o + Vec2{r * 0.25f, r * 1.3f}, o + Vec2{r * 0.45f, r * 1.22f}};
  c.StrokePolyline(fuse, r * 0.09f, Paint(Color::Hex(0xC9A46A)));
  // The factor swings between 0.6 and 1, which takes the spark's radius from 0.12r to 0.2r. That
  // stays within the 0.22r gradient, which fades to nothing at its end.
  const float flick = 0.8f + 0.2f * std::sin(p.time * 40);
  c.FillCircle(fuse[2], r * 0.2f * flick, Paint::Radial(fuse[2], r * 0.22f, {{0, Color(1, 1, 0.85f, 1)}, {1, Alpha(kSpark, 0)}}));
  c.FillEllipse(o + Vec2{-r * 0.38f, r * 0.38f}, {r * 0.22f, r * 0.14f}, Paint(Color(1, 1, 1, 0.35f)));
}

void DrawTntCrate(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // Corners, outlines and strokes take the shorter half extent, so they stay in proportion on a
  // long crate, while positions follow each axis on its own.
  const float s = std::min(h.x, h.y);
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, s * 0.12f, VGrad(h.y, -h.y, {{0, Color::Hex(0xF2604E)}, {1, Color::Hex(0xA8241E)}}),
                  Canvas::Outline{s * 0.08f, Color::Hex(0x5C1210)});
  // Dark bands and a white label.
  for (float y : {h.y * 0.62f, -h.y * 0.62f})
    c.FillRect({-h.x * 0.92f, y - s * 0.07f}, {h.x * 1.84f, s * 0.14f}, Paint(Alpha(kInk, 0.55f)));
  c.FillRoundRect({-h.x * 0.7f, -h.y * 0.32f}, {h.x * 1.4f, h.y * 0.64f}, s * 0.08f, Paint(Color::Hex(0xFFF4E0)),
                  Canvas::Outline{s * 0.04f, Color::Hex(0x5C1210)});
  // "TNT" in strokes: a T, an N and a T.
  const float lw = s * 0.09f, top = h.y * 0.18f, bot = -h.y * 0.18f;
  // Here x is the middle of the letter. The bar reaches 0.14 of h.x to each side, and the stem
  // starts on the same line as the bar.
  auto T = [&](float x) {
    const Vec2 bar[2] = {{x - h.x * 0.14f, top}, {x + h.x * 0.14f, top}};
    const Vec2 stem[2] = {{x, top}, {x, bot}};
    c.StrokePolyline(bar, lw, Paint(kRed));
    c.StrokePolyline(stem, lw, Paint(kRed));
  };
  // The outer letters cover 0.24 to 0.52 of h.x on each side and the N covers -0.1 to 0.1. The gap
  // of 0.14 is wider than a stroke, which is at most 0.09 of h.x, and the word stays inside the
  // label's 0.7.
  T(-h.x * 0.38f);
  T(h.x * 0.38f);
  // One line makes the whole N: up the left side, down the diagonal, up the right side. The order
  // of the points is what gives the letter its shape.
  const Vec2 n[4] = {{-h.x * 0.1f, bot}, {-h.x * 0.1f, top}, {h.x * 0.1f, bot}, {h.x * 0.1f, top}};
  c.StrokePolyline(n, lw, Paint(kRed));
}

void DrawTntPlunger(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // The rod runs from the bottom up to 0.4 of h.y, while the handle starts at 0.3. The handle is
  // drawn second and so hides the rod's end.
  c.FillRoundRect({-h.x * 0.12f, -h.y}, {h.x * 0.24f, h.y * 1.4f}, h.x * 0.06f, Paint(Color::Hex(0x9AA3BF)),
                  Canvas::Outline{h.x * 0.05f, kInk});
  c.FillRoundRect({-h.x, h.y * 0.3f}, {2 * h.x, h.y * 0.6f}, h.y * 0.2f, VGrad(h.y, h.y * 0.3f, {{0, Color::Hex(0xFFC83A)}, {1, Color::Hex(0xC07A12)}}),
                  Canvas::Outline{h.x * 0.06f, kInk});
}

void DrawSawBlade(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float r = std::min(h.x, h.y);
  // The shared buffer can still hold points of an earlier shape, so it is cleared first. The
  // reference is used only within this call.
  auto& pts = Scratch(0);
  pts.clear();
  constexpr int kTeeth = 14;
  // Tips and gullets alternate, 28 points in all, each a fourteenth of a half turn (about 12.9
  // degrees) from the next.
  for (int k = 0; k < kTeeth * 2; ++k) {
    const float a = static_cast<float>(k) * eng::kPi / kTeeth;
    const float rr = k % 2 == 0 ? r * 0.98f : r * 0.78f;
    // Only the tips are turned forward, by 0.12 of the 0.224 radians between points. Each tip then
    // stands 0.104 from the gullet ahead and 0.344 from the one behind, which hooks the teeth one
    // way. A lean of 0.224 or more would fold them over.
    const float lean = k % 2 == 0 ? 0.12f : 0;
    pts.push_back({std::cos(a + lean) * rr, std::sin(a + lean) * rr});
  }
  c.FillPolygon(pts, Paint::Radial({-r * 0.3f, r * 0.3f}, r * 1.5f, {{0, Color::Hex(0xF4F7FF)}, {0.6f, Color::Hex(0xA9B5CF)}, {1, Color::Hex(0x5A6684)}}));
  c.StrokePolygon(pts, r * 0.04f, Paint(Color::Hex(0x39415C)));
  c.StrokeCircle({0, 0}, r * 0.55f, r * 0.05f, Paint(Alpha(Color::Hex(0x39415C), 0.5f)));
  c.FillCircle({0, 0}, r * 0.2f, Paint(kRed), Canvas::Outline{r * 0.05f, kInk});
  c.FillCircle({0, 0}, r * 0.07f, Paint(Color::Hex(0xFFE3DD)));
}

void DrawLaserGun(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A squat emitter pointing up (+y), its lens glowing red.
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, h.y * 1.2f}, h.y * 0.25f, VGrad(h.y * 0.2f, -h.y, {{0, Color::Hex(0x6B7391)}, {1, Color::Hex(0x2C3149)}}),
                  Canvas::Outline{h.x * 0.07f, kInk});
  // The barrel starts at 0.1 of h.y, below the housing's top at 0.2, so the two parts overlap.
  c.FillRoundRect({-h.x * 0.45f, h.y * 0.1f}, {h.x * 0.9f, h.y * 0.75f}, h.x * 0.12f, Paint(Color::Hex(0x4E5A78)),
                  Canvas::Outline{h.x * 0.06f, kInk});
  // The lens lies just under the barrel's top edge at 0.85. Its glow is drawn before the red
  // ellipse, so the ellipse stays crisp.
  const Vec2 lens{0, h.y * 0.82f};
  c.FillCircle(lens, h.x * 0.5f, Paint::Radial(lens, h.x * 0.5f, {{0, Alpha(Color::Hex(0xFF8A80), 0.9f)}, {1, Alpha(kRed, 0)}}));
  c.FillEllipse(lens, {h.x * 0.3f, h.y * 0.12f}, Paint(Color::Hex(0xFF3B30)), Canvas::Outline{h.x * 0.04f, kInk});
  for (float x : {-h.x * 0.65f, h.x * 0.65f}) c.FillCircle({x, -h.y * 0.45f}, h.x * 0.08f, Paint(Color::Hex(0xC9D1E6)));
}

void DrawLaserBeam(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A hot core in a soft glow that shimmers along its length.
  const float pulse = 0.85f + 0.15f * std::sin(p.time * 30);
  // The glow is clear at both sides and strongest in the middle, where the pulse moves its alpha
  // between about 0.39 and 0.55. The core drawn next doesn't pulse, so the beam never seems to go
  // out.
  c.FillRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, HGrad(-h.x, h.x, {{0, Alpha(kRed, 0)}, {0.5f, Alpha(kRed, 0.55f * pulse)}, {1, Alpha(kRed, 0)}}));
  c.FillRect({-h.x * 0.22f, -h.y}, {h.x * 0.44f, 2 * h.y}, Paint(Alpha(Color::Hex(0xFFE3DD), 0.95f)));
  // The flare is centred on the beam's top end, so up to 0.9 of h.x of it lies above the rect.
  c.FillCircle({0, h.y}, h.x * 0.9f * pulse, Paint::Radial({0, h.y}, h.x, {{0, Alpha(Color(1, 1, 1, 1), 0.9f)}, {1, Alpha(kRed, 0)}}));
}

void DrawSpikes(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float base = h.y * 0.55f;
  c.FillRoundRect({-h.x, -h.y}, {2 * h.x, base}, base * 0.3f, Paint(Color::Hex(0x4E5A78)), Canvas::Outline{h.y * 0.06f, kInk});
  // A spike is meant to be about 0.84 of h.y wide, and the count is rounded to suit. For h = (2,
  // 0.5), 2 / 0.21 = 9.5 gives 10 spikes, each 0.4 wide. The width is worked out again from the
  // count so that the row fills the base exactly, and a narrow strip still gets two.
  const int n = std::max(2, static_cast<int>(std::round(h.x / (h.y * 0.42f))));
  const float w = 2 * h.x / static_cast<float>(n);
  for (int k = 0; k < n; ++k) {
    const float x0 = -h.x + w * static_cast<float>(k);
    const Vec2 tri[3] = {{x0 + w * 0.06f, -h.y + base * 0.9f}, {x0 + w * 0.94f, -h.y + base * 0.9f}, {x0 + w * 0.5f, h.y}};
    // The gradient spans this spike's own width, so every spike is lit from the left instead of
    // the row sharing one shade.
    c.FillPolygon(tri, HGrad(x0, x0 + w, {{0, Color::Hex(0xE6ECF8)}, {0.5f, Color::Hex(0xA9B5CF)}, {1, Color::Hex(0x5A6684)}}));
    c.StrokePolygon(tri, h.y * 0.04f, Paint(kInk));
    c.FillCircle(tri[2], h.y * 0.05f, Paint(kRed));
  }
}

void DrawTapHint(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A finger pressing, with rings that spread from the tip.
  const float t = std::fmod(p.time * 1.4f, 1.0f);
  const Vec2 tip{-h.x * 0.35f, h.y * 0.45f};
  // While t runs from 0 to 1 the ring grows from 0.15 to 0.5 of h.x and fades to nothing, so its
  // jump back to the start isn't seen.
  c.StrokeCircle(tip, h.x * (0.15f + 0.35f * t), h.x * 0.06f, Paint(Alpha(Color(1, 1, 1, 1), 0.8f * (1 - t))));
  // The sine has the same rate as the ring, 1.4 cycles per unit of time, so there is one press for
  // each ring. Change both rates together.
  const float press = 0.06f * std::sin(p.time * 1.4f * 2 * eng::kPi);
  // Only the tip end moves with the press. The other end stays under the hand's circle, so the
  // joint doesn't shift.
  const Vec2 a = tip + Vec2{h.x * 0.05f, -h.y * press}, b = Vec2{h.x * 0.45f, -h.y * 0.6f};
  c.FillCapsule(a, b, h.x * 0.16f, Paint(Color::Hex(0xFFE0C2)), Canvas::Outline{h.x * 0.05f, Color::Hex(0x6B4A3A)});
  c.FillCircle(b + Vec2{h.x * 0.05f, -h.y * 0.05f}, h.x * 0.28f, Paint(Color::Hex(0xFFE0C2)), Canvas::Outline{h.x * 0.05f, Color::Hex(0x6B4A3A)});
}

const Color kWater = Color::Hex(0x3FA9F5);

void DrawWater(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  c.FillRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, VGrad(h.y, -h.y, {{0, Alpha(Color::Hex(0x6CC6FF), 0.7f)}, {1, Alpha(Color::Hex(0x1D5FA8), 0.85f)}}));
  // A surface that ripples.
  auto& pts = Scratch(0);
  pts.clear();
  // Eight steps per unit of half width make each step about 0.25 long, some five to a wave of
  // sin(5x). The floor of 8 keeps a narrow pool's surface smooth.
  const int n = std::max(8, static_cast<int>(h.x * 8));
  for (int k = 0; k <= n; ++k) {
    const float x = -h.x + 2 * h.x * static_cast<float>(k) / static_cast<float>(n);
    // The height is lowered by the wave's own 0.04, so crests just touch h.y. These are plain
    // units, not fractions, so ripples have the same size in every pool.
    pts.push_back({x, h.y - 0.04f + 0.04f * std::sin(x * 5 + p.time * 3)});
  }
  c.StrokePolyline(pts, 0.07f, Paint(Alpha(Color(1, 1, 1, 1), 0.75f)));
}

void DrawWaterfall(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  c.FillRect({-h.x, -h.y}, {2 * h.x, 2 * h.y}, HGrad(-h.x, h.x, {{0, Alpha(kWater, 0.35f)}, {0.5f, Alpha(Color::Hex(0x8FD6FF), 0.75f)}, {1, Alpha(kWater, 0.35f)}}));
  // Streaks that run down, scrolled by the clock.
  for (int k = 0; k < 5; ++k) {
    const float x = -h.x * 0.8f + h.x * 0.4f * static_cast<float>(k);
    // The offset of 0.23 per streak keeps the five from falling in step.
    const float phase = std::fmod(p.time * 0.9f + 0.23f * static_cast<float>(k), 1.0f);
    const float y0 = h.y - 2 * h.y * phase, len = std::min(h.y * 0.5f, 1.2f);
    // The tail stops at the bottom edge. With h.y = 2 a streak is 1 long, so one starting at -1.5
    // ends at -2 and not at -2.5.
    const Vec2 streak[2] = {{x, y0}, {x, std::max(y0 - len, -h.y)}};
    c.StrokePolyline(streak, h.x * 0.08f, Paint(Alpha(Color(1, 1, 1, 1), 0.55f)));
  }
}

void DrawBubbleZone(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  const float r = std::min(h.x, h.y) * 0.9f;
  // The pulse adds at most 4 percent to a radius of 0.9, so the ring stays inside the rect.
  const float pulse = 1 + 0.04f * std::sin(p.time * 4);
  c.FillCircle({0, 0}, r * pulse, Paint::Radial({0, 0}, r, {{0, Alpha(Color::Hex(0xBDF0FF), 0.05f)}, {0.8f, Alpha(Color::Hex(0x8FE3FF), 0.25f)}, {1, Alpha(Color::Hex(0xE8FBFF), 0.7f)}}));
  c.StrokeCircle({0, 0}, r * pulse, r * 0.05f, Paint(Alpha(Color(1, 1, 1, 1), 0.7f)));
  for (int k = 0; k < 4; ++k) {
    // The step of 1.57 is about a quarter turn, which spreads the four small bubbles out. The
    // height uses 1.3 times the angle, so they wander instead of circling.
    const float a = p.time * 1.3f + static_cast<float>(k) * 1.57f;
    c.StrokeCircle({std::cos(a) * r * 0.45f, std::sin(a * 1.3f) * r * 0.4f}, r * 0.12f, r * 0.03f, Paint(Alpha(Color(1, 1, 1, 1), 0.6f)));
  }
}

void DrawBalloon(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // All the body's shades are derived from this tinted colour, so one tint recolours the whole
  // balloon.
  const Color body = Tinted(Color::Hex(0xFF5C7A), p);
  const Vec2 o{0, h.y * 0.12f};
  const Vec2 rr{h.x * 0.86f, h.y * 0.78f};
  c.FillEllipse(o, rr, Paint::Radial(o + Vec2{-rr.x * 0.35f, rr.y * 0.35f}, rr.y * 1.4f, {{0, Lighter(body, 0.35f)}, {1, Darker(body, 0.3f)}}),
                Canvas::Outline{h.x * 0.05f, Darker(body, 0.55f)});
  // The knot's tip reaches 0.02 of h.y above the body's lowest point, so the two join without a
  // gap.
  const Vec2 knot[3] = {{-h.x * 0.12f, o.y - rr.y - h.y * 0.08f}, {h.x * 0.12f, o.y - rr.y - h.y * 0.08f}, {0, o.y - rr.y + h.y * 0.02f}};
  c.FillPolygon(knot, Paint(Darker(body, 0.2f)));
  c.FillEllipse(o + Vec2{-rr.x * 0.4f, rr.y * 0.4f}, {rr.x * 0.18f, rr.y * 0.26f}, Paint(Color(1, 1, 1, 0.45f)));
}

void DrawPump(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // A bellows facing +x: pleated body, a nozzle and a handle.
  const Color leather = Color::Hex(0xB8733A);
  c.FillRoundRect({-h.x, -h.y * 0.75f}, {h.x * 1.3f, h.y * 1.5f}, h.y * 0.3f, VGrad(h.y, -h.y, {{0, Lighter(leather, 0.25f)}, {1, Darker(leather, 0.3f)}}),
                  Canvas::Outline{h.x * 0.06f, Darker(leather, 0.6f)});
  for (int k = 1; k < 4; ++k) {
    const float x = -h.x + h.x * 0.33f * static_cast<float>(k);
    const Vec2 pleat[2] = {{x, -h.y * 0.65f}, {x, h.y * 0.65f}};
    c.StrokePolyline(pleat, h.x * 0.05f, Paint(Alpha(Darker(leather, 0.5f), 0.7f)));
  }
  // The nozzle begins at 0.28 of h.x, inside the body's end at 0.3, and narrows towards the mouth
  // at +x.
  const Vec2 nozzle[4] = {{h.x * 0.28f, -h.y * 0.3f}, {h.x, -h.y * 0.12f}, {h.x, h.y * 0.12f}, {h.x * 0.28f, h.y * 0.3f}};
  c.FillPolygon(nozzle, Paint(Color::Hex(0xA9B5CF)));
  c.StrokePolygon(nozzle, h.x * 0.04f, Paint(kInk));
  c.FillRoundRect({-h.x * 0.7f, h.y * 0.7f}, {h.x * 0.8f, h.y * 0.25f}, h.y * 0.1f, Paint(Color::Hex(0xFFC83A)), Canvas::Outline{h.x * 0.04f, kInk});
}

void DrawPipe(Canvas& c, const ArtParams& p) {
  const Vec2 h = Half(p);
  if (!Ok(h)) return;
  // An upright pipe end, open at the top.
  c.FillRoundRect({-h.x * 0.7f, -h.y}, {h.x * 1.4f, h.y * 1.5f}, h.x * 0.15f, HGrad(-h.x, h.x, {{0, Color::Hex(0x4E5A78)}, {0.4f, Color::Hex(0xC9D1E6)}, {1, Color::Hex(0x39415C)}}),
                  Canvas::Outline{h.x * 0.08f, kInk});
  // The collar is wider than the shaft and is drawn over its top, hiding the shaft's edge at half
  // height.
  c.FillRoundRect({-h.x, h.y * 0.45f}, {2 * h.x, h.y * 0.45f}, h.x * 0.15f, HGrad(-h.x, h.x, {{0, Color::Hex(0x5A6684)}, {0.4f, Color::Hex(0xE6ECF8)}, {1, Color::Hex(0x39415C)}}),
                  Canvas::Outline{h.x * 0.08f, kInk});
  // The dark mouth is centred on the collar's top edge and ends exactly at h.y.
  c.FillEllipse({0, h.y * 0.9f}, {h.x * 0.8f, h.y * 0.1f}, Paint(Color::Hex(0x1E2A44)));
}

}  // namespace

// Entries are added behind those already in the list. Nothing here checks for a name that is
// already present.
void AppendHazardArt(std::vector<std::pair<std::string, eng::ArtFn>>& e) {
  using Fn = void (*)(Canvas&, const ArtParams&);
  // The table is built once. Adding a picture takes its draw function and one row here, and
  // emplace_back turns the row into a string and an ArtFn.
  static const std::pair<const char*, Fn> kAll[] = {
      {"bomb", DrawBomb},           {"tnt_crate", DrawTntCrate},   {"tnt_plunger", DrawTntPlunger},
      {"saw_blade", DrawSawBlade},  {"laser_gun", DrawLaserGun},   {"laser_beam", DrawLaserBeam},
      {"spikes", DrawSpikes},       {"tap_hint", DrawTapHint},     {"water", DrawWater},
      {"waterfall", DrawWaterfall}, {"bubble_zone", DrawBubbleZone}, {"balloon", DrawBalloon},
      {"pump", DrawPump},           {"pipe", DrawPipe}};
  for (const auto& [name, fn] : kAll) e.emplace_back(name, fn);
}

}  // namespace game::art
