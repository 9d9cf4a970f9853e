#pragma once
// Small drawing helpers shared by the art functions (colours, seeded variety, screen
// directions, cached pictures). Internal to game/art.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/art_registry.hpp"
#include "engine/render/raster/canvas.hpp"

namespace game::art {

using eng::ArtParams;
using eng::Canvas;
using eng::Color;
using eng::Paint;
using eng::Vec2;
using eng::Clamp01;
using eng::Lerp;

// Gradients with stops along one axis.
inline Paint VGrad(float y0, float y1, std::initializer_list<eng::GradientStop> s) { return Paint::Linear({0, y0}, {0, y1}, s); }
inline Paint HGrad(float x0, float x1, std::initializer_list<eng::GradientStop> s) { return Paint::Linear({x0, 0}, {x1, 0}, s); }

// A size art can draw at: positive and finite (sizes come from level files).
inline bool Drawable(float v) { return v > 0 && v < 1e5f; }

// Colour arithmetic, alpha kept.
Color Mix(Color a, Color b, float t);
// Towards white by t.
Color Lighter(Color c, float t);
// A deeper, slightly cooler shade: what outlines and shadows use.
Color Darker(Color c, float t = 0.35f);
Color Tinted(Color c, const ArtParams& p);
Color Alpha(Color c, float a);

// Seeded variety that does not depend on anything but the seed.
uint64_t Mix64(uint64_t x);
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(Mix64(seed ^ 0x9E3779B97F4A7C15ull)) {}
  float Next();  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Device pixels per local unit of the current transform.
float PixelsPerUnit(const Canvas& c);
// Local unit vector that points along a direction given in device pixels (+y down), so
// shadows and lights stay fixed on screen whatever the object's rotation.
Vec2 ScreenDir(const Canvas& c, Vec2 pixelDir);

// Soft drop shadow of a disc: offset down-right on screen, `soft` is the blur in local units.
void SoftCircleShadow(Canvas& c, Vec2 center, float radius, float soft, float alpha);

// Closed outline of an n-point star.
void StarPoints(std::vector<Vec2>& out, Vec2 center, float outer, float inner, int points, float rotDeg = 90);
// Points along a circular arc, angles in degrees.
void ArcPoints(std::vector<Vec2>& out, Vec2 center, float radius, float fromDeg, float toDeg, int steps);

// Per-thread scratch point lists so art does not allocate every frame.
std::vector<Vec2>& Scratch(int slot);

// Bounded cache of rendered images keyed by a hash; build draws into a fresh canvas.
// Images are shared so one in use survives its eviction.
using ImagePtr = std::shared_ptr<const eng::RgbaImage>;
ImagePtr CachedImage(uint64_t key, int width, int height, const std::function<void(Canvas&)>& build);
// Draws `draw` (local units, the canvas transform set as usual) through a cached image copied
// whole-pixel when the canvas transform is upright (no rotation, y up, within ~0.3 degrees),
// which is how standing pins and fixed overlays land; `extent` is the half size the drawing
// stays within. The sub-pixel position is kept to a quarter pixel. Returns false, drawing
// nothing, when the transform is not upright or the image would be too large.
bool DrawUprightCached(Canvas& c, Vec2 extent, uint64_t key, const std::function<void(Canvas&)>& draw);

// The same for round art that turns (a rolling ball): the picture is kept per angle step
// (`steps` per turn) and half-pixel position; `radius` bounds the drawing at any angle.
// Needs a uniform scale and a picture of at most 128 pixels; returns false, drawing
// nothing, otherwise.
bool DrawTurnedCached(Canvas& c, float radius, int steps, uint64_t key, const std::function<void(Canvas&)>& draw);

// Texture size in pixels for something that lands `px` pixels wide, in a few steps so a
// slowly zooming camera does not rebuild every frame.
int TextureBucket(float px);

// A hashing helper for cache keys.
struct KeyHash {
  uint64_t h = 0xcbf29ce484222325ull;
  KeyHash& Add(uint64_t v) {
    h = Mix64(h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)));
    return *this;
  }
  KeyHash& Add(float f);
  KeyHash& Add(Color c);
};


// Glyph helpers: the half size of a square glyph, and a shape drawn twice, first dark and a
// little lower as its edge, then in its colour.
inline const Color kGlyphInk = Color(0.06f, 0.04f, 0.16f, 0.55f);
inline float GlyphHalf(const ArtParams& p) { return std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f; }
template <typename F>
void WithEdge(Canvas& c, float r, F&& shape, Color fill) {
  c.PushTransform(eng::Affine2::TRS({0, -r * 0.07f}, 0, {1, 1}));
  shape(kGlyphInk);
  c.PopTransform();
  shape(fill);
}

}  // namespace game::art
