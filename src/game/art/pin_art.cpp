// The bowling pin: the outline comes from a smooth profile; its skin (body, pattern, gloss,
// outline) is rendered once per size into a texture and mapped into the outline.
#include <cmath>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"
#include "game/art/skins.hpp"

namespace game::art {
namespace {

using eng::Affine2;
using eng::Material;

// Right half of the profile for a pin 0.42 wide and 1.22 tall, bottom to top (x, y).
constexpr float kRefHalfW = 0.21f, kRefHalfH = 0.61f;
// Points must rise strictly in y, because HalfWidth searches them from the foot up. The foot
// starts at x = 0.075, which leaves a flat base, and the last point lies on the axis so that the
// two halves meet in one apex.
constexpr float kProfile[][2] = {
    {0.075f, -0.61f}, {0.11f, -0.597f}, {0.142f, -0.545f}, {0.174f, -0.45f}, {0.197f, -0.33f}, {0.205f, -0.2f},
    {0.196f, -0.08f}, {0.166f, 0.04f},  {0.122f, 0.14f},   {0.092f, 0.22f},  {0.083f, 0.29f},  {0.088f, 0.35f},
    {0.102f, 0.405f}, {0.119f, 0.465f}, {0.12f, 0.52f},    {0.1f, 0.566f},   {0.058f, 0.599f}, {0.0f, 0.61f}};
constexpr int kSegments = sizeof(kProfile) / sizeof(kProfile[0]) - 1;
// Samples per profile segment: 17 segments give 17 * 3 + 1 = 52 points on the right side and, once
// mirrored, 103 in the closed outline.
constexpr int kSub = 3;

// Profile point i as a fraction of the half size. Indices past either end repeat the end point,
// since the spline asks for -1 in its first segment and for kSegments + 1 in its last.
Vec2 Ctrl(int i) {
  i = std::clamp(i, 0, kSegments);
  return {kProfile[i][0] / kRefHalfW, kProfile[i][1] / kRefHalfH};
}

// Right side sampled on a Catmull-Rom spline, in units of the half size (-1..1).
const std::vector<Vec2>& RightSide() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<Vec2> side = [] {
    std::vector<Vec2> s;
    for (int i = 0; i < kSegments; ++i) {
      Vec2 p0 = Ctrl(i - 1), p1 = Ctrl(i), p2 = Ctrl(i + 1), p3 = Ctrl(i + 2);
      for (int k = 0; k < kSub; ++k) {
        float t = static_cast<float>(k) / kSub, t2 = t * t, t3 = t2 * t;
        // At t = 0 this reduces to p1, so the curve passes exactly through the profile points.
        s.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
                    0.5f);
      }
    }
    // The loops stop short of t = 1 in each segment, so the apex has to be added by itself.
    s.push_back(Ctrl(kSegments));
    return s;
  }();
  return side;
}

// Closed outline scaled to half extents h.
void Outline(std::vector<Vec2>& out, Vec2 h) {
  const auto& side = RightSide();
  out.clear();
  for (const Vec2& p : side) out.push_back({p.x * h.x, p.y * h.y});
  // The left side runs back down from the point below the apex; starting at the apex would put it
  // in twice. Its last point is the left corner of the foot, and closing the polygon draws the
  // flat base.
  for (size_t i = side.size() - 1; i-- > 0;) out.push_back({-side[i].x * h.x, side[i].y * h.y});
}

// Half width (fraction of the half size) at height v in -1..1.
float HalfWidth(float v) {
  // Linear search and interpolation between spline samples. Below the foot it gives the foot's
  // half width, above the apex 0.
  const auto& side = RightSide();
  if (v <= side.front().y) return side.front().x;
  for (size_t i = 1; i < side.size(); ++i)
    if (v <= side[i].y) {
      // The floor on the divisor keeps two samples of equal height from dividing by zero.
      float t = (v - side[i - 1].y) / std::max(1e-6f, side[i].y - side[i - 1].y);
      return Lerp(side[i - 1].x, side[i].x, t);
    }
  return 0;
}

