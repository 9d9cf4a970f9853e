#pragma once
#include <vector>

#include "engine/render/renderer.hpp"

namespace eng {

// A thick polyline; width and colour run from the first point to the last.
class LineRenderer : public Renderer {
  SF_COMPONENT(LineRenderer)
 public:
  std::vector<Vec3> positions;
  bool useWorldSpace = true;  // false: positions are local to the object
  float startWidth = 0.1f, endWidth = 0.1f;  // world units
  Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
  bool roundCaps = true;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int n);
  // Out-of-range indices are ignored (GetPosition gives the origin).
  void SetPosition(int i, Vec3 p);
  Vec3 GetPosition(int i) const;
  void SetPositions(std::vector<Vec3> p) { positions = std::move(p); }

  void Draw(RenderContext& ctx) override;
};

}  // namespace eng
