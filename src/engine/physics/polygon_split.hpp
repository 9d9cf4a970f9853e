#pragma once
#include <vector>

#include "engine/core/math.hpp"

namespace eng::poly {

// Twice the signed area (counter-clockwise positive).
double SignedArea2(const std::vector<Vec2>& p);

// Splits a simple polygon (either winding, concave allowed) into convex counter-clockwise
// pieces of at most maxVertices each: ear clipping, then merging neighbours while the union
// stays convex. Returns false, with `out` empty, for fewer than 3 distinct points, no area,
// self-crossing outlines or more than kMaxPoints points.
constexpr int kMaxPoints = 1024;
bool SplitConvex(const std::vector<Vec2>& outline, int maxVertices, std::vector<std::vector<Vec2>>& out);

// Convex hull (counter-clockwise, no collinear points) after merging points closer than
// `weld`. Fewer than 3 points means the input has no area.
std::vector<Vec2> ConvexHull(const std::vector<Vec2>& pts, float weld);

}  // namespace eng::poly