// Chooses the skin to paint: a material that carries colours is used as it is, one with just a
// name is looked up among the pin skins, and a null, nameless or unknown one falls back to skin 0.
const Material& ResolvePin(const Material* m) {
  if (m && !m->colors.empty()) return *m;
  if (m && !m->name.empty())
    for (int i = 0; i < PinSkinCount(); ++i)
      if (PinMaterial(i).name == m->name) return PinMaterial(i);
  return PinMaterial(0);
}

// Skin painter in local units of a pin with half extents h.
struct Skin {
  // Canvas and material are held by reference, so a Skin must not outlive the BuildSkin call that
  // creates it.
  Canvas& c;
  const Material& m;
  Color tint;
  Vec2 h;
  // The tint multiplies red, green and blue; alpha comes from the material alone.
  Color Col(size_t i, Color fb = {1, 1, 1, 1}) const {
    Color k = m.ColorAt(i, fb);
    return {k.r * tint.r, k.g * tint.g, k.b * tint.b, k.a};
  }
  // Heights as fractions of the reference pin (1.22 tall), so patterns sit on the same parts.
  float Y(float refY) const { return refY / kRefHalfH * h.y; }
  // Sizes built from W in both directions stay undistorted when a pin has other proportions than
  // the reference; Y stretches with the height.
  float W(float refX) const { return refX / kRefHalfW * h.x; }
  // Takes y already in local units, so reference heights must go through Y first, as in
  // HalfAt(Y(0.2f)).
  float HalfAt(float y) const { return HalfWidth(y / h.y) * h.x; }
  // Paints a strip over the full width of the box, not the pin's shape; what lies outside the
  // profile is dropped when DrawPinShape maps the texture into the outline.
  void Band(float y0, float y1, const Paint& paint) const { c.FillRect({-h.x, Y(y0)}, {2 * h.x, Y(y1) - Y(y0)}, paint); }
};

// Two circles for the lobes over a triangle whose tip lies 1.1 s below `at`; the whole is 2.1 s
// wide.
void Heart(Canvas& c, Vec2 at, float s, const Paint& paint) {
  c.FillCircle(at + Vec2{-0.5f, 0.3f} * s, 0.55f * s, paint);
  c.FillCircle(at + Vec2{0.5f, 0.3f} * s, 0.55f * s, paint);
  const Vec2 tri[3] = {at + Vec2{-1.02f, 0.12f} * s, at + Vec2{1.02f, 0.12f} * s, at + Vec2{0, -1.1f} * s};
  c.FillPolygon(tri, paint);
}

// Works in Scratch(1) because PaintPattern holds Scratch(0) while it calls this.
void Star(Canvas& c, Vec2 at, float r, const Paint& paint) {
  auto& pts = Scratch(1);
  StarPoints(pts, at, r, r * 0.45f, 5);
  c.FillPolygon(pts, paint);
}

