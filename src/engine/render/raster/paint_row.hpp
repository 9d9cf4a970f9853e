#pragma once
// A Paint resolved for one draw call: colours premultiplied, gradients baked into a table,
// coordinates mapped from device pixels. Internal to raster/.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/raster/paint.hpp"

namespace eng::raster {

class PaintRow {
 public:
  // deviceToLocal maps pixel coordinates to the paint's local space; opacity is 0..1.
  PaintRow(const Paint& paint, const Affine2& deviceToLocal, float opacity);

  bool IsSolid() const { return kind_ == Paint::Kind::Solid; }
  // Premultiplied solid colour with the opacity already applied.
  uint32_t SolidWithOpacity() const { return solidScaled_; }
  uint32_t Opacity8() const { return opacity8_; }
  // Every shaded pixel is opaque (solid or gradient without alpha).
  bool Opaque() const { return opaque_; }

  // Premultiplied colours (opacity not applied) for pixels x0..x0+n-1 of row y. Pixels with
  // cov[i] == 0 are skipped (left undefined); cov may be null for "all covered".
  void Shade(int y, int x0, int n, const uint8_t* cov, uint32_t* out) const;

 private:
  void ShadeGradient(int y, int x0, int n, const uint8_t* cov, uint32_t* out) const;
  void ShadeTexture(int y, int x0, int n, const uint8_t* cov, uint32_t* out) const;

  Paint::Kind kind_;
  const Paint& paint_;
  Affine2 toLocal_;
  uint32_t solid_ = 0, solidScaled_ = 0, opacity8_ = 255;
  bool opaque_ = false;
  // Linear: t = dot(p, gdir_) + goff_; Radial: t = |p - p0| * ginv_.
  Vec2 gdir_;
  float goff_ = 0, ginv_ = 1;
  Affine2 toTexel_;
  // Premultiplied R,G,B,A in 8.8 fixed point, one 16-bit lane each.
  static constexpr int kLut = 256;
  std::array<uint64_t, kLut> lut_{};
  mutable std::vector<uint32_t> rowMix_;
};

// dst = src over dst with coverage (and opacity) per pixel. cov may be null (full).
void BlendRow(uint32_t* dst, int n, const uint32_t* src, const uint8_t* cov, uint32_t opacity8);
// Same for one colour that already carries the opacity.
void BlendSolidRow(uint32_t* dst, int n, uint32_t src, const uint8_t* cov);

// Shades and blends one row span into target. mix (0 = outline colour, 255 = paint) may be
// null; outline is premultiplied without opacity.
void CompositeRow(RgbaImage& target, std::vector<uint32_t>& scratch, const PaintRow& paint, uint32_t outline,
                  int y, int x, int n, const uint8_t* cov, const uint8_t* mix);

}  // namespace eng::raster
