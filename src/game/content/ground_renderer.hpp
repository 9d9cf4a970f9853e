#pragma once
#include <vector>

#include "engine/render/renderer.hpp"

namespace game {

// Draws a level's ground or wall outline as a filled, textured surface.
class GroundRenderer : public eng::Renderer {
  SF_COMPONENT(GroundRenderer)
 public:
  enum class Style : int32_t { Wood = 0, Stone = 1, Metal = 2, Ice = 3 };  // as art::Surface
  std::vector<eng::Vec2> points;
  Style style = Style::Wood;
  void Draw(eng::RenderContext& ctx) override;
};

}  // namespace game
