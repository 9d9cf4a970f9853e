#pragma once
#include <vector>

#include "engine/physics/collider_2d.hpp"

namespace eng {

class CircleCollider2D : public Collider2D {
  SF_COMPONENT(CircleCollider2D)
 public:
  float radius = 0.5f;  // scaled by the larger of |scale.x|, |scale.y|

 protected:
  void BuildShapes(const Affine2& toBody, float radiusScale) override;
};

class BoxCollider2D : public Collider2D {
  SF_COMPONENT(BoxCollider2D)
 public:
  Vec2 size{1, 1};
  float edgeRadius = 0;  // rounds the corners and grows the box by this much

 protected:
  void BuildShapes(const Affine2& toBody, float radiusScale) override;
};

// A simple polygon in local space, either winding, concave allowed: split into convex
// pieces. Self-crossing or degenerate outlines make no shapes (logged).
class PolygonCollider2D : public Collider2D {
  SF_COMPONENT(PolygonCollider2D)
 public:
  std::vector<Vec2> points;
  int pieceCount() const { return static_cast<int>(pieces_.size()); }

 protected:
  void BuildShapes(const Affine2& toBody, float radiusScale) override;

 private:
  std::vector<Vec2> splitFrom_;  // the outline the pieces were made from
  std::vector<std::vector<Vec2>> pieces_;
  bool splitOk_ = false;
};

// An open polyline, solid from both sides.
class EdgeCollider2D : public Collider2D {
  SF_COMPONENT(EdgeCollider2D)
 public:
  std::vector<Vec2> points;
  float edgeRadius = 0;

 protected:
  void BuildShapes(const Affine2& toBody, float radiusScale) override;
};

}  // namespace eng
