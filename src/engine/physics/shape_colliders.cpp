#include "engine/physics/shape_colliders.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/physics/polygon_split.hpp"

namespace eng {

namespace {
// Box2D silently swaps a polygon it cannot hull for a unit box; refuse those here instead.
bool MakePolygon(const std::vector<Vec2>& pts, float radius, b2PolygonShape& out) {
  std::vector<Vec2> hull = poly::ConvexHull(pts, 0.5f * b2_linearSlop);
  if (hull.size() < 3 || hull.size() > static_cast<size_t>(b2_maxPolygonVertices)) return false;
  if (poly::SignedArea2(hull) < 1e-5) return false;
  b2Vec2 v[b2_maxPolygonVertices];
  for (size_t i = 0; i < hull.size(); ++i) v[i] = {hull[i].x, hull[i].y};
  out.Set(v, static_cast<int32>(hull.size()));
  out.m_radius = std::max(b2_polygonRadius, radius);
  return true;
}

// Every set-up of a level builds its grounds' colliders anew, and splitting an outline was
// a tenth of a set-up. The same outline always splits the same way, so each thread keeps the
// pieces of the outlines it has split, a bounded number of them.
bool SplitKept(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& pieces) {
  struct Kept {
    std::vector<Vec2> outline;
    bool ok;
    std::vector<std::vector<Vec2>> pieces;
  };
  constexpr size_t kMostKept = 4096;
  thread_local std::unordered_map<uint64_t, std::vector<Kept>> kept;
  thread_local size_t count = 0;
  uint64_t h = 1469598103934665603ull;
  for (const Vec2& v : outline) {
    uint32_t bits[2];
    std::memcpy(&bits[0], &v.x, 4);
    std::memcpy(&bits[1], &v.y, 4);
    for (uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
  }
  if (count >= kMostKept) {
    kept.clear();
    count = 0;
  }
  std::vector<Kept>& same = kept[h];
  for (const Kept& k : same)
    if (k.outline == outline) {
      pieces = k.pieces;
      return k.ok;
    }
  const bool ok = poly::SplitConvex(outline, b2_maxPolygonVertices, pieces);
  same.push_back({outline, ok, pieces});
  ++count;
  return ok;
}
}  // namespace

const ComponentType& CircleCollider2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<CircleCollider2D> d("CircleCollider2D");
    BaseFields(d).Field("radius", &CircleCollider2D::radius, 0, 1e4);
    return d.type();
  }();
  return t;
}

void CircleCollider2D::BuildShapes(const Affine2& toBody, float radiusScale) {
  b2CircleShape s;
  Vec2 c = toBody.Apply(offset);
  s.m_p = {c.x, c.y};
  s.m_radius = radius * radiusScale;
  // Scaled to nothing (a pop-in animation, say): no shape until it grows.
  if (!(s.m_radius > 0.5f * b2_linearSlop) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  AddShape(s);
}

const ComponentType& BoxCollider2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<BoxCollider2D> d("BoxCollider2D");
    BaseFields(d).Field("size", &BoxCollider2D::size, 0, 1e4).Field("edgeRadius", &BoxCollider2D::edgeRadius, 0, 1e3);
    return d.type();
  }();
  return t;
}

void BoxCollider2D::BuildShapes(const Affine2& toBody, float radiusScale) {
  float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  std::vector<Vec2> pts = {toBody.Apply(offset + Vec2{-hx, -hy}), toBody.Apply(offset + Vec2{hx, -hy}),
                           toBody.Apply(offset + Vec2{hx, hy}), toBody.Apply(offset + Vec2{-hx, hy})};
  b2PolygonShape s;
  if (MakePolygon(pts, edgeRadius * radiusScale, s)) AddShape(s);
}

const ComponentType& PolygonCollider2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<PolygonCollider2D> d("PolygonCollider2D");
    BaseFields(d).Field("points", &PolygonCollider2D::points, -1e5, 1e5);
    return d.type();
  }();
  return t;
}

void PolygonCollider2D::BuildShapes(const Affine2& toBody, float) {
  if (points != splitFrom_) {
    splitFrom_ = points;
    splitOk_ = SplitKept(points, pieces_);
    if (!splitOk_)
      log::Warn("PolygonCollider2D on '{}': {} points do not make a simple polygon; no shape", name(), points.size());
  }
  std::vector<Vec2> pts;
  for (const auto& piece : pieces_) {
    pts.clear();
    for (const Vec2& p : piece) pts.push_back(toBody.Apply(p + offset));
    b2PolygonShape s;
    if (MakePolygon(pts, 0, s)) AddShape(s);
  }
}

const ComponentType& EdgeCollider2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<EdgeCollider2D> d("EdgeCollider2D");
    BaseFields(d).Field("points", &EdgeCollider2D::points, -1e5, 1e5).Field("edgeRadius", &EdgeCollider2D::edgeRadius, 0, 1e3);
    return d.type();
  }();
  return t;
}

void EdgeCollider2D::BuildShapes(const Affine2& toBody, float radiusScale) {
  std::vector<b2Vec2> v;
  for (const Vec2& p : points) {
    Vec2 q = toBody.Apply(p + offset);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    if (!v.empty() && b2DistanceSquared(v.back(), {q.x, q.y}) <= b2_linearSlop * b2_linearSlop) continue;
    v.push_back({q.x, q.y});
  }
  if (v.size() < 2) return;
  // Box2D chains collide from one side only; a second chain running back makes the line
  // solid from both, and each side stays smooth across its joints.
  for (int pass = 0; pass < 2; ++pass) {
    size_t n = v.size();
    b2Vec2 prev = v[0] + (v[0] - v[1]);
    b2Vec2 next = v[n - 1] + (v[n - 1] - v[n - 2]);
    b2ChainShape chain;
    chain.CreateChain(v.data(), static_cast<int32>(n), prev, next);
    chain.m_radius = std::max(b2_polygonRadius, edgeRadius * radiusScale);
    AddShape(chain);
    std::reverse(v.begin(), v.end());
  }
}

}  // namespace eng
