#pragma once
#include <array>
#include <functional>
#include <initializer_list>

#include "engine/core/math.hpp"
#include "engine/render/raster/rgba_image.hpp"

namespace eng {

struct GradientStop {
  float pos = 0;  // 0..1 along the gradient
  Color color;
};

// What fills a shape's covered pixels. Coordinates given here are in the local space the
// shape is drawn in (the canvas transform at draw time maps them to pixels), so a gradient
// or pattern turns and scales with the shape.
struct Paint {
  enum class Kind : uint8_t { Solid, Linear, Radial, Texture, Pattern };
  static constexpr int kMaxStops = 8;
  // Local point -> straight-alpha colour. Only called for pixels the shape covers.
  using PatternFn = std::function<Color(Vec2)>;

  Kind kind = Kind::Solid;
  Color color;                 // Solid
  Vec2 p0, p1;                 // Linear: from/to; Radial: p0 = centre
  float radius = 1;            // Radial
  std::array<GradientStop, kMaxStops> stops{};
  int stopCount = 0;
  const RgbaImage* image = nullptr;  // Texture: not owned, must outlive the draw call
  Affine2 localToImage;              // Texture: local point -> texel coordinates
  bool repeat = true;                // Texture: wrap instead of clamping to the edge
  PatternFn pattern;                 // Pattern
  float feather = 1;  // soft edge width in pixels for round shapes (1 = crisp AA)

  Paint() = default;
  Paint(Color c) : color(c) {}  // NOLINT: a colour is the common paint

  static Paint Solid(Color c) { return Paint(c); }
  static Paint Linear(Vec2 from, Vec2 to, Color a, Color b) { return Linear(from, to, {{0, a}, {1, b}}); }
  static Paint Linear(Vec2 from, Vec2 to, std::initializer_list<GradientStop> s);
  static Paint Vertical(float y0, float y1, Color top, Color bottom) { return Linear({0, y0}, {0, y1}, top, bottom); }
  static Paint Horizontal(float x0, float x1, Color left, Color right) { return Linear({x0, 0}, {x1, 0}, left, right); }
  static Paint Radial(Vec2 center, float r, Color inner, Color outer) { return Radial(center, r, {{0, inner}, {1, outer}}); }
  static Paint Radial(Vec2 center, float r, std::initializer_list<GradientStop> s);
  static Paint Texture(const RgbaImage& img, const Affine2& localToImage = {}, bool repeat = true);
  static Paint Pattern(PatternFn fn);

  Paint& Feather(float px) {
    feather = px < 1 ? 1 : px;
    return *this;
  }

 private:
  void SetStops(std::initializer_list<GradientStop> s);
};

}  // namespace eng
