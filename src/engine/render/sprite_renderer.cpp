/*
 * Draws sprites and meshes through one shared routine. Each Draw packs size, tint, time, opacity
 * and seed into ArtParams, and DrawArt culls, sets up the canvas and picks a plain box, a
 * placeholder or the registered art function. The JSON traits at the top let a mesh's material be
 * loaded and saved like its other fields.
 */
#include "engine/render/sprite_renderer.hpp"

#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

namespace field {
// A skin is {"name": ..., "colors": [...], "pattern": n, "gloss": x} or just its name.
template <>
struct Traits<Material> {
  static constexpr const char* kind = "material";
  // Returns an empty string on success, otherwise the error. The result is built in a local and
  // moved into v at the end, so a failed load leaves v untouched. Keys left out take Material's
  // defaults, not v's earlier values.
  static std::string Load(Material& v, const Json& j, RefResolver& r, double, double) {
    if (j.is_string()) {
      Material m;
      if (auto e = Traits<std::string>::Load(m.name, j, r, 0, 0); !e.empty()) return e;
      v = std::move(m);
      return {};
    }
    if (!j.is_object()) return "expected a material";
    Material m;
    for (auto& [key, val] : j.items()) {
      std::string e;
      if (key == "name") e = Traits<std::string>::Load(m.name, val, r, 0, 0);
      else if (key == "colors") e = Traits<std::vector<Color>>::Load(m.colors, val, r, 0, 1);
      else if (key == "pattern") e = Traits<int>::Load(m.pattern, val, r, 0, 1e6);
      else if (key == "gloss") e = Traits<float>::Load(m.gloss, val, r, 0, 100);
      else e = "unknown key";
      // Stops at the first bad entry and puts its key in front, as in "size: unknown key".
      if (!e.empty()) return key + ": " + e;
    }
    v = std::move(m);
    return {};
  }
  // Writes the object form even for a material loaded from a bare name; Load accepts both.
  static Json Dump(const Material& v, RefNamer& n) {
    return Json{{"name", v.name}, {"colors", Traits<std::vector<Color>>::Dump(v.colors, n)},
                {"pattern", v.pattern}, {"gloss", v.gloss}};
  }
  static void Copy(const Material& s, Material& d, const RefMap&) { d = s; }
};
}  // namespace field

const ComponentType& SpriteRenderer::Type() {
  static ComponentType& t = []() -> ComponentType& {
    Describe<SpriteRenderer> d("SpriteRenderer");
    RendererFields(d)
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("size", &SpriteRenderer::size, -1e5, 1e5)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
    return d.type();
  }();
  return t;
}

// The private material_ is exposed under the key "material" and handled by the traits above.
// Unlike a shape's size, this one may be negative.
const ComponentType& MeshRenderer::Type() {
  static ComponentType& t = []() -> ComponentType& {
    Describe<MeshRenderer> d("MeshRenderer");
    RendererFields(d)
        .Field("mesh", &MeshRenderer::mesh)
        .Field("size", &MeshRenderer::size, -1e5, 1e5)
        .Field("material", &MeshRenderer::material_);
    return d.type();
  }();
  return t;
}

namespace detail {

void DrawArt(RenderContext& ctx, const Renderer& r, const std::string& name, const Affine2& model,
             const ArtParams& params, const char* who) {
  // Half the diagonal times the larger axis scale: size 3 by 4 at scale 1 gives 2.5, which the
  // margin below widens to 4.25.
  float reach = 0.5f * std::sqrt(params.size.SqrLength()) *
                std::max(std::hypot(model.a, model.b), std::hypot(model.c, model.d));
  // Art may paint a little beyond its nominal size (glows, shadows).
  if (!ctx.Visible({model.tx, model.ty}, reach * 1.5f + 0.5f)) return;
  Canvas& c = ctx.canvas;
  c.SetTransform(ctx.view * model);
  // Opacity is applied here alone: both callers pass a colour with alpha 1, otherwise the fade
  // would count twice.
  c.SetOpacity(params.opacity);
  Vec2 half{std::fabs(params.size.x) * 0.5f, std::fabs(params.size.y) * 0.5f};
  if (name.empty()) {
    Color fill = params.color;
    // Sprites set no material, so the pointer is tested before the first skin colour is tinted.
    if (params.material && !params.material->colors.empty()) fill = Tint(params.material->colors[0], params.color);
    c.FillRoundRect(-half, half * 2, 0.12f * std::min(half.x, half.y) * 2, Paint(fill));
    return;
  }
  const ArtFn* fn = ArtRegistry::Find(name);
  if (!fn) {
    ArtRegistry::WarnUnknownOnce(name, who);
    // The cross is 8% of the shorter side thick: 0.08 for a 1 by 1 object.
    float w = 0.08f * std::min(half.x, half.y) * 2;
    c.FillRect(-half, half * 2, Paint(Color{1, 0, 1, 1}));
    c.StrokePolyline(std::initializer_list<Vec2>{{-half.x, -half.y}, {half.x, half.y}}, w,
                     Paint(Color{0.2f, 0, 0.2f, 1}));
    c.StrokePolyline(std::initializer_list<Vec2>{{-half.x, half.y}, {half.x, -half.y}}, w,
                     Paint(Color{0.2f, 0, 0.2f, 1}));
    return;
  }
  (*fn)(c, params);
}

}  // namespace detail

void SpriteRenderer::Draw(RenderContext& ctx) {
  Affine2 model = RenderMatrix(ctx);
  // Multiplied on the right, the mirror acts in local space before rotation and position, so the
  // sprite flips in place.
  if (flipX || flipY) model = model * Affine2{flipX ? -1.0f : 1.0f, 0, 0, flipY ? -1.0f : 1.0f, 0, 0};
  ArtParams p;
  p.size = size;
  p.color = color.WithAlpha(1);
  p.time = ctx.time;
  p.opacity = Clamp01(color.a);
  p.seed = artSeed();
  detail::DrawArt(ctx, *this, sprite, model, p, "SpriteRenderer");
}

void MeshRenderer::Draw(RenderContext& ctx) {
  ArtParams p;
  p.size = size;
  p.color = color.WithAlpha(1);
  // Borrowed from this component for the length of the call, not copied.
  p.material = &material_;
  p.time = ctx.time;
  p.opacity = Clamp01(color.a);
  p.seed = artSeed();
  detail::DrawArt(ctx, *this, mesh, RenderMatrix(ctx), p, "MeshRenderer");
}

}  // namespace eng
