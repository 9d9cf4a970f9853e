/*
 * Implements the canvas's state stacks and its basic shapes. Rectangles, circles, ellipses, rings
 * and capsules are reduced to a centred rounded box or ellipse with its own frame. Those two
 * fillers rasterize the shape within the top clip box and composite it row by row, using scratch
 * buffers shared between calls. The clip stack keeps at least one entry, so drawing code may read
 * its top without checking.
 */
#include "engine/render/raster/canvas.hpp"

#include <SDL_pixels.h>

#include <algorithm>
#include <cmath>

#include "engine/render/raster/paint_row.hpp"
#include "engine/render/raster/pixel.hpp"
#include "engine/render/raster/sdf_raster.hpp"

namespace eng {

using raster::PixelBox;

Canvas::Canvas(int width, int height) : target_(width, height) {
  // The base box covers the whole target, and PopClip refuses to remove it.
  clips_.push_back({0, 0, target_.width, target_.height});
}

uint32_t Canvas::SdlPixelFormat() { return SDL_PIXELFORMAT_RGBA32; }

Color Canvas::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return {0, 0, 0, 0};
  return raster::Unpremultiply(target_.Row(y)[x]);
}

void Canvas::PushTransform(const Affine2& m) {
  xfStack_.push_back(xf_);
  xf_ = xf_ * m;
}

void Canvas::PopTransform() {
  // An unmatched pop leaves the transform as it is.
  if (xfStack_.empty()) return;
  xf_ = xfStack_.back();
  xfStack_.pop_back();
}

void Canvas::PushClip(int x, int y, int w, int h) {
  const ClipBox& top = clips_.back();
  ClipBox c{std::max(top.x0, x), std::max(top.y0, y), std::min(top.x1, x + std::max(0, w)),
            std::min(top.y1, y + std::max(0, h))};
  // Boxes that do not overlap would give inverted edges; they collapse to an empty box at the
  // parent's corner, and clips nested inside stay empty.
  if (c.Empty()) c = {top.x0, top.y0, top.x0, top.y0};
  clips_.push_back(c);
}

void Canvas::PopClip() {
  if (clips_.size() > 1) clips_.pop_back();
}

