/*
 * Calls the static Type() of seven render components, ignoring the returned values.
 */
#include "engine/render/renderers.hpp"

namespace eng {

void RegisterRenderTypes() {
  Camera::Type();
  ShapeRenderer::Type();
  SpriteRenderer::Type();
  MeshRenderer::Type();
  LineRenderer::Type();
  TextMesh::Type();
  ParticleSystem::Type();
}

}  // namespace eng