// Paints one pattern over the plain body, before shading and outline go on top. Heights and widths
// are in reference units (y from -0.61 to 0.61, x from -0.21 to 0.21) and pass through Y and W.
// Shapes may run past the profile.
void PaintPattern(const Skin& s) {
  Canvas& c = s.c;
  auto& pts = Scratch(0);
  // The remainder keeps a pattern number beyond the last one usable by wrapping it round to the
  // first ones.
  switch (static_cast<PinPattern>(s.m.pattern % static_cast<int>(PinPattern::Count))) {
    case PinPattern::NeckStripes:
      s.Band(0.205f, 0.245f, s.Col(1));
      s.Band(0.285f, 0.325f, s.Col(1));
      break;
    case PinPattern::NeckBand:
      s.Band(0.2f, 0.34f, s.Col(1));
      s.Band(0.215f, 0.228f, Alpha(Lighter(s.Col(1), 0.6f), 0.9f));
      s.Band(-0.61f, -0.53f, s.Col(1));
      c.FillCircle({0, s.Y(0.61f)}, s.W(0.05f), s.Col(1));
      break;
    case PinPattern::Dots:
      for (int j = 0; j < 12; ++j)
        for (int i = -2; i <= 2; ++i) {
          // Odd rows move by about half the 0.085 spacing, so the dots are staggered.
          Vec2 p{s.W(0.085f) * static_cast<float>(i) + ((j & 1) ? s.W(0.042f) : 0), s.Y(-0.55f + 0.1f * static_cast<float>(j))};
          c.FillCircle(p, s.W(0.026f), s.Col(1));
        }
      break;
    case PinPattern::VerticalStripes:
      for (int k = -3; k <= 3; k += 2) {
        pts.clear();
        // Stripe edges are fractions of the local half width: k = 1 covers 0.14 to 0.36 and k = 3
        // covers 0.64 to 0.86. The stripes therefore narrow at the neck along with the pin.
        const float f0 = static_cast<float>(k) * 0.25f - 0.11f, f1 = f0 + 0.22f;
        for (int i = 0; i <= 20; ++i) {
          float y = -s.h.y + 2 * s.h.y * static_cast<float>(i) / 20.0f;
          pts.push_back({f0 * s.HalfAt(y), y});
        }
        // Coming back down the other edge closes the stripe into one polygon.
        for (int i = 20; i >= 0; --i) {
          float y = -s.h.y + 2 * s.h.y * static_cast<float>(i) / 20.0f;
          pts.push_back({f1 * s.HalfAt(y), y});
        }
        c.FillPolygon(pts, s.Col(1));
      }
      break;
    case PinPattern::Diagonal:
      // Each stripe climbs 1.4 half widths from left to right, so the range of k reaches past foot
      // and head to leave no bare corners.
      for (int k = -8; k <= 8; ++k) {
        const float y0 = s.Y(0.14f * static_cast<float>(k)), w = s.Y(0.04f);
        const Vec2 q[4] = {{-s.h.x, y0 - s.h.x * 0.7f}, {s.h.x, y0 + s.h.x * 0.7f}, {s.h.x, y0 + s.h.x * 0.7f + w},
                           {-s.h.x, y0 - s.h.x * 0.7f + w}};
        c.FillPolygon(q, s.Col(1));
      }
      break;
    case PinPattern::CheckerBand: {
      // The side comes from W in both directions, so the checks stay square. Ten of them span
      // -0.275 to 0.275, more than the pin's width.
      const float sq = s.W(0.055f), y0 = s.Y(-0.2f), line = s.Y(0.016f);
      for (int j = 0; j < 2; ++j)
        for (int i = -5; i < 5; ++i)
          if (((i + j) & 1) == 0) c.FillRect({sq * static_cast<float>(i), y0 + sq * static_cast<float>(j)}, {sq, sq}, s.Col(1));
      c.FillRect({-s.h.x, y0 - line}, {2 * s.h.x, line}, s.Col(2));
      c.FillRect({-s.h.x, y0 + 2 * sq}, {2 * s.h.x, line}, s.Col(2));
      s.Band(0.24f, 0.3f, s.Col(2));
      break;
    }
    case PinPattern::ZigZag:
      for (int j = 0; j < 4; ++j) {
        pts.clear();
        const float y0 = s.Y(-0.42f + 0.2f * static_cast<float>(j));
        for (int i = 0; i <= 10; ++i)
          pts.push_back({-s.h.x + s.h.x * 0.2f * static_cast<float>(i), y0 + ((i & 1) ? s.Y(0.04f) : -s.Y(0.04f))});
        c.StrokePolyline(pts, s.Y(0.035f), s.Col(1));
      }
      break;
    case PinPattern::Stars: {
      const float st[][3] = {{-0.07f, -0.4f, 0.05f}, {0.08f, -0.22f, 0.06f}, {-0.09f, -0.05f, 0.045f},
                             {0.04f, 0.1f, 0.04f},  {-0.02f, 0.3f, 0.035f}, {0.03f, 0.5f, 0.04f}};
      for (const auto& v : st) Star(c, {s.W(v[0]), s.Y(v[1])}, s.W(v[2]), s.Col(1));
      // The fixed seed gives the same speckles whenever the skin is rendered again at another
      // size.
      Rng r(5);
      // Values inside braces are evaluated left to right, so x is drawn before y; swapping them
      // would move the speckles.
      for (int i = 0; i < 14; ++i)
        c.FillCircle({s.W(r.Range(-0.18f, 0.18f)), s.Y(r.Range(-0.58f, 0.58f))}, s.W(0.012f), s.Col(2));
      break;
    }
    case PinPattern::Hearts: {
      const float hs[][3] = {{-0.06f, -0.4f, 0.05f}, {0.08f, -0.18f, 0.055f}, {-0.07f, 0.0f, 0.04f},
                             {0.0f, 0.28f, 0.03f},   {0.02f, 0.5f, 0.035f}};
      for (const auto& v : hs) Heart(c, {s.W(v[0]), s.Y(v[1])}, s.W(v[2]), s.Col(1));
      break;
    }
    case PinPattern::Waves:
      for (int j = 0; j < 6; ++j) {
        pts.clear();
        const float y0 = s.Y(-0.48f + 0.19f * static_cast<float>(j));
        for (int i = 0; i <= 16; ++i) {
          float x = -s.h.x + 2 * s.h.x * static_cast<float>(i) / 16.0f;
          // Adding j to the phase shifts each line against the one below, so the waves don't run
          // in step.
          pts.push_back({x, y0 + s.Y(0.025f) * std::sin(x / s.h.x * 7.0f + static_cast<float>(j))});
        }
        c.StrokePolyline(pts, s.Y((j & 1) ? 0.018f : 0.032f), (j & 1) ? s.Col(2) : s.Col(1));
      }
      break;
    case PinPattern::Face: {
      for (float k : {-1.0f, 1.0f}) {
        c.FillEllipse({s.W(0.07f) * k, s.Y(-0.1f)}, {s.W(0.025f), s.W(0.035f)}, s.Col(1));
        c.FillCircle({s.W(0.07f) * k + s.W(0.008f), s.Y(-0.085f)}, s.W(0.01f), Color(1, 1, 1));
        c.FillCircle({s.W(0.13f) * k, s.Y(-0.19f)}, s.W(0.03f), Paint(Alpha(s.Col(2), 0.7f)).Feather(2));
      }
      // With y pointing up, 210 to 330 degrees is the lower part of the circle, which makes a
      // smile.
      ArcPoints(pts, {0, s.Y(-0.15f)}, s.W(0.065f), 210, 330, 10);
      c.StrokePolyline(pts, s.W(0.022f), s.Col(1));
      break;
    }
    case PinPattern::Crown: {
      pts.clear();
      const float y0 = s.Y(0.44f), y1 = s.Y(0.62f);
      pts.push_back({-s.h.x, y0});
      pts.push_back({s.h.x, y0});
      // Runs from right to left to close the shape over the two base corners: even points are tips
      // at 0.62, odd ones notches at 0.44 + 0.55 * 0.18 = 0.539. The tips lie just above the pin's
      // top and are cut off by the outline.
      for (int i = 0; i <= 6; ++i) {
        float x = s.h.x - s.h.x * static_cast<float>(i) / 3.0f;
        pts.push_back({x, (i & 1) ? Lerp(y0, y1, 0.55f) : y1});
      }
      c.FillPolygon(pts, s.Col(1));
      s.Band(0.44f, 0.47f, Darker(s.Col(1), 0.2f));
      c.FillCircle({0, s.Y(0.5f)}, s.W(0.025f), s.Col(2));
      s.Band(0.22f, 0.26f, s.Col(1));
      break;
    }
    case PinPattern::TwoTone:
      pts.clear();
      // Two corners above the head come first, then the wavy lower edge from right to left; the
      // stroke below relies on this order.
      pts.push_back({-s.h.x, s.h.y * 1.1f});
      pts.push_back({s.h.x, s.h.y * 1.1f});
      for (int i = 0; i <= 12; ++i) {
        float x = s.h.x - 2 * s.h.x * static_cast<float>(i) / 12.0f;
        pts.push_back({x, s.Y(0.02f) + s.Y(0.03f) * std::sin(x / s.h.x * 6.0f)});
      }
      c.FillPolygon(pts, s.Col(1));
      for (Vec2& p : pts) p.y -= s.Y(0.03f);
      // Skipping the first two points leaves the corners out, so the white line follows just the
      // wave.
      c.StrokePolyline(std::span<const Vec2>(pts).subspan(2), s.Y(0.02f), Color(1, 1, 1, 0.95f));
      break;
    case PinPattern::Rings:
      for (int j = 0; j < 13; ++j) {
        float y = -0.56f + 0.09f * static_cast<float>(j);
        s.Band(y, y + 0.03f, (j & 1) ? s.Col(2) : s.Col(1));
      }
      break;
    case PinPattern::Diamonds: {
      const float dw = s.W(0.07f), dh = s.Y(0.09f);
      for (int j = 0; j < 8; ++j)
        for (int i = -2; i <= 2; ++i) {
          // Rows are 1.5 dh apart and odd ones shift by dw, so each diamond faces the gap between
          // two in the next row.
          Vec2 p{dw * 2 * static_cast<float>(i) + ((j & 1) ? dw : 0), s.Y(-0.6f) + dh * 2 * static_cast<float>(j) * 0.75f};
          const Vec2 q[4] = {p + Vec2{0, dh}, p + Vec2{dw, 0}, p + Vec2{0, -dh}, p + Vec2{-dw, 0}};
          c.FillPolygon(q, s.Col(1));
        }
      for (int k = -6; k <= 6; ++k) {
        const Vec2 a{-s.h.x, s.Y(0.16f * static_cast<float>(k))}, b{s.h.x, a.y + s.h.x * 1.3f};
        const Vec2 l1[2] = {a, b};
        // The same box's other diagonal, which crosses l1 to form the lattice.
        const Vec2 l2[2] = {{a.x, b.y}, {b.x, a.y}};
        c.StrokePolyline(l1, s.W(0.008f), Alpha(s.Col(2), 0.8f));
        c.StrokePolyline(l2, s.W(0.008f), Alpha(s.Col(2), 0.8f));
      }
      break;
    }
    case PinPattern::Flames:
      // The tall flames go down first and the lower, inner ones cover their base.
      for (int layer = 0; layer < 2; ++layer) {
        pts.clear();
        const float top = s.Y(layer == 0 ? -0.05f : -0.25f), amp = s.Y(layer == 0 ? 0.16f : 0.1f);
        pts.push_back({-s.h.x, -s.h.y * 1.1f});
        pts.push_back({s.h.x, -s.h.y * 1.1f});
        for (int i = 0; i <= 16; ++i) {
          float x = s.h.x - 2 * s.h.x * static_cast<float>(i) / 16.0f;
          // Cubing the sine's absolute value flattens the valleys and sharpens the tips. The outer
          // layer then runs from -0.21 up to about 0.046 in reference height.
          float peak = std::pow(std::fabs(std::sin(x / s.h.x * 2.4f * eng::kPi * 0.5f + layer)), 3.0f);
          pts.push_back({x, top - amp + amp * 1.6f * peak});
        }
        c.FillPolygon(pts, layer == 0 ? s.Col(1) : s.Col(2));
      }
      break;
    case PinPattern::Camo: {
      Rng r(3);
      for (int i = 0; i < 22; ++i) {
        Vec2 p{s.W(r.Range(-0.2f, 0.2f)), s.Y(r.Range(-0.6f, 0.6f))};
        const Paint blob = (i & 1) ? s.Col(1) : s.Col(2);
        c.FillEllipse(p, {s.W(r.Range(0.035f, 0.06f)), s.Y(r.Range(0.025f, 0.045f))}, blob);
        c.FillCircle(p + Vec2{s.W(0.04f), s.Y(0.015f)}, s.W(0.03f), blob);
      }
      break;
    }
    case PinPattern::Tuxedo: {
      pts.clear();
      const int n = 16;
      for (int i = 0; i <= n; ++i) {
        float y = s.Y(-0.61f + 0.83f * static_cast<float>(i) / n);
        // The shirt front takes 45% of the half width at the foot and narrows to 45% * 0.4 = 18%
        // at the neck.
        pts.push_back({s.HalfAt(y) * 0.45f * (1.0f - 0.6f * static_cast<float>(i) / n), y});
      }
      // Mirrors the first n + 1 points in reverse; new points are appended behind them, so the
      // indices read here stay put.
      for (int i = n; i >= 0; --i) pts.push_back({-pts[static_cast<size_t>(i)].x, pts[static_cast<size_t>(i)].y});
      c.FillPolygon(pts, s.Col(1));
      const float by = s.Y(0.2f), bw = s.W(0.075f), bh = s.Y(0.04f);
      const Vec2 l[3] = {{0, by}, {-bw, by + bh}, {-bw, by - bh}};
      const Vec2 rr[3] = {{0, by}, {bw, by + bh}, {bw, by - bh}};
      c.FillPolygon(l, s.Col(2));
      c.FillPolygon(rr, s.Col(2));
      c.FillCircle({0, by}, s.W(0.02f), Darker(s.Col(2), 0.2f));
      for (int i = 0; i < 3; ++i) c.FillCircle({0, s.Y(0.05f - 0.14f * static_cast<float>(i))}, s.W(0.014f), s.Col(0));
      break;
    }
    case PinPattern::Galaxy: {
      // The glow fades to zero alpha at its own radius, so the circle shows no rim.
      c.FillCircle({s.W(0.06f), s.Y(-0.2f)}, s.W(0.2f), Paint::Radial({s.W(0.06f), s.Y(-0.2f)}, s.W(0.2f), Alpha(s.Col(3), 0.55f), Alpha(s.Col(3), 0)));
      Rng r(9);
      for (int i = 0; i < 30; ++i)
        c.FillCircle({s.W(r.Range(-0.2f, 0.2f)), s.Y(r.Range(-0.6f, 0.6f))}, s.W(r.Range(0.006f, 0.014f)), s.Col(1));
      Star(c, {s.W(-0.06f), s.Y(-0.3f)}, s.W(0.05f), s.Col(2));
      Star(c, {s.W(0.07f), s.Y(0.02f)}, s.W(0.035f), s.Col(2));
      Star(c, {0, s.Y(0.48f)}, s.W(0.035f), s.Col(2));
      break;
    }
    // The remainder above can't give Count; the case just completes the switch.
    case PinPattern::Count:
      break;
  }
}