// The root of the area factor gives one average scale for uneven transforms: 2 by 8 gives 4.
// Mirroring does not matter.
float Canvas::PixelScale(const Affine2& m) const { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

void Canvas::Clear(Color c) { std::fill(target_.pixels.begin(), target_.pixels.end(), raster::Premultiply(c)); }

void Canvas::FillCanvas(const Paint& paint) {
  const ClipBox& cb = clips_.back();
  if (cb.Empty()) return;
  // The inverse transform leads from pixels back to local units, so the paint is laid out in the
  // caller's coordinates.
  raster::PaintRow pr(paint, xf_.Inverse(), opacity_);
  for (int y = cb.y0; y < cb.y1; ++y)
    raster::CompositeRow(target_, colors_, pr, 0, y, cb.x0, cb.x1 - cb.x0, nullptr, nullptr);
}

void Canvas::FillRoundBox(const Affine2& frame, Vec2 half, float radius, const Paint& paint, const Outline& outline) {
  // The negated test turns away NaN sizes along with zero and negative ones.
  if (!(half.x > 0 && half.y > 0) || opacity_ <= 0) return;
  const ClipBox& cb = clips_.back();
  if (cb.Empty()) return;
  // The paint uses the canvas transform, not the shape's frame. A gradient thus stays in the
  // caller's coordinates, although the frame is centred on the shape and may be rotated.
  raster::PaintRow pr(paint, xf_.Inverse(), opacity_);
  const uint32_t oc = raster::Premultiply(outline.color);
  raster::RasterizeSdf(raster::RoundBoxShape(half, radius), frame, PixelBox{cb.x0, cb.y0, cb.x1, cb.y1},
                       paint.feather, std::max(0.0f, outline.width), cov_, mix_,
                       [&](int y, int x, int n, const uint8_t* cov, const uint8_t* mix) {
                         raster::CompositeRow(target_, colors_, pr, oc, y, x, n, cov, mix);
                       });
}

void Canvas::FillEllipseFrame(const Affine2& frame, Vec2 radii, float ringHalfWidth, const Paint& paint,
                              const Outline& outline) {
  if (!(radii.x > 0 && radii.y > 0) || opacity_ <= 0) return;
  const ClipBox& cb = clips_.back();
  if (cb.Empty()) return;
  raster::PaintRow pr(paint, xf_.Inverse(), opacity_);
  const uint32_t oc = raster::Premultiply(outline.color);
  raster::RasterizeSdf(raster::EllipseShape(radii, ringHalfWidth), frame, PixelBox{cb.x0, cb.y0, cb.x1, cb.y1},
                       paint.feather, ringHalfWidth > 0 ? 0.0f : std::max(0.0f, outline.width), cov_, mix_,
                       [&](int y, int x, int n, const uint8_t* cov, const uint8_t* mix) {
                         raster::CompositeRow(target_, colors_, pr, oc, y, x, n, cov, mix);
                       });
}

namespace {
Affine2 Translated(const Affine2& m, Vec2 t) { return m * Affine2{1, 0, 0, 1, t.x, t.y}; }
}  // namespace

void Canvas::FillRect(Vec2 pos, Vec2 size, const Paint& paint) {
  // Negative sizes extend the other way from pos: x 5 with width -2 covers 3 to 5, so the centre
  // is 4 and the half width 1.
  Vec2 lo{std::min(pos.x, pos.x + size.x), std::min(pos.y, pos.y + size.y)};
  Vec2 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  FillRoundBox(Translated(xf_, lo + half), half, 0, paint, {});
}

void Canvas::FillRoundRect(Vec2 pos, Vec2 size, float radius, const Paint& paint, const Outline& outline) {
  Vec2 lo{std::min(pos.x, pos.x + size.x), std::min(pos.y, pos.y + size.y)};
  Vec2 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  FillRoundBox(Translated(xf_, lo + half), half, radius, paint, outline);
}

void Canvas::FillCircle(Vec2 center, float radius, const Paint& paint, const Outline& outline) {
  FillEllipseFrame(Translated(xf_, center), {radius, radius}, 0, paint, outline);
}

void Canvas::FillEllipse(Vec2 center, Vec2 radii, const Paint& paint, const Outline& outline) {
  FillEllipseFrame(Translated(xf_, center), radii, 0, paint, outline);
}

void Canvas::StrokeCircle(Vec2 center, float radius, float width, const Paint& paint) {
  // Needed because a half width of 0 would fill the whole disc instead of drawing nothing.
  if (width <= 0) return;
  FillEllipseFrame(Translated(xf_, center), {radius, radius}, width * 0.5f, paint, {});
}

void Canvas::StrokeEllipse(Vec2 center, Vec2 radii, float width, const Paint& paint) {
  if (width <= 0) return;
  FillEllipseFrame(Translated(xf_, center), radii, width * 0.5f, paint, {});
}

void Canvas::FillCapsule(Vec2 a, Vec2 b, float radius, const Paint& paint, const Outline& outline) {
  if (!(radius > 0)) return;
  Vec2 d = b - a;
  float len = d.Length();
  // A segment without length has no direction; any axis will do, as the box then becomes a circle.
  Vec2 dir = len > 1e-6f ? d / len : Vec2{1, 0};
  Vec2 mid = (a + b) * 0.5f;
  // Puts the origin at the midpoint and the x axis along the segment. From (0, 0) to (6, 8) with
  // radius 1, the centre is (3, 4) and the half extents are 6 and 1, the extra unit being the
  // round end.
  Affine2 frame = xf_ * Affine2{dir.x, dir.y, -dir.y, dir.x, mid.x, mid.y};
  FillRoundBox(frame, {len * 0.5f + radius, radius}, radius, paint, outline);
}

}  // namespace eng
