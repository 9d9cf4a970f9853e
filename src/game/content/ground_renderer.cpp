#include "game/content/ground_renderer.hpp"

#include "engine/render/raster/canvas.hpp"
#include "game/art/art.hpp"

namespace game {

const eng::ComponentType& GroundRenderer::Type() {
  static eng::ComponentType& t = eng::Describe<GroundRenderer>("GroundRenderer")
                                     .Field("points", &GroundRenderer::points, -1000, 1000)
                                     .Field("style", &GroundRenderer::style, 0, 1)
                                     .Field("sortingLayer", &GroundRenderer::sortingLayer, -1000, 1000)
                                     .Field("sortingOrder", &GroundRenderer::sortingOrder, -100000, 100000)
                                     .type();
  return t;
}

void GroundRenderer::Draw(eng::RenderContext& ctx) {
  if (points.size() < 3) return;
  ctx.canvas.PushTransform(RenderMatrix(ctx));
  if (style == Style::Stone) art::DrawStonePolygon(ctx.canvas, points, artSeed());
  else art::DrawWoodPolygon(ctx.canvas, points, artSeed());
  ctx.canvas.PopTransform();
}

}  // namespace game
