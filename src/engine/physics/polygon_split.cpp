/*
 * Turns an outline into convex counter-clockwise pieces, and point sets into convex hulls.
 * SplitConvex cleans the outline first (welding close points, dropping straight corners, fixing
 * the winding, refusing crossings), then EarClip cuts it into triangles and Merge joins them
 * again. From there on pieces are rings of indices into the cleaned points, so shared corners
 * compare exactly; only the last loop turns them back into coordinates. The order matters, because
 * the ear and convexity tests take a counter-clockwise ring for granted. The split is computed in
 * double, with tolerances scaled to the outline's size.
 */
#include "engine/physics/polygon_split.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace eng::poly {

namespace {

struct P {
  double x, y;
};

// Positive when o, a, b turn left, and equal to twice the triangle's area: (0,0), (1,0), (0,1)
// gives 1. Tolerances compared against it are therefore areas, not lengths.
double Cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Segments ab and cd share a point (touching counts).
bool SegmentsMeet(P a, P b, P c, P d, double eps) {
  double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  if (((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps)))
    return true;
  // Near-zero area puts q on the line through s and e; the box test then keeps it between the
  // ends.
  auto onSeg = [eps](P s, P e, P q, double cr) {
    return std::fabs(cr) <= eps && q.x >= std::min(s.x, e.x) - 1e-12 && q.x <= std::max(s.x, e.x) + 1e-12 &&
           q.y >= std::min(s.y, e.y) - 1e-12 && q.y <= std::max(s.y, e.y) + 1e-12;
  };
  return onSeg(a, b, c, d1) || onSeg(a, b, d, d2) || onSeg(c, d, a, d3) || onSeg(c, d, b, d4);
}

bool SelfCrossing(const std::vector<P>& p, double eps) {
  size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    P a = p[i], b = p[(i + 1) % n];
    for (size_t j = i + 1; j < n; ++j) {
      if (j == i || (j + 1) % n == i || (i + 1) % n == j) continue;  // neighbours share a vertex
      if (SegmentsMeet(a, b, p[j], p[(j + 1) % n], eps)) return true;
    }
  }
  return false;
}

// The triangle must be counter-clockwise. Points on its border count as inside, so EarClip won't
// cut along a line that passes through another corner.
bool InTriangle(P q, P a, P b, P c, double eps) {
  return Cross(a, b, q) >= -eps && Cross(b, c, q) >= -eps && Cross(c, a, q) >= -eps;
}

// Counts the corners that are not collinear (those the convex piece really needs).
int CornerCount(const std::vector<int>& ring, const std::vector<P>& p, double eps) {
  int n = static_cast<int>(ring.size()), c = 0;
  for (int i = 0; i < n; ++i) {
    P a = p[static_cast<size_t>(ring[static_cast<size_t>((i + n - 1) % n)])];
    P b = p[static_cast<size_t>(ring[static_cast<size_t>(i)])];
    P d = p[static_cast<size_t>(ring[static_cast<size_t>((i + 1) % n)])];
    if (Cross(a, b, d) > eps) ++c;
  }
  return c;
}

bool Convex(const std::vector<int>& ring, const std::vector<P>& p, double eps) {
  int n = static_cast<int>(ring.size());
  for (int i = 0; i < n; ++i) {
    P a = p[static_cast<size_t>(ring[static_cast<size_t>((i + n - 1) % n)])];
    P b = p[static_cast<size_t>(ring[static_cast<size_t>(i)])];
    P d = p[static_cast<size_t>(ring[static_cast<size_t>((i + 1) % n)])];
    if (Cross(a, b, d) < -eps) return false;
  }
  return true;
}

