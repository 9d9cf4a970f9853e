#pragma once
// Row-by-row coverage of round convex shapes from a signed distance, with the rows clipped to
// where the edge can be: pixels whose centre lies in a shape's inner region are full without
// evaluating anything, pixels outside the outer region are never visited. Internal to raster/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/math.hpp"

namespace eng::raster {

struct PixelBox {
  int x0, y0, x1, y1;  // half-open
};

// Parameter range where q0 + t*u lies inside [lo, hi].
inline bool LineBox(Vec2 q0, Vec2 u, Vec2 lo, Vec2 hi, float& t0, float& t1) {
  t0 = -std::numeric_limits<float>::infinity();
  t1 = std::numeric_limits<float>::infinity();
  const float q[2] = {q0.x, q0.y}, d[2] = {u.x, u.y}, l[2] = {lo.x, lo.y}, h[2] = {hi.x, hi.y};
  for (int k = 0; k < 2; ++k) {
    if (std::fabs(d[k]) < 1e-12f) {
      if (q[k] < l[k] || q[k] > h[k]) return false;
      continue;
    }
    float a = (l[k] - q[k]) / d[k], b = (h[k] - q[k]) / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1;
}

// Parameter range where q0 + t*u lies inside the origin-centred ellipse with radii r.
inline bool LineEllipse(Vec2 q0, Vec2 u, Vec2 r, float& t0, float& t1) {
  if (r.x <= 0 || r.y <= 0) return false;
  float ax = u.x / r.x, ay = u.y / r.y, bx = q0.x / r.x, by = q0.y / r.y;
  float A = ax * ax + ay * ay, B = 2 * (ax * bx + ay * by), C = bx * bx + by * by - 1;
  if (A < 1e-20f) {
    t0 = -std::numeric_limits<float>::infinity();
    t1 = std::numeric_limits<float>::infinity();
    return C <= 0;
  }
  float disc = B * B - 4 * A * C;
  if (disc < 0) return false;
  float sq = std::sqrt(disc);
  t0 = (-B - sq) / (2 * A);
  t1 = (-B + sq) / (2 * A);
  return true;
}

// Same for a circle of radius r at the origin; uu = dot(u, u) > 0.
inline bool LineCircle(Vec2 q0, Vec2 u, float uu, float r, float& t0, float& t1) {
  const float hb = q0.x * u.x + q0.y * u.y, c = q0.x * q0.x + q0.y * q0.y - r * r;
  const float disc = hb * hb - uu * c;
  if (disc < 0) return false;
  const float sq = std::sqrt(disc), inv = 1.0f / uu;
  t0 = (-hb - sq) * inv;
  t1 = (-hb + sq) * inv;
  return true;
}

inline float BoxSdf(Vec2 p, Vec2 h) {
  float qx = std::fabs(p.x) - h.x, qy = std::fabs(p.y) - h.y;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f);
}

// Origin-centred box with half extents `half` and corner radius `r`.
struct RoundBoxShape {
  Vec2 half;
  float r;

  RoundBoxShape(Vec2 h, float radius) : half(h), r(std::clamp(radius, 0.0f, std::min(h.x, h.y))) {}
  Vec2 Extent() const { return half; }
  float Sdf(Vec2 p) const { return BoxSdf(p, {half.x - r, half.y - r}) - r; }
  bool Outer(Vec2 q0, Vec2 u, float m, float& t0, float& t1) const { return Offset(q0, u, m, t0, t1); }
  bool Inner(Vec2 q0, Vec2 u, float inset, float& t0, float& t1) const { return Offset(q0, u, -inset, t0, t1); }
  // Exact row interval of the set {distance <= e}: the same shape grown by e, i.e. the hull
  // of two crossed boxes and four corner discs (a plain box once the radius is used up).
  bool Offset(Vec2 q0, Vec2 u, float e, float& t0, float& t1) const {
    const Vec2 c{half.x - r, half.y - r};
    const float R = r + e;
    if (R <= 0) {
      const Vec2 h{c.x + R, c.y + R};
      if (h.x <= 0 || h.y <= 0) return false;
      return LineBox(q0, u, {-h.x, -h.y}, h, t0, t1);
    }
    float lo = std::numeric_limits<float>::infinity(), hi = -lo, a, b;
    auto take = [&](bool hit) {
      if (hit) lo = std::min(lo, a), hi = std::max(hi, b);
    };
    take(LineBox(q0, u, {-c.x - R, -c.y}, {c.x + R, c.y}, a, b));
    take(LineBox(q0, u, {-c.x, -c.y - R}, {c.x, c.y + R}, a, b));
    const float uu = u.x * u.x + u.y * u.y;
    if (uu > 1e-20f) {
      // Capsules and circles have coinciding corner centres; test each distinct one once.
      const int nk = (c.x > 0 ? 2 : 1) * (c.y > 0 ? 2 : 1);
      const Vec2 k[4] = {{c.x, c.y}, {-c.x, c.y}, {c.x, -c.y}, {-c.x, -c.y}};
      const int pick[4][4] = {{0}, {0, 1}, {0, 2}, {0, 1, 2, 3}};
      const int* sel = pick[(c.x > 0 ? 1 : 0) + (c.y > 0 ? 2 : 0)];
      for (int j = 0; j < nk; ++j) take(LineCircle(q0 - k[sel[j]], u, uu, R, a, b));
    }
    t0 = lo;
    t1 = hi;
    return lo <= hi;
  }
  bool Hole(Vec2, Vec2, float, float&, float&) const { return false; }
};

// Origin-centred ellipse, or a ring of it when ringHalf > 0 (distance to the centre line).
struct EllipseShape {
  Vec2 r;
  float ringHalf;
  bool circle;