// Renders the skin into a texture that spans the pin's bounding box. The order matters: body,
// pattern, shading, highlights and last the outline, which covers the ends of the rest at the rim.
void BuildSkin(Canvas& c, const Material& m, Color tint, Vec2 h) {
  const float sx = static_cast<float>(c.Width()) / (2 * h.x), sy = static_cast<float>(c.Height()) / (2 * h.y);
  Skin s{c, m, tint, h};
  const Color body = s.Col(0);
  // Very bright bodies, with channels adding up to more than 2.4, are darkened a little less:
  // white uses 0.42, a mid-tone 0.5.
  const Color edge = Darker(body, body.r + body.g + body.b > 2.4f ? 0.42f : 0.5f);
  c.Clear(edge);
  // Local y points up and image rows run down, hence -sy. The two scales can differ slightly
  // because the texture's width is rounded up.
  c.SetTransform(Affine2{sx, 0, 0, -sy, c.Width() * 0.5f, c.Height() * 0.5f});
  // Must stay intact through PaintPattern, which uses buffers 0 and 1.
  auto& outline = Scratch(2);
  Outline(outline, h);
  c.FillPolygon(outline, body);
  PaintPattern(s);
  // Scales the white highlights; at the limit of 2 the side light reaches an alpha of 0.56.
  const float gloss = std::clamp(m.gloss, 0.0f, 2.0f);
  // Round body: light from the left, shade on the right and at the foot.
  c.FillPolygon(outline, HGrad(-h.x, h.x, {{0, Color(1, 1, 1, 0.28f * gloss)}, {0.3f, Color(1, 1, 1, 0)},
                                                      {0.62f, Alpha(edge, 0)}, {1, Alpha(edge, 0.42f)}}));
  c.FillPolygon(outline, Paint::Vertical(-h.y, -0.7f * h.y, Alpha(edge, 0.35f), Alpha(edge, 0)));
  // Gloss streak down the left of the belly, a spot on the head.
  auto& pts = Scratch(0);
  pts.clear();
  for (int i = 0; i <= 10; ++i) {
    // Follows the belly at 56% of its half width, from -0.45 to 0.05 in reference height.
    float y = s.Y(-0.45f + 0.5f * static_cast<float>(i) / 10.0f);
    pts.push_back({-s.HalfAt(y) * 0.56f, y});
  }
  c.StrokePolyline(pts, s.W(0.034f), Color(1, 1, 1, 0.55f * gloss));
  // Capped because a gloss of 2 would ask for an alpha of 1.5.
  c.FillEllipse({s.W(-0.048f), s.Y(0.505f)}, {s.W(0.02f), s.Y(0.032f)}, Color(1, 1, 1, std::min(1.0f, 0.75f * gloss)));
  // Light rim just inside the right edge.
  pts.clear();
  for (int i = 0; i <= 14; ++i) {
    float y = s.Y(-0.52f + 0.62f * static_cast<float>(i) / 14.0f);
    pts.push_back({s.HalfAt(y) - s.W(0.03f), y});
  }
  c.StrokePolyline(pts, s.W(0.014f), Color(1, 1, 1, 0.35f));
  c.StrokePolygon(outline, s.W(0.05f), edge);
}

}  // namespace

