#pragma once
#include <vector>

#include "engine/render/renderer.hpp"

namespace eng {

// A vector shape in local units, centred on the object.
class ShapeRenderer : public Renderer {
  SF_COMPONENT(ShapeRenderer)
 public:
  enum class Shape { Circle = 0, Box = 1, RoundedBox = 2, Capsule = 3, Polygon = 4, Ring = 5 };
  // Vertical: fill at the top, fill2 at the bottom; Horizontal: left to right; Radial:
  // centre to edge.
  enum class Gradient { None = 0, Vertical = 1, Horizontal = 2, Radial = 3 };

  Shape shape = Shape::RoundedBox;
  Vec2 size{1, 1};            // Box, RoundedBox, Capsule (along its longer side)
  float radius = 0.5f;        // Circle; outer radius of a Ring
  float cornerRadius = 0.15f;
  std::vector<Vec2> points;   // Polygon, local, either winding
  Color fill{1, 1, 1, 1};
  Color fill2{0.75f, 0.75f, 0.8f, 1};
  Gradient gradient = Gradient::None;
  Color outline{0, 0, 0, 0.35f};
  float outlineWidth = 0;     // world units, inside the edge (centred on it for polygons)
  float ringWidth = 0.12f;    // thickness of a Ring
  bool shadow = false;        // soft drop shadow, down and right on screen

  void Draw(RenderContext& ctx) override;
  // The shape's local bounding box.
  void LocalBounds(Vec2& lo, Vec2& hi) const;
};

using ShapeType = ShapeRenderer::Shape;
using ShapeGradient = ShapeRenderer::Gradient;

}  // namespace eng
