/*
 * Turns a paint into premultiplied pixel colours, one row span at a time, and blends them over a
 * target image. Building a PaintRow does the work its rows share: premultiplying a solid colour,
 * baking gradient stops into a table, or joining the transforms that lead from pixel to texel.
 * CompositeRow then picks a route for the span: blend a constant colour, shade straight into the
 * target, or shade into a scratch buffer, mix in the outline colour and blend. Shade leaves
 * opacity out and may leave pixels of zero coverage unwritten, so the steps after it must skip
 * those.
 */
#include "engine/render/raster/paint_row.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/render/raster/pixel.hpp"

namespace eng::raster {
namespace {

// 4x4 ordered dither, in 1/256 of a level, so gradients do not band on 8-bit channels.
constexpr uint64_t kBayer[16] = {8,   136, 40,  168, 200, 72,  232, 104,
                                 56,  184, 24,  152, 248, 120, 216, 88};
constexpr uint64_t kLanes = 0x0001000100010001ull;

// e holds R,G,B,A as 8.8 fixed point in 16-bit lanes. The same dither on all four lanes keeps
// every channel <= alpha, and no lane can carry (max 255.0 + 248/256).
inline uint32_t LutPixel(uint64_t e, uint64_t dither) {
  // Adding the dither before dropping the fraction rounds up in proportion to it: 100.5 is 25728,
  // which becomes 101 with dither 136 but stays 100 with 120. The fold below then packs the four
  // lanes into bytes, R lowest and A highest.
  uint64_t v = ((e + dither * kLanes) >> 8) & 0x00FF00FF00FF00FFull;
  v |= v >> 8;
  return static_cast<uint32_t>(v & 0xFFFF) | static_cast<uint32_t>((v >> 16) & 0xFFFF0000u);
}


}  // namespace

PaintRow::PaintRow(const Paint& paint, const Affine2& deviceToLocal, float opacity)
    : kind_(paint.kind), paint_(paint), toLocal_(deviceToLocal) {
  opacity8_ = ToByte(opacity);
  switch (kind_) {
    case Paint::Kind::Solid:
      solid_ = Premultiply(paint.color);
      solidScaled_ = Scale(solid_, opacity8_);
      // Opacity is not part of opaque_, so whoever relies on it to skip blending must test the
      // opacity as well.
      opaque_ = (solid_ >> 24) == 255;
      break;
    case Paint::Kind::Linear:
    case Paint::Kind::Radial: {
      if (kind_ == Paint::Kind::Linear) {
        Vec2 d = paint.p1 - paint.p0;
        float len2 = d.SqrLength();
        // Dividing by the squared length makes dot(p, gdir_) + goff_ run from 0 at p0 to 1 at p1.
        // From (10,0) to (30,0), gdir_ is (0.05,0) and goff_ is -0.5, so x = 20 gives 0.5. When
        // the ends coincide the direction is zero and the whole shape takes the table's first
        // entry.
        gdir_ = len2 > 1e-12f ? d / len2 : Vec2{};
        goff_ = -Vec2::Dot(paint.p0, gdir_);
      } else {
        ginv_ = paint.radius > 1e-6f ? 1.0f / paint.radius : 1e6f;
      }
      const GradientStop* st = paint.stops.data();
      const int n = std::max(1, paint.stopCount);
      opaque_ = true;
      // One translucent stop makes the whole gradient translucent, since an opaque paint may be
      // written over the target without blending.
      for (int i = 0; i < n; ++i) opaque_ = opaque_ && st[i].color.a >= 1.0f;
      // Interpolated premultiplied (no dark fringes between a colour and transparent), in
      // 8.8 fixed point.
      auto premul = [](const Color& c, float out[4]) {
        const float a = Clamp01(c.a), k = 255.0f * 256.0f;
        out[0] = Clamp01(c.r) * a * k;
        out[1] = Clamp01(c.g) * a * k;
        out[2] = Clamp01(c.b) * a * k;
        out[3] = a * k;
      };
      // Capping the colours at the truncated alpha keeps float rounding from breaking the
      // premultiplied rule that no channel exceeds alpha.
      auto pack = [](const float v[4]) {
        const uint64_t a = static_cast<uint64_t>(v[3]);
        auto ch = [a](float x) { return std::min(a, static_cast<uint64_t>(std::max(0.0f, x))); };
        return ch(v[0]) | (ch(v[1]) << 16) | (ch(v[2]) << 32) | (a << 48);
      };
      float lo[4], hi[4], v[4];
      premul(st[0].color, lo);
      const uint64_t first = pack(lo);
      premul(st[n - 1].color, hi);
      const uint64_t last = pack(hi);
      constexpr float kStep = 1.0f / (kLut - 1);
      int i = 0;
      // i moves through the table once across all three loops: entries up to the first stop,
      // entries between stops, then the rest in the last colour. With stops at 0, 0.5, 0.5 and 1,
      // the zero-width segment finds its entries already filled, so the colour jumps just after
      // 0.5.
      for (; i < kLut && static_cast<float>(i) * kStep <= st[0].pos; ++i) lut_[i] = first;
      for (int seg = 0; seg + 1 < n && i < kLut; ++seg) {
        const float p0 = st[seg].pos, p1 = st[seg + 1].pos;
        premul(st[seg].color, lo);
        premul(st[seg + 1].color, hi);
        const float inv = p1 - p0 > 1e-6f ? 1.0f / (p1 - p0) : 0.0f;
        for (; i < kLut && static_cast<float>(i) * kStep <= p1; ++i) {
          const float f = Clamp01((static_cast<float>(i) * kStep - p0) * inv);
          for (int k = 0; k < 4; ++k) v[k] = lo[k] + (hi[k] - lo[k]) * f;
          lut_[i] = pack(v);
        }
      }
      for (; i < kLut; ++i) lut_[i] = last;
      break;
    }
    case Paint::Kind::Texture:
      // One combined transform takes a device pixel through local space to texels, so shading a
      // row needs a single start point and step.
      toTexel_ = paint.localToImage * deviceToLocal;
      opaque_ = paint.image && paint.image->opaque;
      break;
    case Paint::Kind::Pattern:
      break;
  }
}

// Writes the colours of pixels x0 to x0 + n - 1 of row y. A null cov means that the whole span is
// covered.
void PaintRow::Shade(int y, int x0, int n, const uint8_t* cov, uint32_t* out) const {
  switch (kind_) {
    case Paint::Kind::Solid:
      std::fill(out, out + n, solid_);
      return;
    case Paint::Kind::Linear:
    case Paint::Kind::Radial:
      ShadeGradient(y, x0, n, cov, out);
      return;
    case Paint::Kind::Texture:
      ShadeTexture(y, x0, n, cov, out);
      return;
    case Paint::Kind::Pattern: {
      if (!paint_.pattern) {
        std::fill(out, out + n, 0u);
        return;
      }
      // Samples at the pixel centre. du is the local movement for one pixel to the right, and
      // multiplying it by i instead of adding it up keeps rounding errors from growing along the
      // row.
      Vec2 p = toLocal_.Apply({x0 + 0.5f, y + 0.5f});
      Vec2 du{toLocal_.a, toLocal_.b};
      for (int i = 0; i < n; ++i) {
        if (cov && cov[i] == 0) continue;
        const Color c = paint_.pattern(p + du * static_cast<float>(i));
        out[i] = c.a > 0 ? Premultiply(c) : 0u;
      }
      return;
    }
  }
}

void PaintRow::ShadeGradient(int y, int x0, int n, const uint8_t* cov, uint32_t* out) const {
  // The dither cell comes from the device position, not the place in the span, so neighbouring
  // spans and rows join without a seam in the pattern.
  const uint64_t* dither = &kBayer[(y & 3) * 4];
  const Vec2 p = toLocal_.Apply({x0 + 0.5f, y + 0.5f});
  const Vec2 du{toLocal_.a, toLocal_.b};
  constexpr float kMaxIdx = kLut - 1;
  if (kind_ == Paint::Kind::Linear) {
    const float t0 = Vec2::Dot(p, gdir_) + goff_;
    const float dt = Vec2::Dot(du, gdir_);
    if (dt == 0.0f) {
      // Constant along the row (vertical gradient on an unrotated canvas): four dithered
      // colours repeat across it.
      const uint64_t e = lut_[static_cast<int>(Clamp01(t0) * kMaxIdx + 0.5f)];
      uint32_t c4[4];
      // c4[k] belongs to pixel x0 + k, so the dither phase is already included and the fill below
      // indexes by i alone. With x0 = 6, c4[0] uses column 2 and c4[2], for pixel 8, uses column
      // 0.
      for (int k = 0; k < 4; ++k) c4[k] = LutPixel(e, dither[(x0 + k) & 3]);
      int i = 0;
      for (; i + 4 <= n; i += 4) std::memcpy(out + i, c4, sizeof c4);
      for (; i < n; ++i) out[i] = c4[i & 3];
      return;
    }
    // Table index in 16.16 fixed point, stepped along the row; the span's ends are clamped
    // first so the running value stays in range.
    const float a = std::clamp(t0 * kMaxIdx + 0.5f, -1e4f, 1e4f);
    const float b = std::clamp((t0 + dt * static_cast<float>(n - 1)) * kMaxIdx + 0.5f, -1e4f, 1e4f);
    // The 1e4 limit keeps 16.16 values within 32 bits: an end is at most about 6.6e8, and even the
    // unused step after the last pixel of a two-pixel span reaches only about 2.0e9.
    int32_t T = static_cast<int32_t>(a * 65536.0f);
    const int32_t dT = n > 1 ? static_cast<int32_t>((b - a) / static_cast<float>(n - 1) * 65536.0f) : 0;
    for (int i = 0; i < n; ++i, T += dT) {
      // The shift rounds down for negative values too, and the clamp gives pixels beyond either
      // end of the gradient the end colours.
      const int idx = std::clamp(T >> 16, 0, kLut - 1);
      out[i] = LutPixel(lut_[idx], dither[(x0 + i) & 3]);
    }
    return;
  }
  // Radial: gradients are cheap enough to shade whole spans, so cov is not consulted.
  (void)cov;
  const Vec2 q = p - paint_.p0;
  int i = 0;
#if defined(__SSE2__)
  {
    const __m128 lane = _mm_set_ps(3, 2, 1, 0);
    const __m128 qx = _mm_set1_ps(q.x), qy = _mm_set1_ps(q.y), ux = _mm_set1_ps(du.x), uy = _mm_set1_ps(du.y);
    const __m128 scale = _mm_set1_ps(ginv_ * kMaxIdx), maxIdx = _mm_set1_ps(kMaxIdx), half = _mm_set1_ps(0.5f);
    alignas(16) int32_t idx[4];
    for (; i + 4 <= n; i += 4) {
      const __m128 fi = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), lane);
      const __m128 fx = _mm_add_ps(qx, _mm_mul_ps(ux, fi)), fy = _mm_add_ps(qy, _mm_mul_ps(uy, fi));
      const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)));
      // Limiting to the last index before the conversion keeps far pixels inside the table and the
      // integer range. A distance is never negative, so no lower limit is needed.
      const __m128 t = _mm_min_ps(maxIdx, _mm_mul_ps(d, scale));
      _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_cvttps_epi32(_mm_add_ps(t, half)));
      for (int k = 0; k < 4; ++k) out[i + k] = LutPixel(lut_[idx[k]], dither[(x0 + i + k) & 3]);
    }
  }
