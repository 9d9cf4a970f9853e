/*
 * Paints a ground outline as a filled polygon under the object's render matrix, with its look and
 * draw order set through described fields.
 */
#include "game/content/ground_renderer.hpp"

#include "engine/render/raster/canvas.hpp"
#include "game/art/art.hpp"

namespace game {

const eng::ComponentType& GroundRenderer::Type() {
  // Draw casts style to art::Surface unchecked, so the 0 to 3 range must stay in step with that
  // enum.
  static eng::ComponentType& t = eng::Describe<GroundRenderer>("GroundRenderer")
                                     .Field("points", &GroundRenderer::points, -1000, 1000)
                                     .Field("style", &GroundRenderer::style, 0, 3)
                                     .Field("sortingLayer", &GroundRenderer::sortingLayer, -1000, 1000)
                                     .Field("sortingOrder", &GroundRenderer::sortingOrder, -100000, 100000)
                                     .type();
  return t;
}

void GroundRenderer::Draw(eng::RenderContext& ctx) {
  // Fewer than three points enclose no area; leaving before PushTransform keeps push and pop
  // paired.
  if (points.size() < 3) return;
  ctx.canvas.PushTransform(RenderMatrix(ctx));
  art::DrawGroundPolygon(ctx.canvas, points, static_cast<art::Surface>(style), artSeed());
  ctx.canvas.PopTransform();
}

}  // namespace game
