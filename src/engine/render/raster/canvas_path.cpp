// Polygons by signed-area accumulation (exact coverage of each pixel's area), processed in
// bands of rows so the accumulation buffer stays in cache.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/raster/paint_row.hpp"

namespace eng {
namespace {

// Integral of clamp(z, 0, 1) dz from -inf to z.
inline float Ramp(float z) {
  if (z <= 0) return 0;
  if (z >= 1) return z - 0.5f;
  return 0.5f * z * z;
}

// Without a hardware popcount in the baseline target std::popcount is a library call.
inline int PopCount(uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

inline void Mark(uint64_t* bits, int i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }

// Adds one edge's signed area to rows [band0, band1) of acc (stride floats per row; row 0 of
// acc is band0) and marks the touched cells in `touched` (words per row). Prefix sums along a
// row then give the coverage of each pixel; untouched cells keep the running value.
void Accumulate(Vec2 ea, Vec2 eb, float* acc, uint64_t* touched, int stride, int words, int band0, int band1) {
  float x0 = ea.x, y0 = ea.y, x1 = eb.x, y1 = eb.y, dir = 1;
  if (y0 == y1) return;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  if (y1 <= band0 || y0 >= band1) return;
  const float dxdy = (x1 - x0) / (y1 - y0);
  const int ys = std::max(band0, static_cast<int>(std::floor(y0)));
  const int ye = std::min(band1, static_cast<int>(std::ceil(y1)));
  const float maxX = static_cast<float>(stride - 2);
  for (int y = ys; y < ye; ++y) {
    const float ya = std::max(static_cast<float>(y), y0), yb = std::min(static_cast<float>(y + 1), y1);
    if (yb <= ya) continue;
    const float xa = std::clamp(x0 + (ya - y0) * dxdy, 0.0f, maxX);
    const float xb = std::clamp(x0 + (yb - y0) * dxdy, 0.0f, maxX);
    const float d = (yb - ya) * dir;
    float* row = acc + static_cast<size_t>(y - band0) * stride;
    uint64_t* bits = touched + static_cast<size_t>(y - band0) * words;
    const float lo = std::min(xa, xb), hi = std::max(xa, xb);
    const int i0 = static_cast<int>(lo);
    if (hi <= static_cast<float>(i0 + 1)) {
      // Within one column: the part of that cell right of the edge is 1 - (mean x - i0).
      const float f = 0.5f * (lo + hi) - static_cast<float>(i0);
      row[i0] += d * (1.0f - f);
      row[i0 + 1] += d * f;
      Mark(bits, i0);
      Mark(bits, i0 + 1);
      continue;
    }
    // Coverage of column i is d * mean over the edge of clamp(i + 1 - x, 0, 1).
    const int i1 = static_cast<int>(std::ceil(hi));
    const float inv = 1.0f / (hi - lo);
    float prev = 0;
    for (int i = i0; i <= i1; ++i) {
      const float c = static_cast<float>(i + 1);
      const float g = std::min(1.0f, (Ramp(c - lo) - Ramp(c - hi)) * inv);
      row[i] += d * (g - prev);
      Mark(bits, i);
      prev = g;
    }
  }
}

// Clips an edge to rows [0, h] and folds the parts left of 0 / right of w onto those
// verticals, which leaves the coverage inside [0, w) unchanged.
// Edges are stored as point pairs.
void AddClippedEdge(Vec2 a, Vec2 b, float w, float h, std::vector<Vec2>& out) {
  if (a.y == b.y) return;
  if ((a.y <= 0 && b.y <= 0) || (a.y >= h && b.y >= h)) return;
  auto atY = [&](float y) {
    float t = (y - a.y) / (b.y - a.y);
    return Vec2{a.x + (b.x - a.x) * t, y};
  };
  Vec2 p = a, q = b;
  if (p.y < 0) p = atY(0);
  else if (p.y > h) p = atY(h);
  if (q.y < 0) q = atY(0);
  else if (q.y > h) q = atY(h);
  float ts[4] = {0, 1, 1, 1};
  int nt = 1;
  for (float xc : {0.0f, w}) {
    if ((p.x - xc) * (q.x - xc) < 0) ts[nt++] = (xc - p.x) / (q.x - p.x);
  }
  std::sort(ts, ts + nt);
  ts[nt++] = 1;
  for (int k = 0; k + 1 < nt; ++k) {
    float t0 = ts[k], t1 = ts[k + 1];
    if (t1 <= t0) continue;
    Vec2 s = Vec2::Lerp(p, q, t0), e = Vec2::Lerp(p, q, t1);
    float mx = 0.5f * (s.x + e.x);
    if (mx <= 0) s.x = e.x = 0;
    else if (mx >= w) s.x = e.x = w;
    s.x = std::clamp(s.x, 0.0f, w);
    e.x = std::clamp(e.x, 0.0f, w);
    out.push_back(s);
    out.push_back(e);
  }
}

}  // namespace

void Canvas::FillPolygon(std::span<const Vec2> points, const Paint& paint) {
  if (points.size() < 3 || opacity_ <= 0) return;
  pathPts_.clear();
  contourEnds_.clear();
  for (const Vec2& p : points) pathPts_.push_back(xf_.Apply(p));
  contourEnds_.push_back(pathPts_.size());
  FillContours(paint);
}

// Fills the closed contours in pathPts_ (pixel coordinates). Coverage is the winding number's
// magnitude clamped to 1: contours wound the same way merge, a reversed one cuts a hole.
void Canvas::FillContours(const Paint& paint) {
  const ClipBox& cb = clips_.back();
  if (cb.Empty() || pathPts_.empty()) return;
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const Vec2& p : pathPts_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  const int bx0 = std::max(cb.x0, static_cast<int>(std::floor(std::max(minX, -1e8f))));
  const int by0 = std::max(cb.y0, static_cast<int>(std::floor(std::max(minY, -1e8f))));
  const int bx1 = std::min(cb.x1, static_cast<int>(std::ceil(std::min(maxX, 1e8f))));
  const int by1 = std::min(cb.y1, static_cast<int>(std::ceil(std::min(maxY, 1e8f))));
  if (bx0 >= bx1 || by0 >= by1) return;
  const int bw = bx1 - bx0, bh = by1 - by0;
  const Vec2 origin{static_cast<float>(bx0), static_cast<float>(by0)};

  edges_.clear();
  size_t begin = 0;
  for (size_t end : contourEnds_) {
    for (size_t i = begin; i < end; ++i) {
      const size_t j = i + 1 < end ? i + 1 : begin;
      AddClippedEdge(pathPts_[i] - origin, pathPts_[j] - origin, static_cast<float>(bw), static_cast<float>(bh),
                     edges_);
    }
    begin = end;
  }
  if (edges_.empty()) return;

  const int stride = bw + 2;
  const int words = (stride + 63) / 64;
  const int band = std::clamp(16384 / stride, 1, 64);
  // Both buffers are left all-zero after every row, so they are cleared only when grown.
  if (acc_.size() < static_cast<size_t>(stride) * band) acc_.assign(static_cast<size_t>(stride) * band, 0.0f);
  if (touched_.size() < static_cast<size_t>(words) * band) touched_.assign(static_cast<size_t>(words) * band, 0);
  if (cov_.size() < static_cast<size_t>(stride) + 8) cov_.resize(stride + 8);
  raster::PaintRow pr(paint, xf_.Inverse(), opacity_);
  auto toCov = [](float sum) -> uint8_t { return static_cast<uint8_t>(std::min(std::fabs(sum), 1.0f) * 255.0f + 0.5f); };

  for (int b0 = 0; b0 < bh; b0 += band) {
    const int b1 = std::min(bh, b0 + band);
    for (size_t k = 0; k + 1 < edges_.size(); k += 2)
      Accumulate(edges_[k], edges_[k + 1], acc_.data(), touched_.data(), stride, words, b0, b1);
    for (int y = b0; y < b1; ++y) {
      float* row = acc_.data() + static_cast<size_t>(y - b0) * stride;
      uint64_t* bits = touched_.data() + static_cast<size_t>(y - b0) * words;
      uint8_t* cov = cov_.data();
      // Walk the touched cells in order; between them the coverage is constant. Long full
      // runs go out on their own, the rest is gathered into partial spans.
      int segStart = -1, segEnd = -1;
      auto flush = [&] {
        if (segStart >= 0)
          raster::CompositeRow(target_, colors_, pr, 0, by0 + y, bx0 + segStart, segEnd - segStart + 1, cov + segStart,
                               nullptr);
        segStart = -1;
      };
      auto run = [&](int a, int b, uint8_t c) {  // columns [a, b) at coverage c
        if (a >= b) return;
        if (b - a >= 16 && (c == 255 || c == 0)) {
          flush();
          if (c) raster::CompositeRow(target_, colors_, pr, 0, by0 + y, bx0 + a, b - a, nullptr, nullptr);
          return;
        }
        // Eight at a time; writing a little past b is fine, later columns overwrite it.
        const uint64_t v = uint64_t{c} * 0x0101010101010101ull;
        for (int k = a; k < b; k += 8) std::memcpy(cov + k, &v, 8);
        if (c) {
          if (segStart < 0) segStart = a;
          segEnd = b - 1;
        }
      };
      int runStart = 0;
      float sum = 0;
      uint8_t runCov = 0;
      for (int w = 0; w < words; ++w) {
        uint64_t m = bits[w];
        if (!m) continue;  // constant across: the next touched cell emits the gap
        bits[w] = 0;
        const int base = w * 64;
        if (PopCount(m) >= 12) {
          // Crowded cells (thin or near-horizontal edges): a plain prefix sum over the word.
          run(runStart, std::min(base, bw), runCov);
          const int top = std::min(base + 64, stride), e = std::min(top, bw);
          for (int i = base; i < top; ++i) {
            sum += row[i];
            row[i] = 0;
            if (i < e) cov[i] = toCov(sum);
          }
          runCov = toCov(sum);
          if (base < e) {
            if (segStart < 0) segStart = base;
            segEnd = e - 1;
          }
          runStart = top;
          continue;
        }
        while (m) {
          const int i = base + std::countr_zero(m);
          m &= m - 1;
          run(runStart, std::min(i, bw), runCov);
          sum += row[i];
          row[i] = 0;
          runCov = toCov(sum);
          if (i < bw) {
            cov[i] = runCov;
            if (runCov) {
              if (segStart < 0) segStart = i;
              segEnd = i;
            }
          }
          runStart = i + 1;
        }
      }
      run(runStart, bw, runCov);
      flush();
    }
  }
}

}  // namespace eng
