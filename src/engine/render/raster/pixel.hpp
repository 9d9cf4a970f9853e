#pragma once
// Packed premultiplied RGBA8 helpers shared by the rasterizer. Internal to raster/.
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/math.hpp"

namespace eng::raster {

static_assert(std::endian::native == std::endian::little,
              "pixels are packed as R,G,B,A bytes in a little-endian uint32");

inline constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
inline constexpr uint32_t AlphaOf(uint32_t p) { return p >> 24; }

// a * b / 255, rounded, for bytes.
inline constexpr uint32_t Mul8(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// All four channels times k / 255, rounded (two channels per multiply).
inline constexpr uint32_t Scale(uint32_t c, uint32_t k) {
  uint32_t rb = (c & 0x00FF00FFu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((c >> 8) & 0x00FF00FFu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Premultiplied source-over.
inline constexpr uint32_t Over(uint32_t s, uint32_t d) { return s + Scale(d, 255 - (s >> 24)); }

// a*(255-t) + b*t, per channel.
inline constexpr uint32_t Mix(uint32_t a, uint32_t b, uint32_t t) { return Scale(a, 255 - t) + Scale(b, t); }

// Per-channel product of two premultiplied colours (tinting).
inline constexpr uint32_t Modulate(uint32_t c, uint32_t t) {
  return Pack(Mul8(c & 0xFF, t & 0xFF), Mul8((c >> 8) & 0xFF, (t >> 8) & 0xFF),
              Mul8((c >> 16) & 0xFF, (t >> 16) & 0xFF), Mul8(c >> 24, t >> 24));
}

inline uint32_t ToByte(float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); }

inline uint32_t Premultiply(const Color& c) {
#if defined(__SSE2__)
  // All four channels at once: this runs per pixel for patterns and vertex colours.
  const float a = Clamp01(c.a);
  __m128 v = _mm_set_ps(1.0f, Clamp01(c.b), Clamp01(c.g), Clamp01(c.r));
  v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(a * 255.0f)), _mm_set1_ps(0.5f));
  __m128i i = _mm_cvttps_epi32(v);
  i = _mm_packs_epi32(i, i);
  i = _mm_packus_epi16(i, i);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(i));
#else
  float a = Clamp01(c.a);
  return Pack(ToByte(c.r * a), ToByte(c.g * a), ToByte(c.b * a), ToByte(a));
#endif
}

inline Color Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 0) return {0, 0, 0, 0};
  float inv = 1.0f / static_cast<float>(a);
  return {static_cast<float>(p & 0xFF) * inv, static_cast<float>((p >> 8) & 0xFF) * inv,
          static_cast<float>((p >> 16) & 0xFF) * inv, static_cast<float>(a) / 255.0f};
}

// Straight-alpha RGBA bytes of a premultiplied pixel (for PNG export).
inline uint32_t UnpremultiplyPacked(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return Pack(un(p & 0xFF), un((p >> 8) & 0xFF), un((p >> 16) & 0xFF), a);
}

// Blends two packed pixels channel by channel: f = 0 gives a, 256 gives b.
inline uint32_t Lerp256(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t nf = 256 - f;
  uint32_t rb = (((a & 0x00FF00FFu) * nf + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  uint32_t ag = (((a >> 8) & 0x00FF00FFu) * nf + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

}  // namespace eng::raster
