#pragma once
#include <string>

#include "engine/render/art_registry.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

// Draws a named art function of the ArtRegistry at `size` world units. An empty name draws
// a plain rounded box in the tint colour; an unknown one a magenta placeholder.
class SpriteRenderer : public Renderer {
  SF_COMPONENT(SpriteRenderer)
 public:
  std::string sprite;
  Vec2 size{1, 1};
  bool flipX = false;
  bool flipY = false;

  void Draw(RenderContext& ctx) override;
};

// A mesh-like object drawn by the art function `mesh` with a material (skin).
class MeshRenderer : public Renderer {
  SF_COMPONENT(MeshRenderer)
 public:
  std::string mesh;
  Vec2 size{1, 1};

  void SetMaterial(const Material& m) { material_ = m; }
  const Material& material() const { return material_; }
  Material& mutableMaterial() { return material_; }

  void Draw(RenderContext& ctx) override;

 private:
  Material material_;
};

namespace detail {
// Runs the art `name` (or a placeholder) centred on `model`; shared by sprites and meshes.
void DrawArt(RenderContext& ctx, const Renderer& r, const std::string& name, const Affine2& model,
             const ArtParams& params, const char* who);
}  // namespace detail

}  // namespace eng