namespace {

// Draws shadow and pin straight into the canvas, fetching the skin texture for the current scale.
// DrawPin uses it both to fill its cached pictures and as the last resort.
void DrawPinShape(Canvas& c, const Material& m, Color tint, Vec2 h) {
  const float ppu = PixelsPerUnit(c);
  const int th = TextureBucket(2 * h.y * ppu);
  // Keeps the pin's proportions and never goes under 4 pixels: a height of 128 with the reference
  // shape gives 44.07, rounded up to 45.
  const int tw = std::max(4, static_cast<int>(std::ceil(static_cast<float>(th) * h.x / h.y)));
  KeyHash key;
  // The key holds what the skin's look depends on. Size enters through tw and th and shape through
  // the ratio, since the painting scales with h. A new material field that changes the painting
  // belongs both here and in DrawPin's key.
  key.Add(uint64_t{0x9147}).Add(static_cast<uint64_t>(m.pattern)).Add(m.gloss).Add(tint).Add(h.x / h.y);
  for (const Color& col : m.colors) key.Add(col);
  ImagePtr skin = CachedImage(key.h, tw, th, [&](Canvas& t) { BuildSkin(t, m, tint, h); });

  // Filled after the skin is fetched, because BuildSkin writes to the same buffer.
  auto& outline = Scratch(2);
  Outline(outline, h);
  // Drop shadow: the silhouette offset down-right on screen.
  auto& shadow = Scratch(3);
  const Vec2 off = ScreenDir(c, {0.45f, 1}) * (h.x * 0.34f);
  shadow.clear();
  for (const Vec2& q : outline) shadow.push_back(q + off);
  c.FillPolygon(shadow, Color(0.04f, 0.03f, 0.16f, 0.24f));
  // The skin's border is one colour all round, so the faster wrapping lookup is safe.
  const float kx = static_cast<float>(tw) / (2 * h.x), ky = static_cast<float>(th) / (2 * h.y);
  // Maps local units to texels with the flip BuildSkin used: (-h.x, h.y) lands on (0, 0) and (h.x,
  // -h.y) on (tw, th).
  c.FillPolygon(outline, Paint::Texture(*skin, Affine2{kx, 0, 0, -ky, tw * 0.5f, th * 0.5f}, true));
}

}  // namespace

