#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/raster/font.hpp"
#include "engine/render/raster/paint.hpp"
#include "engine/render/raster/rgba_image.hpp"

namespace eng {

// Software 2D rasterizer over an RGBA8 pixel buffer (premultiplied alpha). Every primitive
// is anti-aliased and drawn through the current transform, clipped to the top clip
// rectangle and scaled by the global opacity. Pixel (x, y) spans [x, x+1) x [y, y+1).
class Canvas {
 public:
  // Drawn inside the shape's edge, so the shape keeps its size; width in local units.
  struct Outline {
    float width = 0;
    Color color{0, 0, 0, 1};
  };
  struct Vertex {
    Vec2 pos;
    Color color;
  };

  Canvas(int width, int height);

  int Width() const { return target_.width; }
  int Height() const { return target_.height; }
  const RgbaImage& Target() const { return target_; }
  // Premultiplied pixels; byte order R,G,B,A = SDL_PIXELFORMAT_RGBA32. Opaque after a Clear
  // with an opaque colour, which is what a screen upload needs.
  const uint32_t* Pixels() const { return target_.pixels.data(); }
  uint32_t* Pixels() { return target_.pixels.data(); }
  int Pitch() const { return target_.PitchBytes(); }
  static uint32_t SdlPixelFormat();
  // Straight-alpha colour of one pixel (tests, probes). Out of range gives transparent.
  Color PixelAt(int x, int y) const;

  // Transform from local coordinates to pixels.
  void SetTransform(const Affine2& m) { xf_ = m; }
  const Affine2& Transform() const { return xf_; }
  void PushTransform(const Affine2& m);  // current = current * m
  void PopTransform();
  // Clip rectangle in pixels, intersected with the current one.
  void PushClip(int x, int y, int w, int h);
  void PopClip();
  void SetOpacity(float o) { opacity_ = Clamp01(o); }
  float Opacity() const { return opacity_; }

  // Sets every pixel, ignoring clip, transform and opacity.
  void Clear(Color c);
  // Paints the whole clip rectangle.
  void FillCanvas(const Paint& paint);
  void FillRect(Vec2 pos, Vec2 size, const Paint& paint);
  void FillRoundRect(Vec2 pos, Vec2 size, float radius, const Paint& paint, const Outline& outline);
  void FillRoundRect(Vec2 pos, Vec2 size, float radius, const Paint& paint) {
    FillRoundRect(pos, size, radius, paint, Outline{0, {}});
  }
  void FillCircle(Vec2 center, float radius, const Paint& paint, const Outline& outline);
  void FillCircle(Vec2 center, float radius, const Paint& paint) { FillCircle(center, radius, paint, Outline{0, {}}); }
  void FillEllipse(Vec2 center, Vec2 radii, const Paint& paint, const Outline& outline);
  void FillEllipse(Vec2 center, Vec2 radii, const Paint& paint) { FillEllipse(center, radii, paint, Outline{0, {}}); }
  // Ring centred on the circle, `width` thick.
  void StrokeCircle(Vec2 center, float radius, float width, const Paint& paint);
  void StrokeEllipse(Vec2 center, Vec2 radii, float width, const Paint& paint);
  // Thick segment with round caps.
  void FillCapsule(Vec2 a, Vec2 b, float radius, const Paint& paint, const Outline& outline);
  void FillCapsule(Vec2 a, Vec2 b, float radius, const Paint& paint) { FillCapsule(a, b, radius, paint, Outline{0, {}}); }
  // Round joins and caps; overlaps are covered once, so translucent strokes stay even.
  void StrokePolyline(std::span<const Vec2> points, float width, const Paint& paint, bool closed = false);
  void StrokePolygon(std::span<const Vec2> points, float width, const Paint& paint) {
    StrokePolyline(points, width, paint, true);
  }
  // Simple polygon (convex or not), exact-area coverage on edges.
  void FillPolygon(std::span<const Vec2> points, const Paint& paint);
  // Triangles with per-vertex colours; with no indices every three vertices form one.
  // Edges shared by two triangles are drawn seamlessly; only the mesh's border is smoothed.
  void FillTriangles(std::span<const Vertex> vertices, std::span<const uint32_t> indices = {});
  // Image with its top-left at pos, `scale` local units per image pixel, bilinear filtered.
  void DrawImage(const RgbaImage& image, Vec2 pos, float scale = 1, Color tint = {1, 1, 1, 1});
  // One line of text; `size` is the font pixel size in local units.
  void DrawText(Font& font, std::string_view text, Vec2 pos, float size, const Font::Style& style);
  void DrawText(Font& font, std::string_view text, Vec2 pos, float size) { DrawText(font, text, pos, size, Font::Style()); }

 private:
  struct ClipBox {
    int x0, y0, x1, y1;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
  };
  void FillRoundBox(const Affine2& frame, Vec2 half, float radius, const Paint& paint, const Outline& outline);
  void FillEllipseFrame(const Affine2& frame, Vec2 radii, float ringHalfWidth, const Paint& paint,
                        const Outline& outline);
  void FillContours(const Paint& paint);
  void BlitAligned(const RgbaImage& image, int dx, int dy, uint32_t tint);
  float PixelScale(const Affine2& m) const;

  RgbaImage target_;
  Affine2 xf_;
  std::vector<Affine2> xfStack_;
  std::vector<ClipBox> clips_;
  float opacity_ = 1;
  // Scratch rows and buffers, grown on demand and reused across draw calls.
  std::vector<uint8_t> cov_, mix_;
  std::vector<uint32_t> colors_;
  std::vector<float> acc_;
  std::vector<uint64_t> touched_;
  std::vector<Vec2> pathPts_, edges_, strokePts_;
  std::vector<size_t> contourEnds_;
  std::vector<uint8_t> mask_;
  std::vector<int> maskSpan_;
};

bool SavePng(const Canvas& canvas, const std::string& path);
bool SavePng(const RgbaImage& image, const std::string& path);

}  // namespace eng