// p must be counter-clockwise. An ear is a left-turning corner with no other remaining corner in
// its triangle; cutting it removes one index, so n points give up to n - 2 triangles. An empty
// result means failure.
std::vector<std::vector<int>> EarClip(const std::vector<P>& p, double eps) {
  std::vector<int> idx(p.size());
  for (size_t i = 0; i < p.size(); ++i) idx[i] = static_cast<int>(i);
  std::vector<std::vector<int>> tris;
  size_t at = 0, misses = 0;
  while (idx.size() > 3) {
    size_t n = idx.size();
    size_t i0 = (at + n - 1) % n, i1 = at % n, i2 = (at + 1) % n;
    P a = p[static_cast<size_t>(idx[i0])], b = p[static_cast<size_t>(idx[i1])], c = p[static_cast<size_t>(idx[i2])];
    bool ear = Cross(a, b, c) > eps;
    for (size_t k = 0; ear && k < n; ++k) {
      if (k == i0 || k == i1 || k == i2) continue;
      if (InTriangle(p[static_cast<size_t>(idx[k])], a, b, c, eps)) ear = false;
    }
    if (ear) {
      tris.push_back({idx[i0], idx[i1], idx[i2]});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i1));
      // Step back to the previous corner, whose angle has just changed and may now make an ear.
      at = i1 == 0 ? 0 : i1 - 1;
      misses = 0;
    } else {
      at = (at + 1) % n;
      if (++misses > n) return {};  // nothing clippable: numerically degenerate
    }
  }
  P a = p[static_cast<size_t>(idx[0])], b = p[static_cast<size_t>(idx[1])], c = p[static_cast<size_t>(idx[2])];
  if (Cross(a, b, c) > eps) tris.push_back(idx);
  return tris;
}

// Merges neighbouring pieces across shared edges while the union stays convex and small.
void Merge(std::vector<std::vector<int>>& pieces, const std::vector<P>& p, int maxVertices, double eps) {
  // Pieces run counter-clockwise, so two neighbours hold their shared edge in opposite directions:
  // the piece across a to b is the owner of b to a, and an outline edge finds none.
  std::map<std::pair<int, int>, int> owner;  // directed edge -> piece
  auto addEdges = [&](int id) {
    auto& r = pieces[static_cast<size_t>(id)];
    for (size_t k = 0; k < r.size(); ++k) owner[{r[k], r[(k + 1) % r.size()]}] = id;
  };
  auto dropEdges = [&](int id) {
    auto& r = pieces[static_cast<size_t>(id)];
    for (size_t k = 0; k < r.size(); ++k) owner.erase({r[k], r[(k + 1) % r.size()]});
  };
  for (int i = 0; i < static_cast<int>(pieces.size()); ++i) addEdges(i);
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
      bool again = true;
      while (again && !pieces[static_cast<size_t>(i)].empty()) {
        again = false;
        const auto ri = pieces[static_cast<size_t>(i)];
        for (size_t k = 0; k < ri.size() && !again; ++k) {
          int a = ri[k], b = ri[(k + 1) % ri.size()];
          auto it = owner.find({b, a});
          if (it == owner.end() || it->second == i) continue;
          int j = it->second;
          const auto& rj = pieces[static_cast<size_t>(j)];
          // i walked from b round to a, then j's vertices strictly between a and b.
          std::vector<int> merged;
          // With i = {0, 1, 2} and j = {0, 2, 3}, the edge 2 to 0 is shared: i gives 0, 1, 2, then
          // j adds 3.
          for (size_t s = 0; s < ri.size(); ++s) merged.push_back(ri[(k + 1 + s) % ri.size()]);
          size_t ja = static_cast<size_t>(std::find(rj.begin(), rj.end(), a) - rj.begin());
          for (size_t s = 1; s + 1 < rj.size(); ++s) merged.push_back(rj[(ja + s) % rj.size()]);
          if (!Convex(merged, p, eps) || CornerCount(merged, p, eps) > maxVertices) continue;
          // Both edge sets must go while the old rings are intact, as dropEdges reads the edges
          // from them.
          dropEdges(i);
          dropEdges(j);
          pieces[static_cast<size_t>(i)] = std::move(merged);
          // Left empty rather than erased, because owner refers to pieces by position.
          pieces[static_cast<size_t>(j)].clear();
          addEdges(i);
          again = changed = true;
        }
      }
    }
  }
}

}  // namespace

double SignedArea2(const std::vector<Vec2>& p) {
  double a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Vec2& u = p[i];
    const Vec2& v = p[(i + 1) % n];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return a;
}

