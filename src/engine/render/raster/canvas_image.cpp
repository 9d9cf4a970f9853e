/*
 * Draws images and rendered text onto the canvas target, clipped to the last box in clips_. Text
 * is first rendered to an image near its on-screen size and then placed like any other image. When
 * the combined transform neither scales nor rotates, pixels are copied at a whole-pixel offset;
 * otherwise each device pixel is mapped back into image space and sampled bilinearly. The tint and
 * the canvas opacity are folded into one premultiplied colour beforehand, so the inner loops need
 * at most one modulate per pixel.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/raster/paint_row.hpp"
#include "engine/render/raster/pixel.hpp"
#include "engine/render/raster/sdf_raster.hpp"

namespace eng {
using raster::Lerp256;

// Expects tint already premultiplied. Clipping moves the start of the source along with the
// destination: with dx = -3 and a clip starting at 0, x0 is 0 and each source row is read from
// column 3.
void Canvas::BlitAligned(const RgbaImage& image, int dx, int dy, uint32_t tint) {
  const ClipBox& cb = clips_.back();
  const int x0 = std::max(cb.x0, dx), x1 = std::min(cb.x1, dx + image.width);
  const int y0 = std::max(cb.y0, dy), y1 = std::min(cb.y1, dy + image.height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool white = tint == 0xFFFFFFFFu;
  for (int y = y0; y < y1; ++y) {
    const uint32_t* src = image.Row(y - dy) + (x0 - dx);
    uint32_t* dst = target_.Row(y) + x0;
    for (int i = 0, n = x1 - x0; i < n; ++i) {
      uint32_t s = src[i];
      if (s == 0) continue;
      if (!white) s = raster::Modulate(s, tint);
      // Alpha is tested after the tint, because a translucent tint turns an opaque source pixel
      // into one that must be blended.
      dst[i] = (s >> 24) == 255 ? s : raster::Over(s, dst[i]);
    }
  }
}

// Writing the test as !(scale > 0) also turns away a NaN scale.
void Canvas::DrawImage(const RgbaImage& image, Vec2 pos, float scale, Color tint) {
  if (image.Empty() || !(scale > 0) || opacity_ <= 0) return;
  const ClipBox& cb = clips_.back();
  if (cb.Empty()) return;
  const Affine2 frame = xf_ * Affine2{scale, 0, 0, scale, pos.x, pos.y};  // image pixels -> device
  const uint32_t tintP = raster::Premultiply(tint.WithAlpha(Clamp01(tint.a) * opacity_));
  if (tintP == 0) return;
  constexpr float kEps = 1e-4f;
  if (std::fabs(frame.a - 1) < kEps && std::fabs(frame.d - 1) < kEps && std::fabs(frame.b) < kEps &&
      std::fabs(frame.c) < kEps) {
    // Unscaled: whole-pixel copy keeps text crisp (a sub-pixel shift is not worth a blur).
    if (!std::isfinite(frame.tx) || !std::isfinite(frame.ty) || std::fabs(frame.tx) > 1e8f || std::fabs(frame.ty) > 1e8f)
      return;
    BlitAligned(image, static_cast<int>(std::lround(frame.tx)), static_cast<int>(std::lround(frame.ty)), tintP);
    return;
  }
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  // All four corners are needed, since under rotation or a flip any of them can be the extreme
  // one.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (Vec2 c : {Vec2{0, 0}, Vec2{w, 0}, Vec2{0, h}, Vec2{w, h}}) {
    Vec2 p = frame.Apply(c);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return;
  // Limiting to 1e8 before the cast matters because converting an out-of-range float to int is
  // undefined. The extra pixel on each side leaves room for the bilinear fringe.
  const int bx0 = std::max(cb.x0, static_cast<int>(std::floor(std::max(minX - 1, -1e8f))));
  const int by0 = std::max(cb.y0, static_cast<int>(std::floor(std::max(minY - 1, -1e8f))));
  const int bx1 = std::min(cb.x1, static_cast<int>(std::ceil(std::min(maxX + 1, 1e8f))));
  const int by1 = std::min(cb.y1, static_cast<int>(std::ceil(std::min(maxY + 1, 1e8f))));
  if (bx0 >= bx1 || by0 >= by1) return;
  const Affine2 inv = frame.Inverse();
  // Image-space step for moving one device pixel to the right, so a row needs just one full
  // inverse transform, at q0.
  const Vec2 u{inv.a, inv.b};
  const int bw = bx1 - bx0;
  if (colors_.size() < static_cast<size_t>(bw)) colors_.resize(bw);
  const bool white = tintP == 0xFFFFFFFFu;
  const int iw = image.width, ih = image.height;
  // Texels outside the image read as transparent, which makes the borders fade out instead of
  // repeating the last column or row.
  auto texel = [&](int x, int y) -> uint32_t {
    return (x < 0 || y < 0 || x >= iw || y >= ih) ? 0u : image.Row(y)[x];
  };
  for (int y = by0; y < by1; ++y) {
    const Vec2 q0 = inv.Apply({bx0 + 0.5f, y + 0.5f});
    float t0, t1;
    // Any pixel whose bilinear footprint touches the image.
    if (!raster::LineBox(q0, u, {-0.5f, -0.5f}, {w + 0.5f, h + 0.5f}, t0, t1)) continue;
    // t0 and t1 count device pixels from bx0. Clamping them to -1..bw keeps the casts in range and
    // still lets a span wholly off the row come out empty.
    const int xs = std::max(0, static_cast<int>(std::ceil(std::clamp(t0, -1.0f, static_cast<float>(bw)))));
    const int xe = std::min(bw - 1, static_cast<int>(std::floor(std::clamp(t1, -1.0f, static_cast<float>(bw)))));
    if (xs > xe) continue;
    uint32_t* out = colors_.data();
    for (int i = xs; i <= xe; ++i) {
      // Texel centres lie at half coordinates, hence the shift by 0.5. A sample at x = 3.75
      // becomes 3.25, giving ix = 3 and wx = 64: three quarters of texel 3 and one quarter of
      // texel 4.
      const Vec2 q = q0 + u * static_cast<float>(i) - Vec2{0.5f, 0.5f};
      const float fx = std::floor(q.x), fy = std::floor(q.y);
      const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
      const uint32_t wx = static_cast<uint32_t>((q.x - fx) * 256.0f), wy = static_cast<uint32_t>((q.y - fy) * 256.0f);
      uint32_t s = Lerp256(Lerp256(texel(ix, iy), texel(ix + 1, iy), wx),
                           Lerp256(texel(ix, iy + 1), texel(ix + 1, iy + 1), wx), wy);
      out[i - xs] = white ? s : raster::Modulate(s, tintP);
    }
    raster::BlendRow(target_.Row(y) + bx0 + xs, xe - xs + 1, out, nullptr, 255);
  }
}

void Canvas::DrawText(Font& font, std::string_view text, Vec2 pos, float size, const Font::Style& style) {
  if (text.empty() || !(size > 0) || opacity_ <= 0) return;
  const float s = PixelScale(xf_);
  if (!(s > 0) || !std::isfinite(s)) return;
  // Rasterize at the size it lands on screen, then map back, so scaled text stays sharp.
  int px = std::clamp(static_cast<int>(std::lround(size * s)), 1, 1024);
  // A requested outline never rounds away to nothing: it gets at least one pixel.
  const int outlinePx = style.outline > 0 ? std::max(1, static_cast<int>(std::lround(style.outline * s))) : 0;
  const RgbaImage* img = font.Render(text, px, outlinePx, style.color, style.outlineColor, &px);
  if (!img || img->Empty()) return;
  // px is read after Render, which may have stored a different size in it. For size 20 drawn at px
  // = 40, k is 0.5.
  const float k = size / static_cast<float>(px);  // local units per image pixel
  Vec2 topLeft = pos - Vec2{style.anchor.x * img->width * k, style.anchor.y * img->height * k};
  const Affine2& m = xf_;
  if (std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && std::fabs(m.a - m.d) < 1e-4f &&
      std::fabs(m.a * k - 1) < 0.08f) {
    // Lands within a few percent of its rendered size: copy whole pixels and stay crisp.
    Vec2 d = m.Apply(topLeft);
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::fabs(d.x) > 1e8f || std::fabs(d.y) > 1e8f) return;
    // The image already carries the text and outline colours, so the tint is white and only
    // applies the opacity.
    const uint32_t tint = raster::Premultiply(Color{1, 1, 1, opacity_});
    BlitAligned(*img, static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)), tint);
    return;
  }
  DrawImage(*img, topLeft, k);
}

}  // namespace eng
