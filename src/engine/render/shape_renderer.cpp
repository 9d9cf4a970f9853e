/*
 * Paints a vector shape in up to two layers, an optional soft shadow and then the shape itself.
 * Draw takes the local bounds once and uses them twice, to cull against the view and to span the
 * gradient. Both layers go through one geometry helper and differ only in canvas transform, paint
 * and outline.
 */
#include "engine/render/shape_renderer.hpp"

#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

// The static is filled on the first call and shared afterwards. The limits 0 to 5 and 0 to 3 match
// the last values of Shape and Gradient, so a new enum value needs its limit raised here.
const ComponentType& ShapeRenderer::Type() {
  static ComponentType& t = []() -> ComponentType& {
    Describe<ShapeRenderer> d("ShapeRenderer");
    RendererFields(d)
        .Field("shape", &ShapeRenderer::shape, 0, 5)
        .Field("size", &ShapeRenderer::size, 0, 1e5)
        .Field("radius", &ShapeRenderer::radius, 0, 1e5)
        .Field("cornerRadius", &ShapeRenderer::cornerRadius, 0, 1e5)
        .Field("points", &ShapeRenderer::points)
        .Field("fill", &ShapeRenderer::fill)
        .Field("fill2", &ShapeRenderer::fill2)
        .Field("gradient", &ShapeRenderer::gradient, 0, 3)
        .Field("outline", &ShapeRenderer::outline)
        .Field("outlineWidth", &ShapeRenderer::outlineWidth, 0, 1e4)
        .Field("ringWidth", &ShapeRenderer::ringWidth, 0, 1e4)
        .Field("shadow", &ShapeRenderer::shadow);
    return d.type();
  }();
  return t;
}

void ShapeRenderer::LocalBounds(Vec2& lo, Vec2& hi) const {
  Vec2 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  switch (shape) {
    case Shape::Circle:
    case Shape::Ring: h = {radius, radius}; break;
    case Shape::Polygon:
      // Without points the box from size stands; with points the bounds may lie off the origin,
      // which is why Draw culls around their middle.
      if (points.empty()) break;
      lo = hi = points[0];
      for (Vec2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
      }
      return;
    default: break;
  }
  lo = -h;
  hi = h;
}

namespace {

// The geometry once, painted either as the shape or as its shadow.
void DrawGeometry(Canvas& c, const ShapeRenderer& s, const Paint& paint, const Canvas::Outline& outline,
                  const Paint* outlinePaint) {
  Vec2 half{std::fabs(s.size.x) * 0.5f, std::fabs(s.size.y) * 0.5f};
  switch (s.shape) {
    case ShapeRenderer::Shape::Circle:
      c.FillCircle({0, 0}, s.radius, paint, outline);
      break;
    case ShapeRenderer::Shape::Box:
      c.FillRoundRect(-half, half * 2, 0, paint, outline);
      break;
    case ShapeRenderer::Shape::RoundedBox:
      c.FillRoundRect(-half, half * 2, std::min(s.cornerRadius, std::min(half.x, half.y)), paint, outline);
      break;
    case ShapeRenderer::Shape::Capsule: {
      bool wide = half.x >= half.y;
      // The radius is half the shorter side and l is what remains for the spine: size 3 by 1 gives
      // r 0.5 and l 1, so the caps end at -1.5 and 1.5. A square gives l 0, a circle.
      float r = wide ? half.y : half.x;
      float l = (wide ? half.x : half.y) - r;
      Vec2 a = wide ? Vec2{-l, 0} : Vec2{0, -l}, b = wide ? Vec2{l, 0} : Vec2{0, l};
      c.FillCapsule(a, b, r, paint, outline);
      break;
    }
    case ShapeRenderer::Shape::Polygon:
      if (s.points.size() < 3) break;
      c.FillPolygon(s.points, paint);
      if (outlinePaint && outline.width > 0) c.StrokePolygon(s.points, outline.width, *outlinePaint);
      break;
    case ShapeRenderer::Shape::Ring: {
      float w = std::min(s.ringWidth, s.radius);
      // A stroke is centred on its radius, so it moves in by half its width to keep the outer
      // edge: radius 0.5 and width 0.12 stroke at 0.44, covering 0.38 to 0.5.
      if (w > 0) c.StrokeCircle({0, 0}, s.radius - w * 0.5f, w, paint);
      break;
    }
  }
}

}  // namespace

void ShapeRenderer::Draw(RenderContext& ctx) {
  Affine2 model = RenderMatrix(ctx);
  Vec2 lo, hi;
  LocalBounds(lo, hi);
  Vec2 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // Geometric mean of the two axis scales: 2 and 8 give 4, so an outline of 0.2 becomes 0.05 local
  // units.
  float scale = std::sqrt(std::fabs(model.a * model.d - model.b * model.c));
  float reach = std::sqrt(half.SqrLength()) * std::max(std::hypot(model.a, model.b), std::hypot(model.c, model.d));
  if (!ctx.Visible(model.Apply(mid), reach + 0.5f)) return;

  Canvas& c = ctx.canvas;
  Color f1 = Tint(fill, color), f2 = Tint(fill2, color);
  Paint paint(f1);
  switch (gradient) {
    case Gradient::None: break;
    case Gradient::Vertical: paint = Paint::Vertical(hi.y, lo.y, f1, f2); break;
    case Gradient::Horizontal: paint = Paint::Horizontal(lo.x, hi.x, f1, f2); break;
    case Gradient::Radial: paint = Paint::Radial(mid, std::max(half.x, half.y), f1, f2); break;
  }
  Canvas::Outline ol;
  Color oc = Tint(outline, color);
  // Outline width is in world units; drawn in local units, so undo the object's scale.
  if (outlineWidth > 0 && oc.a > 0) ol = {outlineWidth / std::max(scale, 1e-4f), oc};
  Paint outlinePaint(oc);

  if (shadow) {
    // Offset in world space so the light stays put when the object turns.
    float feather = std::max(1.0f, 0.12f * ctx.pixelsPerUnit);
    Affine2 shift{1, 0, 0, 1, 0.07f, -0.11f};
    c.SetTransform(ctx.view * shift * model);
    Paint sp(Color{0.02f, 0.02f, 0.08f, 0.3f * color.a * fill.a});
    // The softness follows the zoom: 50 pixels per unit give 6, and below about 8.3 the floor of 1
    // holds.
    sp.Feather(feather);
    DrawGeometry(c, *this, sp, {}, nullptr);
  }
  // The shadow pass left its shifted transform on the canvas, so it has to be replaced.
  c.SetTransform(ctx.view * model);
  DrawGeometry(c, *this, paint, ol, &outlinePaint);
}

}  // namespace eng