void DrawPin(Canvas& c, const ArtParams& p) {
  const Vec2 h{std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f};
  if (!(Drawable(h.x) && Drawable(h.y))) return;
  const Material& m = ResolvePin(p.material);
  // Standing pins are upright nearly all the time, and a knocked one turns through a small
  // range before it bursts: both copy cached pictures rather than refilling the outline.
  KeyHash key;
  // Unlike the skin's key, this one takes the half extents themselves, so pins of one shape but
  // different size get separate keys. The different leading number keeps the two kinds of picture
  // apart.
  key.Add(uint64_t{0x9148}).Add(static_cast<uint64_t>(m.pattern)).Add(m.gloss).Add(p.color).Add(h.x).Add(h.y);
  for (const Color& col : m.colors) key.Add(col);
  // Room around the pin for the drop shadow, which is offset by roughly a third of h.x.
  const float pad = h.x * 0.5f;
  auto draw = [&](Canvas& t) { DrawPinShape(t, m, p.color, h); };
  if (DrawUprightCached(c, h + Vec2{pad, pad}, key.h, draw)) return;
  // Half the diagonal fits the pin at any angle: for a reference pin 0.645 + 0.105 = 0.75.
  if (DrawTurnedCached(c, std::hypot(h.x, h.y) + pad, 256, key.h, draw)) return;
  // Reached when neither cached way took the drawing.
  draw(c);
}

}  // namespace game::art
