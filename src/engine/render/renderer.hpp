#pragma once
#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace eng {

class Canvas;
class RenderSystem;

// What a renderer draws with during one frame.
struct RenderContext {
  Canvas& canvas;
  RenderSystem& system;
  Affine2 view;               // world units -> canvas pixels
  float pixelsPerUnit = 1;    // canvas pixels per world unit
  float alpha = 0;            // physics interpolation fraction
  float time = 0;             // game seconds
  Vec2 worldMin, worldMax;    // bounds of the visible world (axis aligned)
  // False when a circle of that world radius around the point cannot touch the view.
  bool Visible(Vec2 center, float radius) const {
    return center.x + radius >= worldMin.x && center.x - radius <= worldMax.x &&
           center.y + radius >= worldMin.y && center.y - radius <= worldMax.y;
  }
};

// Base of everything drawn in the world. Drawn in order of (sortingLayer, sortingOrder,
// creation) while its object is active in the hierarchy and it is enabled; layers from
// kEffectLayer up hold effects drawn over everything else.
class Renderer : public Component {
 public:
  static constexpr int kEffectLayer = 100;

  int sortingLayer = 0;
  int sortingOrder = 0;
  Color color{1, 1, 1, 1};  // tint, multiplied into every colour drawn

  ~Renderer() override;
  // Join and leave the render system's list; types that override them call these first.
  void OnEnable() override;
  void OnDisable() override;

  // Draws with ctx.canvas's transform set to ctx.view and full opacity; the render system
  // restores both afterwards.
  virtual void Draw(RenderContext& ctx) {}

  uint64_t creationSerial() const { return serial_; }
  // Stable per renderer within a run, for art variety.
  uint64_t artSeed() const { return seed_; }
  // Local -> world, interpolated between physics steps.
  Affine2 RenderMatrix(const RenderContext& ctx) const;

 protected:
  Renderer();

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
  size_t index_ = 0;
  uint64_t serial_ = 0;
  uint64_t seed_ = 0;
};

// Component-wise product (tinting).
constexpr Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Adds the fields every renderer shares (sortingLayer, sortingOrder, color) to a derived
// renderer's table; Describe cannot take the base's member pointers directly.
//   RendererFields(Describe<MyRenderer>("MyRenderer")).Field("points", &MyRenderer::points);
template <class C>
Describe<C>& RendererFields(Describe<C>& d) {
  return d.Field("sortingLayer", static_cast<int C::*>(&Renderer::sortingLayer), -100000, 100000)
      .Field("sortingOrder", static_cast<int C::*>(&Renderer::sortingOrder), -1000000, 1000000)
      .Field("color", static_cast<Color C::*>(&Renderer::color));
}
template <class C>
Describe<C>& RendererFields(Describe<C>&& d) { return RendererFields(d); }

}  // namespace eng