#endif
  // Finishes the last pixels of the span, or all of them without SSE2, by the same formula as the
  // vector loop.
  for (; i < n; ++i) {
    const float fx = q.x + du.x * static_cast<float>(i), fy = q.y + du.y * static_cast<float>(i);
    const float t = std::min(kMaxIdx, std::sqrt(fx * fx + fy * fy) * ginv_ * kMaxIdx);
    out[i] = LutPixel(lut_[static_cast<int>(t + 0.5f)], dither[(x0 + i) & 3]);
  }
}

void PaintRow::ShadeTexture(int y, int x0, int n, const uint8_t* cov, uint32_t* out) const {
  const RgbaImage* img = paint_.image;
  // The size limit lets w << 16 and h << 16 fit a signed 32-bit integer.
  if (!img || img->Empty() || img->width > 32767 || img->height > 32767) {
    std::fill(out, out + n, 0u);
    return;
  }
  const int w = img->width, h = img->height;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const uint32_t* px = img->pixels.data();
  // Texel centres sit at +0.5.
  Vec2 t = toTexel_.Apply({x0 + 0.5f, y + 0.5f}) - Vec2{0.5f, 0.5f};
  const Vec2 du{toTexel_.a, toTexel_.b};
  // The wrapping loops correct by one period per pixel, which is enough only while a step is no
  // longer than the image.
  if (!std::isfinite(t.x) || !std::isfinite(t.y) || std::fabs(du.x) > fw || std::fabs(du.y) > fh) {
    std::fill(out, out + n, 0u);
    return;
  }
  auto sample = [&](int ix0, int iy0, int ix1, int iy1, uint32_t wu, uint32_t wv) {
    const uint32_t* r0 = px + static_cast<size_t>(iy0) * w;
    const uint32_t* r1 = px + static_cast<size_t>(iy1) * w;
    return Lerp256(Lerp256(r0[ix0], r0[ix1], wu), Lerp256(r1[ix0], r1[ix1], wu), wv);
  };
  if (paint_.repeat) {
    // 16.16 fixed point stepped along the row, kept inside one period.
    const int32_t W16 = w << 16, H16 = h << 16;
    // Brings the start into one period, also from negative coordinates. With w = 64, t.x = -0.5
    // becomes 63.5, which blends texels 63 and 0 with weight 128. The clamps below catch a product
    // that rounds up to the full period.
    float u0 = t.x - std::floor(t.x / fw) * fw, v0 = t.y - std::floor(t.y / fh) * fh;
    int32_t U = std::clamp(static_cast<int32_t>(u0 * 65536.0f), 0, W16 - 1);
    int32_t V = std::clamp(static_cast<int32_t>(v0 * 65536.0f), 0, H16 - 1);
    const int32_t dU = static_cast<int32_t>(std::lround(du.x * 65536.0f));
    const int32_t dV = static_cast<int32_t>(std::lround(du.y * 65536.0f));
    if (dV == 0) {
      // Unrotated row: one pair of source rows for the whole span.
      const int iy0 = V >> 16, iy1 = iy0 + 1 == h ? 0 : iy0 + 1;
      const uint32_t wv = (V >> 8) & 0xFF;
      const uint32_t* r0 = px + static_cast<size_t>(iy0) * w;
      const uint32_t* r1 = px + static_cast<size_t>(iy1) * w;
      const uint32_t* row = r0;
      // Filtering per pixel costs three blends, while mixing the rows first costs w blends plus
      // one per pixel; the two meet at n = w / 2. For w = 64 and n = 32 both come to 96.
      if (wv && n < w / 2) {
        // Short span: filter both rows per pixel rather than blending whole rows.
        for (int i = 0; i < n; ++i) {
          const int ix0 = U >> 16, ix1 = ix0 + 1 == w ? 0 : ix0 + 1;
          const uint32_t wu = (U >> 8) & 0xFF;
          out[i] = Lerp256(Lerp256(r0[ix0], r0[ix1], wu), Lerp256(r1[ix0], r1[ix1], wu), wv);
          U += dU;
          if (U >= W16) U -= W16;
          else if (U < 0) U += W16;
        }
        return;
      }
      if (wv) {
        // Long span: blend the two rows once, then filter horizontally only.
        rowMix_.resize(w);
        for (int x = 0; x < w; ++x) rowMix_[x] = Lerp256(r0[x], r1[x], wv);
        row = rowMix_.data();
      }
      if (dU == 65536) {
        // One texel per pixel: the horizontal weight is constant, so copy (or blend) runs
        // up to the wrap point.
        const uint32_t wu = (U >> 8) & 0xFF;
        int ix = U >> 16;
        for (int i = 0; i < n;) {
          const int run = std::min(n - i, w - ix);
          if (wu == 0) {
            std::copy(row + ix, row + ix + run, out + i);
          } else {
            // The last texel's right neighbour is texel 0, so it is blended apart from the run.
            // With w = 8, ix = 6 and n = 5, the first run blends 6 with 7 and then 7 with 0, and
            // the second starts at texel 0 for the other three pixels.
            const int straight = std::min(run, w - 1 - ix);
            for (int k = 0; k < straight; ++k) out[i + k] = Lerp256(row[ix + k], row[ix + k + 1], wu);
            if (straight < run) out[i + straight] = Lerp256(row[w - 1], row[0], wu);
          }
          i += run;
          ix = 0;
        }
        return;
      }
      for (int i = 0; i < n; ++i) {
        const int ix0 = U >> 16, ix1 = ix0 + 1 == w ? 0 : ix0 + 1;
        const uint32_t wu = (U >> 8) & 0xFF;
        out[i] = wu ? Lerp256(row[ix0], row[ix1], wu) : row[ix0];
        U += dU;
        if (U >= W16) U -= W16;
        else if (U < 0) U += W16;
      }
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (!cov || cov[i]) {
        int ix0 = U >> 16, iy0 = V >> 16;
        int ix1 = ix0 + 1 == w ? 0 : ix0 + 1, iy1 = iy0 + 1 == h ? 0 : iy0 + 1;
        out[i] = sample(ix0, iy0, ix1, iy1, (U >> 8) & 0xFF, (V >> 8) & 0xFF);
      }
      // The position advances even for skipped pixels, so that later ones still sample the right
      // texels.
      U += dU;
      if (U >= W16) U -= W16;
      else if (U < 0) U += W16;
      V += dV;
      if (V >= H16) V -= H16;
      else if (V < 0) V += H16;
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (cov && cov[i] == 0) continue;
    // Clamped to the image, so truncation is a floor.
    float u = std::clamp(t.x + du.x * static_cast<float>(i), 0.0f, fw - 1);
    float v = std::clamp(t.y + du.y * static_cast<float>(i), 0.0f, fh - 1);
    int ix0 = static_cast<int>(u), iy0 = static_cast<int>(v);
    out[i] = sample(ix0, iy0, std::min(ix0 + 1, w - 1), std::min(iy0 + 1, h - 1),
                    static_cast<uint32_t>((u - ix0) * 256.0f), static_cast<uint32_t>((v - iy0) * 256.0f));
  }
}

// Draws premultiplied src over dst, with coverage and opacity multiplied into one factor: 128 and
// 128 give about 64 of 255. Pixels of zero coverage are skipped before src is read, as Shade may
// not have written them.
void BlendRow(uint32_t* dst, int n, const uint32_t* src, const uint8_t* cov, uint32_t opacity8) {
  if (!cov && opacity8 == 255) {
    for (int i = 0; i < n; ++i) {
      uint32_t s = src[i], sa = s >> 24;
      if (sa == 255) dst[i] = s;
      else if (s) dst[i] = Over(s, dst[i]);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t c = cov ? cov[i] : 255u;
    if (c == 0) continue;
    if (opacity8 != 255) c = Mul8(c, opacity8);
    uint32_t s = c == 255 ? src[i] : Scale(src[i], c);
    uint32_t sa = s >> 24;
    if (sa == 255) {
      dst[i] = s;
    } else if (s != 0) {
      dst[i] = Over(s, dst[i]);
    }
  }
}

// src must be premultiplied with the opacity already in it. The uncovered-free path adds src to
// the dimmed destination directly, which relies on no channel of src exceeding its alpha.
void BlendSolidRow(uint32_t* dst, int n, uint32_t src, const uint8_t* cov) {
  if (src == 0) return;
  const bool opaque = (src >> 24) == 255;
  if (!cov) {
    if (opaque) {
      std::fill(dst, dst + n, src);
    } else {
      const uint32_t inv = 255 - (src >> 24);
      for (int i = 0; i < n; ++i) dst[i] = src + Scale(dst[i], inv);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t c = cov[i];
    if (c == 0) continue;
    if (c == 255 && opaque) {
      dst[i] = src;
    } else {
      dst[i] = Over(c == 255 ? src : Scale(src, c), dst[i]);
    }
  }
}

namespace {

// mix weighs the paint against the outline colour for each pixel, 255 being paint alone. Nothing
// is clipped here, so the span must lie inside the target.
void CompositeSpan(RgbaImage& target, std::vector<uint32_t>& scratch, const PaintRow& paint, uint32_t outline,
                   int y, int x, int n, const uint8_t* cov, const uint8_t* mix) {
  uint32_t* dst = target.Row(y) + x;
  if (paint.IsSolid() && !mix) {
    BlendSolidRow(dst, n, paint.SolidWithOpacity(), cov);
    return;
  }
  // Shading in place replaces what the target holds, so it needs full coverage, no outline and
  // nothing translucent.
  if (!cov && !mix && paint.Opaque() && paint.Opacity8() == 255) {
    paint.Shade(y, x, n, nullptr, dst);
    return;
  }
  // The caller's buffer only grows, so spans can share it; old values may remain at uncovered
  // pixels, which the mixing loop passes over.
  if (scratch.size() < static_cast<size_t>(n)) scratch.resize(n);
  uint32_t* colors = scratch.data();
  paint.Shade(y, x, n, cov, colors);
  if (mix) {
    for (int i = 0; i < n; ++i) {
      if (cov && cov[i] == 0) continue;
      if (mix[i] != 255) colors[i] = Mix(outline, colors[i], mix[i]);
    }
  }
  // Opacity comes after the mixing, so outline and fill fade together, and the outline colour must
  // not carry it already.
  BlendRow(dst, n, colors, cov, paint.Opacity8());
}

}  // namespace

void CompositeRow(RgbaImage& target, std::vector<uint32_t>& scratch, const PaintRow& paint, uint32_t outline,
                  int y, int x, int n, const uint8_t* cov, const uint8_t* mix) {
  // Empty or negative spans are dropped before a row pointer is formed.
  if (n > 0) CompositeSpan(target, scratch, paint, outline, y, x, n, cov, mix);
}

}  // namespace eng::raster