  Vec2 inv;

  EllipseShape(Vec2 radii, float ring)
      : r(radii), ringHalf(ring), circle(std::fabs(radii.x - radii.y) < 1e-4f * (radii.x + radii.y)),
        inv(1.0f / radii.x, 1.0f / radii.y) {}
  Vec2 Extent() const { return {r.x + ringHalf, r.y + ringHalf}; }
  float EllipseSdf(Vec2 p) const {
    if (circle) return std::sqrt(p.x * p.x + p.y * p.y) - r.x;
    // Implicit function over its gradient length (first-order distance, one square root);
    // the box bound keeps it honest away from the curve on thin ellipses.
    const float kx = p.x * inv.x, ky = p.y * inv.y;
    const float g = std::sqrt(kx * kx * inv.x * inv.x + ky * ky * inv.y * inv.y);
    const float f = kx * kx + ky * ky - 1.0f;
    float d = g > 1e-12f ? 0.5f * f / g : -std::min(r.x, r.y);
    d = std::max(d, -std::min(r.x, r.y));
    // Inside the bounding box the box distance is negative and cannot win.
    if (std::fabs(p.x) <= r.x && std::fabs(p.y) <= r.y) return d;
    return std::max(d, BoxSdf(p, r));
  }
  float Sdf(Vec2 p) const {
    float d = EllipseSdf(p);
    return ringHalf > 0 ? std::fabs(d) - ringHalf : d;
  }
  bool Outer(Vec2 q0, Vec2 u, float m, float& t0, float& t1) const {
    Vec2 e = Extent();
    if (circle) return LineEllipse(q0, u, {e.x + m, e.y + m}, t0, t1);
    return LineBox(q0, u, {-e.x - m, -e.y - m}, {e.x + m, e.y + m}, t0, t1);
  }
  bool Inner(Vec2 q0, Vec2 u, float inset, float& t0, float& t1) const {
    if (ringHalf > 0) return false;
    float k = circle ? 1.0f : 2.0f;
    Vec2 ri{r.x - inset * k, r.y - inset * k};
    if (!circle && std::min(r.x, r.y) < 4 * inset) return false;
    return LineEllipse(q0, u, ri, t0, t1);
  }
  bool Hole(Vec2 q0, Vec2 u, float m, float& t0, float& t1) const {
    if (ringHalf <= 0) return false;
    float k = circle ? 1.0f : 2.0f;
    Vec2 ri{r.x - ringHalf - m * k, r.y - ringHalf - m * k};
    if (!circle && std::min(ri.x, ri.y) < 4 * m) return false;
    return LineEllipse(q0, u, ri, t0, t1);
  }
};

// Rasterizes `shape` (in its own frame, mapped to pixels by `frame`) inside `clip`.
// feather: edge softness in pixels (>= 1); outlineWidth: inner band in frame units (0 = none).
// sink(y, x, n, cov, mix) receives the spans of each row; cov and mix are null on the fully
// covered interior, mix (outline -> fill, 0..255) is also null without an outline.
template <class Shape, class Sink>
void RasterizeSdf(const Shape& shape, const Affine2& frame, PixelBox clip, float feather, float outlineWidth,
                  std::vector<uint8_t>& covRow, std::vector<uint8_t>& mixRow, Sink&& sink) {
  const float det = frame.a * frame.d - frame.b * frame.c;
  if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) return;
  const float s = std::sqrt(std::fabs(det));  // pixels per frame unit
  feather = std::max(1.0f, feather);
  const float m = 0.5f * feather / s + 1e-4f;
  const Vec2 ext = shape.Extent() + Vec2{m, m};
  // Pixel bounds of the frame-space box.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (Vec2 c : {Vec2{-ext.x, -ext.y}, Vec2{ext.x, -ext.y}, Vec2{-ext.x, ext.y}, Vec2{ext.x, ext.y}}) {
    Vec2 p = frame.Apply(c);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return;
  const int bx0 = std::max(clip.x0, static_cast<int>(std::floor(std::max(minX, -1e8f))));
  const int by0 = std::max(clip.y0, static_cast<int>(std::floor(std::max(minY, -1e8f))));
  const int bx1 = std::min(clip.x1, static_cast<int>(std::ceil(std::min(maxX, 1e8f))));
  const int by1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(maxY, 1e8f))));
  if (bx0 >= bx1 || by0 >= by1) return;
  const int bw = bx1 - bx0;
  if (covRow.size() < static_cast<size_t>(bw)) covRow.resize(bw);
  if (outlineWidth > 0 && mixRow.size() < static_cast<size_t>(bw)) mixRow.resize(bw);
  uint8_t* cov = covRow.data();
  uint8_t* mix = outlineWidth > 0 ? mixRow.data() : nullptr;

  const Affine2 inv = frame.Inverse();
  const Vec2 u{inv.a, inv.b};
  const float kCov = 255.0f * s / feather;
  const float kMix = 255.0f * s;
  const float inset = m + (outlineWidth > 0 ? outlineWidth + 0.5f / s : 0.0f);
  const float fbw = static_cast<float>(bw);
  auto toIndex = [fbw](float t) { return std::clamp(t, -1.0f, fbw); };

  for (int y = by0; y < by1; ++y) {
    const Vec2 q0 = inv.Apply({bx0 + 0.5f, y + 0.5f});
    float t0, t1;
    if (!shape.Outer(q0, u, m, t0, t1)) continue;
    const int xs = std::max(0, static_cast<int>(std::ceil(toIndex(t0))));
    const int xe = std::min(bw - 1, static_cast<int>(std::floor(toIndex(t1))));
    if (xs > xe) continue;
    int is = xe + 1, ie = xe;  // full-coverage run
    if (shape.Inner(q0, u, inset, t0, t1)) {
      is = std::max(xs, static_cast<int>(std::ceil(toIndex(t0))));
      ie = std::min(xe, static_cast<int>(std::floor(toIndex(t1))));
      if (is > ie) is = xe + 1, ie = xe;
    }
    int hs = xe + 1, he = xe;  // empty run (ring hole)
    if (shape.Hole(q0, u, m, t0, t1)) {
      hs = std::max(xs, static_cast<int>(std::ceil(toIndex(t0))));
      he = std::min(xe, static_cast<int>(std::floor(toIndex(t1))));
    }
    // Evaluates columns [a, b) into cov/mix from index 0 and hands them to the sink.
    auto band = [&](int a, int b) {
      if (a >= b) return;
      for (int i = a; i < b; ++i) {
        if (i >= hs && i <= he) {
          cov[i - a] = 0;
          if (mix) mix[i - a] = 0;
          continue;
        }
        const float d = shape.Sdf(q0 + u * static_cast<float>(i));
        cov[i - a] = static_cast<uint8_t>(std::clamp(127.5f - d * kCov, 0.0f, 255.0f) + 0.5f);
        if (mix)
          mix[i - a] = static_cast<uint8_t>(std::clamp(127.5f - (d + outlineWidth) * kMix, 0.0f, 255.0f) + 0.5f);
      }
      sink(y, bx0 + a, b - a, static_cast<const uint8_t*>(cov), static_cast<const uint8_t*>(mix));
    };
    if (is <= ie) {
      band(xs, is);
      sink(y, bx0 + is, ie - is + 1, static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(nullptr));
      band(ie + 1, xe + 1);
    } else {
      band(xs, xe + 1);
    }
  }
}

}  // namespace eng::raster
