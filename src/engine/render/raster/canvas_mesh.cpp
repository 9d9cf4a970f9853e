// Gouraud triangles. Edges shared by two triangles use a strict ownership rule so a mesh has
// neither seams nor double-blended pixels; only edges on the mesh's border get a soft ramp.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/raster/pixel.hpp"

namespace eng {
namespace {

// Keys compare exact bits, so vertices match by position and not by index; positions that differ
// by the smallest rounding count as different points.
uint64_t PointKey(Vec2 p) {
  // +0.0f folds -0 onto 0 so equal positions get equal keys.
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(p.x + 0.0f)) << 32) | std::bit_cast<uint32_t>(p.y + 0.0f);
}

// The smaller key goes in a, so both directions of an edge compare equal. The slot takes no part
// in the ordering.
struct EdgeKey {
  uint64_t a, b;
  uint32_t slot;  // triangle * 3 + edge
  bool operator<(const EdgeKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool Same(const EdgeKey& o) const { return a == o.a && b == o.b; }
};

struct Premul {
  float r, g, b, a;
};

}  // namespace

// Without indices, each run of three vertices is a triangle. Leftovers are dropped: 7 indices give
// 2 triangles.
void Canvas::FillTriangles(std::span<const Vertex> vertices, std::span<const uint32_t> indices) {
  const size_t triCount = indices.empty() ? vertices.size() / 3 : indices.size() / 3;
  if (triCount == 0 || opacity_ <= 0) return;
  const ClipBox& cb = clips_.back();
  if (cb.Empty()) return;
  auto vi = [&](size_t t, int k) -> size_t { return indices.empty() ? t * 3 + k : indices[t * 3 + k]; };
  // Indices are checked before anything is drawn, so one out-of-range index rejects the whole mesh
  // instead of leaving half of it on the target.
  for (size_t t = 0; t < triCount; ++t)
    for (int k = 0; k < 3; ++k)
      if (vi(t, k) >= vertices.size()) return;

  // Border edges appear in exactly one triangle.
  std::vector<EdgeKey> keys;
  keys.reserve(triCount * 3);
  for (size_t t = 0; t < triCount; ++t) {
    for (int k = 0; k < 3; ++k) {
      uint64_t p = PointKey(vertices[vi(t, (k + 1) % 3)].pos), q = PointKey(vertices[vi(t, (k + 2) % 3)].pos);
      keys.push_back({std::min(p, q), std::max(p, q), static_cast<uint32_t>(t * 3 + k)});
    }
  }
  // Sorting puts equal edges side by side. A run of one is a border edge; a run of two or more
  // stays hard for all its triangles.
  std::sort(keys.begin(), keys.end());
  std::vector<uint8_t> border(triCount * 3, 0);
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j].Same(keys[i])) ++j;
    if (j - i == 1) border[keys[i].slot] = 1;
    i = j;
  }

  const float op = opacity_;
  for (size_t t = 0; t < triCount; ++t) {
    std::array<Vec2, 3> p;
    std::array<Premul, 3> c;
    std::array<bool, 3> soft;  // edge k is opposite vertex k
    for (int k = 0; k < 3; ++k) {
      const Vertex& v = vertices[vi(t, k)];
      p[k] = xf_.Apply(v.pos);
      float a = Clamp01(v.color.a) * op;
      // Colours are premultiplied before interpolation, so a fully transparent vertex adds none of
      // its own colour to its neighbours.
      c[k] = {Clamp01(v.color.r) * a, Clamp01(v.color.g) * a, Clamp01(v.color.b) * a, a};
      soft[k] = border[t * 3 + k] != 0;
    }
    float area = Vec2::Cross(p[1] - p[0], p[2] - p[0]);
    // The negated comparison also skips a NaN area, along with triangles too thin to divide by.
    if (!(std::fabs(area) > 1e-9f) || !std::isfinite(area)) continue;
    // Brings all triangles to the same winding. Edge k lies opposite vertex k, so the soft flags
    // must be swapped together with the points and colours.
    if (area < 0) {
      std::swap(p[1], p[2]);
      std::swap(c[1], c[2]);
      std::swap(soft[1], soft[2]);
      area = -area;
    }
    // Edge function k: positive inside, zero on the edge opposite vertex k.
    struct Fn {
      float ex, ey, ox, oy, invLen;
      bool owns;  // who takes pixels exactly on a hard edge
      // Cross product of the edge with the offset from its start: distance times edge length. For
      // the edge (0,0) to (4,0) and the point (1,2) it gives 8, and invLen brings that to 2
      // pixels.
      float At(float x, float y) const { return ex * (y - oy) - ey * (x - ox); }
    } f[3];
    for (int k = 0; k < 3; ++k) {
      Vec2 a = p[(k + 1) % 3], b = p[(k + 2) % 3];
      Vec2 e = b - a;
      float len = e.Length();
      // With equal winding, two neighbours run along their shared edge in opposite directions, and
      // this test accepts one direction only: (5,0) owns its pixels, (-5,0) does not.
      f[k] = {e.x, e.y, a.x, a.y, len > 0 ? 1.0f / len : 0.0f, (-e.y > 0) || (-e.y == 0 && e.x > 0)};
    }
    // The soft ramp reaches half a pixel outside the edge, so the box has to grow or the fringe
    // would be cut off.
    const float grow = (soft[0] || soft[1] || soft[2]) ? 1.0f : 0.0f;
    float minX = std::min({p[0].x, p[1].x, p[2].x}) - grow, maxX = std::max({p[0].x, p[1].x, p[2].x}) + grow;
    float minY = std::min({p[0].y, p[1].y, p[2].y}) - grow, maxY = std::max({p[0].y, p[1].y, p[2].y}) + grow;
    const int bx0 = std::max(cb.x0, static_cast<int>(std::floor(std::max(minX, -1e8f))));
    const int by0 = std::max(cb.y0, static_cast<int>(std::floor(std::max(minY, -1e8f))));
    const int bx1 = std::min(cb.x1, static_cast<int>(std::ceil(std::min(maxX, 1e8f))));
    const int by1 = std::min(cb.y1, static_cast<int>(std::ceil(std::min(maxY, 1e8f))));
    const float invArea = 1.0f / area;
    for (int y = by0; y < by1; ++y) {
      const float py = y + 0.5f;
      uint32_t* row = target_.Row(y);
      for (int x = bx0; x < bx1; ++x) {
        const float px = x + 0.5f;
        float cov = 1.0f, w[3];
        bool in = true;
        for (int k = 0; k < 3 && in; ++k) {
          float e = f[k].At(px, py);
          w[k] = e;
          if (soft[k]) {
            // Coverage is 0.5 on the edge itself, 1 from half a pixel inside and 0 from half a
            // pixel outside. At a corner the smaller of the values counts.
            cov = std::min(cov, std::clamp(0.5f + e * f[k].invLen, 0.0f, 1.0f));
            in = cov > 0;
          } else {
            in = e > 0 || (e == 0 && f[k].owns);
          }
        }
        // The edge loop stops at the first miss and leaves the remaining w entries unset, so this
        // test must come before they are read.
        if (!in) continue;
        // Each edge value divided by the area is the weight of the opposite vertex. In the fringe
        // a weight can be negative; it is cut to 0 and the rest rescaled, so (-0.1, 0.6, 0.5)
        // becomes about (0, 0.55, 0.45) and colours are not extrapolated.
        float w0 = std::max(w[0], 0.0f) * invArea, w1 = std::max(w[1], 0.0f) * invArea,
              w2 = std::max(w[2], 0.0f) * invArea;
        float sum = w0 + w1 + w2;
        if (sum > 1e-9f) {
          float k = 1.0f / sum;
          w0 *= k, w1 *= k, w2 *= k;
        } else {
          w0 = 1, w1 = w2 = 0;
        }
        // Coverage scales alpha and colour alike, which keeps the result premultiplied as Over
        // needs it.
        float a = (c[0].a * w0 + c[1].a * w1 + c[2].a * w2) * cov;
        if (a <= 0) continue;
        uint32_t s = raster::Pack(raster::ToByte((c[0].r * w0 + c[1].r * w1 + c[2].r * w2) * cov),
                                  raster::ToByte((c[0].g * w0 + c[1].g * w1 + c[2].g * w2) * cov),
                                  raster::ToByte((c[0].b * w0 + c[1].b * w1 + c[2].b * w2) * cov), raster::ToByte(a));
        row[x] = raster::Over(s, row[x]);
      }
    }
  }
}

}  // namespace eng