bool SplitConvex(const std::vector<Vec2>& outline, int maxVertices, std::vector<std::vector<Vec2>>& out) {
  out.clear();
  if (outline.size() < 3 || outline.size() > static_cast<size_t>(kMaxPoints) || maxVertices < 3) return false;
  std::vector<P> p;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const Vec2& v : outline) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    minX = std::min(minX, double(v.x)), maxX = std::max(maxX, double(v.x));
    minY = std::min(minY, double(v.y)), maxY = std::max(maxY, double(v.y));
  }
  double extent = std::max(maxX - minX, maxY - minY);
  if (!(extent > 0)) return false;
  // weld is a length and eps an area, both following the outline's size: an extent of 10 gives
  // 1e-5 and 1e-8.
  double weld = extent * 1e-6, eps = extent * extent * 1e-10;
  for (const Vec2& v : outline) {
    P q{v.x, v.y};
    if (!p.empty() && std::hypot(q.x - p.back().x, q.y - p.back().y) <= weld) continue;
    p.push_back(q);
  }
  while (p.size() > 1 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= weld) p.pop_back();
  // Collinear points only add pieces.
  for (bool removed = true; removed && p.size() >= 3;) {
    // Removing a corner changes its neighbours' angles, so the scan starts over until a full pass
    // removes nothing.
    removed = false;
    for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
      size_t n = p.size();
      if (std::fabs(Cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n])) <= eps) {
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        break;
      }
    }
  }
  if (p.size() < 3) return false;
  double area2 = 0;
  for (size_t i = 0; i < p.size(); ++i) area2 += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  if (std::fabs(area2) <= eps) return false;
  if (area2 < 0) std::reverse(p.begin(), p.end());
  if (SelfCrossing(p, eps)) return false;

  auto pieces = EarClip(p, eps);
  if (pieces.empty()) return false;
  Merge(pieces, p, maxVertices, eps);
  for (auto& r : pieces) {
    if (r.empty()) continue;
    std::vector<Vec2> piece;
    int n = static_cast<int>(r.size());
    for (int i = 0; i < n; ++i) {
      P a = p[static_cast<size_t>(r[static_cast<size_t>((i + n - 1) % n)])], b = p[static_cast<size_t>(r[static_cast<size_t>(i)])],
        c = p[static_cast<size_t>(r[static_cast<size_t>((i + 1) % n)])];
      // Corners straightened by merging are dropped here; Merge left them out of its count, so the
      // piece keeps to maxVertices.
      if (Cross(a, b, c) > eps) piece.push_back({static_cast<float>(b.x), static_cast<float>(b.y)});
    }
    if (piece.size() >= 3) out.push_back(std::move(piece));
  }
  return !out.empty();
}

// Monotone chain: after sorting by x then y, the first pass builds the lower side and the second
// the upper. Popping on a cross product of zero or less drops right turns and collinear points
// alike. One non-finite coordinate yields an empty hull.
std::vector<Vec2> ConvexHull(const std::vector<Vec2>& pts, float weld) {
  std::vector<Vec2> u;
  for (const Vec2& v : pts) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
    bool near = false;
    for (const Vec2& w : u)
      if ((v - w).SqrLength() < weld * weld) { near = true; break; }
    if (!near) u.push_back(v);
  }
  if (u.size() < 3) return {};
  std::sort(u.begin(), u.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
  };
  std::vector<Vec2> h(2 * u.size());
  size_t k = 0;
  for (size_t i = 0; i < u.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], u[i]) <= 0) --k;
    h[k++] = u[i];
  }
  // t keeps this pass from popping the lower side's points; the rightmost point, already last in
  // h, is the shared start.
  for (size_t i = u.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], u[i - 1]) <= 0) --k;
    h[k++] = u[i - 1];
  }
  // The upper pass ends on the starting point again, so the duplicate is cut off.
  h.resize(k > 0 ? k - 1 : 0);
  return h.size() >= 3 ? h : std::vector<Vec2>{};
}

}  // namespace eng::poly
