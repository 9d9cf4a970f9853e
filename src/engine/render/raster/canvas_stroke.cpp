// Strokes. Crisp ones become polygons (segment quads, joint wedges, end caps) filled in one
// pass; soft ones are the union of capsule distances in a coverage mask.
#include <algorithm>
#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/raster/paint_row.hpp"
#include "engine/render/raster/sdf_raster.hpp"

namespace eng {

void Canvas::StrokePolyline(std::span<const Vec2> points, float width, const Paint& paint, bool closed) {
  const size_t n = points.size();
  if (n == 0 || !(width > 0) || opacity_ <= 0) return;
  const ClipBox& cb = clips_.back();
  if (cb.Empty()) return;
  const float r = width * 0.5f;
  if (paint.feather <= 1.0f) {
    // A quad per segment, a wedge of arc at each joint and half discs at the ends, all wound
    // the same way and filled at once with the non-zero rule: overlaps count once.
    const float pxRadius = r * std::sqrt(std::fabs(xf_.a * xf_.d - xf_.b * xf_.c));
    if (!std::isfinite(pxRadius)) return;
    // Chord error under a tenth of a pixel.
    const int discSides = std::clamp(
        static_cast<int>(std::ceil(kPi / std::acos(std::max(-1.0f, 1.0f - 0.1f / std::max(pxRadius, 0.05f))))), 6, 96);
    const float step = 2.0f * kPi / static_cast<float>(discSides);
    pathPts_.clear();
    contourEnds_.clear();
    // Arc around c from offset v0 turning by `turn` radians (either sign), as a fan from c
    // (or as a bare arc when fan is false), wound the same way as the quads.
    auto arc = [&](Vec2 c, Vec2 v0, float turn, bool fan) {
      const int k = std::max(1, static_cast<int>(std::ceil(std::fabs(turn) / step)));
      const float da = turn / static_cast<float>(k), cs = std::cos(da), sn = std::sin(da);
      const size_t first = pathPts_.size();
      if (fan) pathPts_.push_back(xf_.Apply(c));
      Vec2 v = v0;
      for (int j = 0; j <= k; ++j) {
        pathPts_.push_back(xf_.Apply(c + v));
        v = Vec2{v.x * cs - v.y * sn, v.x * sn + v.y * cs};
      }
      if (turn < 0) std::reverse(pathPts_.begin() + static_cast<long>(first) + (fan ? 1 : 0), pathPts_.end());
      contourEnds_.push_back(pathPts_.size());
    };
    // Drop repeated points so every segment has a direction.
    strokePts_.clear();
    for (const Vec2& p : points)
      if (strokePts_.empty() || (p - strokePts_.back()).SqrLength() > 1e-12f) strokePts_.push_back(p);
    if (closed && strokePts_.size() > 2 && (strokePts_.front() - strokePts_.back()).SqrLength() <= 1e-12f)
      strokePts_.pop_back();
    const size_t m = strokePts_.size();
    if (m == 1 || (closed && m == 2)) closed = false;
    if (m == 1) {
      arc(strokePts_[0], {r, 0}, 2.0f * kPi, false);
    } else {
      const size_t segs = closed ? m : m - 1;
      auto dirOf = [&](size_t i) { return (strokePts_[(i + 1) % m] - strokePts_[i]).Normalized(); };
      for (size_t i = 0; i < segs; ++i) {
        const Vec2 a = strokePts_[i], b = strokePts_[(i + 1) % m];
        const Vec2 d = dirOf(i);
        const Vec2 nrm{-d.y * r, d.x * r};
        for (Vec2 p : {a - nrm, b - nrm, b + nrm, a + nrm}) pathPts_.push_back(xf_.Apply(p));
        contourEnds_.push_back(pathPts_.size());
      }
      // Round joins: only the wedge on the outer side of each turn is missing.
      for (size_t i = closed ? 0 : 1; i < (closed ? m : m - 1); ++i) {
        const Vec2 d1 = dirOf((i + m - 1) % m), d2 = dirOf(i);
        const float turn = std::atan2(Vec2::Cross(d1, d2), Vec2::Dot(d1, d2));
        if (std::fabs(turn) < 1e-4f) continue;
        // A left turn opens a gap on the right side, and vice versa.
        const Vec2 out = turn > 0 ? Vec2{d1.y * r, -d1.x * r} : Vec2{-d1.y * r, d1.x * r};
        arc(strokePts_[i], out, turn, true);
      }
      if (!closed) {
        const Vec2 d0 = dirOf(0), d1 = dirOf(m - 2);
        arc(strokePts_[0], Vec2{-d0.y * r, d0.x * r}, kPi, false);      // back half-disc
        arc(strokePts_[m - 1], Vec2{d1.y * r, -d1.x * r}, kPi, false);  // front half-disc
      }
    }
    FillContours(paint);
    return;
  }
  // Mask bounds: the points' pixel box grown by the stroke radius and the soft edge.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const Vec2& lp : points) {
    Vec2 p = xf_.Apply(lp);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  const float grow = r * std::max(std::hypot(xf_.a, xf_.b), std::hypot(xf_.c, xf_.d)) + paint.feather + 1;
  const int bx0 = std::max(cb.x0, static_cast<int>(std::floor(std::max(minX - grow, -1e8f))));
  const int by0 = std::max(cb.y0, static_cast<int>(std::floor(std::max(minY - grow, -1e8f))));
  const int bx1 = std::min(cb.x1, static_cast<int>(std::ceil(std::min(maxX + grow, 1e8f))));
  const int by1 = std::min(cb.y1, static_cast<int>(std::ceil(std::min(maxY + grow, 1e8f))));
  if (bx0 >= bx1 || by0 >= by1) return;
  const int bw = bx1 - bx0, bh = by1 - by0;
  mask_.assign(static_cast<size_t>(bw) * bh, 0);
  maskSpan_.assign(static_cast<size_t>(bh) * 2, 0);
  for (int y = 0; y < bh; ++y) maskSpan_[y * 2] = bw, maskSpan_[y * 2 + 1] = -1;

  auto sink = [&](int y, int x, int cnt, const uint8_t* cov, const uint8_t*) {
    const int ry = y - by0, rx = x - bx0;
    uint8_t* m = mask_.data() + static_cast<size_t>(ry) * bw + rx;
    if (cov) {
      for (int i = 0; i < cnt; ++i) m[i] = std::max(m[i], cov[i]);
    } else {
      std::fill(m, m + cnt, uint8_t{255});
    }
    maskSpan_[ry * 2] = std::min(maskSpan_[ry * 2], rx);
    maskSpan_[ry * 2 + 1] = std::max(maskSpan_[ry * 2 + 1], rx + cnt - 1);
  };
  const raster::PixelBox box{bx0, by0, bx1, by1};
  const size_t segs = n == 1 ? 1 : (closed ? n : n - 1);
  for (size_t i = 0; i < segs; ++i) {
    Vec2 a = points[i], b = points[(i + 1) % n];
    Vec2 d = b - a;
    float len = d.Length();
    Vec2 dir = len > 1e-6f ? d / len : Vec2{1, 0};
    Vec2 mid = (a + b) * 0.5f;
    Affine2 frame = xf_ * Affine2{dir.x, dir.y, -dir.y, dir.x, mid.x, mid.y};
    raster::RasterizeSdf(raster::RoundBoxShape({len * 0.5f + r, r}, r), frame, box, paint.feather, 0.0f, cov_,
                         mix_, sink);
  }

  raster::PaintRow pr(paint, xf_.Inverse(), opacity_);
  for (int y = 0; y < bh; ++y) {
    const int s = maskSpan_[y * 2], e = maskSpan_[y * 2 + 1];
    if (s > e) continue;
    const uint8_t* m = mask_.data() + static_cast<size_t>(y) * bw;
    raster::CompositeRow(target_, colors_, pr, 0, by0 + y, bx0 + s, e - s + 1, m + s, nullptr);
  }
}

}  // namespace eng
