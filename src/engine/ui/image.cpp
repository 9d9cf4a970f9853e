/*
 * Draws an image widget either as registered art, when its sprite name is known, or as a rounded
 * card with optional gradient, outline, lip, shadow and gloss. DrawWidget works out colour, rect
 * and pixel scale, then takes one of several paths: art directly, art through an off-screen mask,
 * a cached card, a live card, or card parts cut by the fill. FillMask decides the cut for both art
 * and cards. The cache in card_ keeps one picture per image and is redrawn when its key changes.
 */
#include "engine/ui/image.hpp"

#include <cmath>
#include <optional>

#include "engine/render/art_registry.hpp"
#include "engine/render/raster/canvas.hpp"

namespace eng {

const ComponentType& Image::Type() {
  // color and raycastTarget name their field type because they are members of the Graphic base, so
  // their member pointers belong to Graphic and not to Image.
  static ComponentType& t = Describe<Image>("Image")
                                .Field<Color>("color", &Image::color)
                                .Field("sprite", &Image::sprite)
                                .Field("cornerRadius", &Image::cornerRadius, 0, 1e4)
                                .Field("outlineColor", &Image::outlineColor)
                                .Field("outlineWidth", &Image::outlineWidth, 0, 200)
                                .Field("gradientColor", &Image::gradientColor)
                                .Field("gradient", &Image::gradient, 0, 2)
                                .Field("shadow", &Image::shadow)
                                .Field("gloss", &Image::gloss)
                                .Field<bool>("raycastTarget", &Image::raycastTarget)
                                .Field("fillMethod", &Image::fillMethod, 0, 3)
                                .Field("fillOrigin", &Image::fillOrigin, 0, 3)
                                .Field("fillAmount", &Image::fillAmount, 0, 1)
                                .Field("fillClockwise", &Image::fillClockwise)
                                .Field("preserveAspect", &Image::preserveAspect)
                                .Field("spriteAspect", &Image::spriteAspect, 0.01, 100)
                                .type();
  return t;
}

// The lip is 8.5% of the height, held between 3 and 14: a height of 100 gives 8.5, a height of 20
// gives 3 and a height of 200 gives 14.
float Image::LipDepth(float height) { return std::clamp(height * 0.085f, 3.0f, 14.0f); }

Rect Image::DrawRect(const Rect& r) const {
  if (!preserveAspect || !(spriteAspect > 0) || r.width <= 0 || r.height <= 0) return r;
  float w = r.width, h = r.height;
  // Only the side that is too long shrinks, and the result stays centred. A 200 by 100 rect with
  // aspect 1 becomes 100 by 100, moved in by 50 on the left.
  if (w / h > spriteAspect) w = h * spriteAspect;
  else h = w / spriteAspect;
  Vec2 c = r.center();
  return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

// Returns how much of the point is covered, from 0 to 1, with p and r in the same local units.
float Image::FillMask(Vec2 p, const Rect& r, float ppu) const {
  if (!partiallyFilled()) return 1;
  const float f = Clamp01(fillAmount);
  if (f <= 0) return 0;
  // d is the signed distance to the cut, positive inside. Scaling by ppu makes the soft edge one
  // pixel wide, with 0.5 exactly on the cut.
  auto soft = [ppu](float d) { return Clamp01(d * ppu + 0.5f); };
  switch (fillMethod) {
    case FillMethod::Horizontal:
      // Origin 1 fills from the right and other values from the left. For a rect from 0 to 200 at
      // fill 0.25 the cut is at x = 50 from the left, or at x = 150 from the right.
      return soft(fillOrigin == 1 ? p.x - (r.xMax() - f * r.width) : (r.x + f * r.width) - p.x);
    case FillMethod::Vertical:
      return soft(fillOrigin == 1 ? p.y - (r.yMax() - f * r.height) : (r.y + f * r.height) - p.y);
    case FillMethod::Radial360: {
      // Start directions for origins 0 to 3 are bottom, right, top and left, since y grows upward
      // here.
      static constexpr Vec2 kOrigins[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
      Vec2 o = kOrigins[std::clamp(fillOrigin, 0, 3)];
      Vec2 d = p - r.center();
      float len = d.Length();
      // The angle has no meaning at the very centre, so the point takes whichever state covers
      // more of the circle.
      if (len < 1e-4f) return f > 0.5f ? 1.0f : 0.0f;
      float ccw = std::atan2(Vec2::Cross(o, d), Vec2::Dot(o, d));
      float s = fillClockwise ? -ccw : ccw;
      // atan2 gives -pi to pi; the wrap makes s the sweep from the origin, from 0 to a full turn.
      // Starting at the bottom and going clockwise, a point straight left of the centre has s =
      // pi/2, just on the cut at fill 0.25.
      if (s < 0) s += 2 * kPi;
      const float limit = f * 2 * kPi;
      // Distance from the point to a ray at this angle from it. Past a quarter turn the nearest
      // point of the ray is the centre, hence the cap, which gives len.
      auto rayDist = [len](float ang) { return len * std::sin(std::min(ang, kPi * 0.5f)); };
      // Both the start ray and the moving ray are edges, so the nearer one sets the softness;
      // outside the sweep the same distance counts as negative.
      if (s <= limit) return soft(std::min(rayDist(s), rayDist(limit - s)));
      return soft(-std::min(rayDist(s - limit), rayDist(2 * kPi - s)));
    }
    case FillMethod::None: break;
  }
  return 1;
}

namespace {

Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Face colour at a local point (solid or gradient), straight alpha.
Color FaceColorAt(const Image& img, Color top, Color other, Vec2 p, const Rect& r) {
  switch (img.gradient) {
    case Image::Gradient::Vertical:
      // top belongs to the yMax edge, so the mix runs from other at the bottom. FacePaint must
      // keep the same directions, or a card would change its look when its fill becomes partial.
      return Color::Lerp(other, top, r.height > 0 ? Clamp01((p.y - r.y) / r.height) : 0);
    case Image::Gradient::Horizontal:
      return Color::Lerp(top, other, r.width > 0 ? Clamp01((p.x - r.x) / r.width) : 0);
    case Image::Gradient::None: break;
  }
  return top;
}

Paint FacePaint(const Image& img, Color top, Color other, const Rect& r) {
  switch (img.gradient) {
    case Image::Gradient::Vertical: return Paint::Vertical(r.yMax(), r.y, top, other);
    case Image::Gradient::Horizontal: return Paint::Horizontal(r.x, r.xMax(), top, other);
    case Image::Gradient::None: break;
  }
  return Paint(top);
}

// The fill mask laid over a paint: partially filled widgets paint through a pattern.
Paint Masked(const Image& img, Color top, Color other, const Rect& r, Vec2 shift, float ppu) {
  // The pattern holds img by reference, so the paint must not outlive the image.
  return Paint::Pattern([&img, top, other, r, shift, ppu](Vec2 p) {
    Color c = FaceColorAt(img, top, other, p, r);
    c.a *= img.FillMask(p + shift, r, ppu);
    return c;
  });
}

}  // namespace

namespace {
// The light band over the upper half of the face, if there is room for one.
struct Gloss {
  Rect rect;
  float radius;
  bool round;  // an oval, on round and pill shapes
};

std::optional<Gloss> GlossOf(const Image& img, const Rect& r, float radius) {
  const float inset = std::max(img.outlineWidth, 2.0f) + std::min(r.width, r.height) * 0.04f;
  // A round or pill shape gets an oval highlight: the corners of a half-height band would
  // stand out past its curve.
  const float half = std::min(r.width, r.height) * 0.5f;
  // The one-unit tolerance counts nearly full radii as round. A 200 by 60 face with radius 30 gets
  // the oval, while a 200 by 100 face with radius 20 gets the band.
  const bool round = radius >= half - 1;
  Rect g{r.x + inset, r.y + r.height * 0.5f, r.width - 2 * inset, r.height * 0.5f - inset};
  if (round) {
    const float a = r.width * 0.5f - half * 0.3f - inset, b = half * 0.42f - inset * 0.5f;
    g = {r.center().x - a, r.center().y + half * 0.4f - b, 2 * a, 2 * b};
  }
  // Insets can use up a small face; then there is no gloss at all, and callers must handle the
  // empty result.
  if (!(g.width > 0 && g.height > 0)) return std::nullopt;
  float gr = std::max(0.0f, std::min(radius - inset * 0.5f, std::min(g.width, g.height) * 0.5f));
  return Gloss{g, gr, round};
}

void FillGloss(Canvas& cv, const Gloss& g, const Paint& paint) {
  if (g.round) cv.FillEllipse(g.rect.center(), g.rect.size() * 0.5f, paint);
  else cv.FillRoundRect(g.rect.min(), g.rect.size(), g.radius, paint);
}

}  // namespace

// Answers true only for whole, fully opaque art that fills the rect. Find is checked as well
// because an unregistered sprite makes DrawWidget fall back to a card, whose corners may be
// rounded.
bool Image::PaintsRectOpaque(float groupAlpha) const {
  if (sprite.empty() || preserveAspect || partiallyFilled() || groupAlpha * DrawColor().a < 1) return false;
  return ArtRegistry::Opaque(sprite) && ArtRegistry::Find(sprite);
}

void Image::DrawWidget(UiDrawContext& ctx, const WidgetFrame& frame) {
  const Color col = DrawColor();
  const float alpha = ctx.alpha * Clamp01(col.a);
  const Rect r = DrawRect(frame.rect);
  if (alpha <= 0.002f || !(r.width > 0) || !(r.height > 0)) return;
  // An empty fill still goes on when there is an outline, because a card's frame is drawn even at
  // fill 0.
  if (partiallyFilled() && fillAmount <= 0 && outlineWidth <= 0) return;
  Canvas& cv = ctx.canvas;
  const Affine2 dev = ctx.Device(frame);
  // The square root of the area scale gives pixels per local unit: a rotated 2x transform has
  // determinant 4 and so ppu 2. A widget scaled to nothing leaves here, before the inverse and the
  // division by ppu further on.
  const float ppu = std::sqrt(std::fabs(dev.a * dev.d - dev.b * dev.c));
  if (!(ppu > 0)) return;
  // Alpha is taken out of the colours because it is applied once, as the canvas opacity; the alpha
  // of gradientColor has no effect.
  const Color top = col.WithAlpha(1);
  const Color other = Color{gradientColor.r * stateTint.r, gradientColor.g * stateTint.g,
                            gradientColor.b * stateTint.b, 1};
  const bool masked = partiallyFilled();

  if (!sprite.empty()) {
    if (const ArtFn* fn = ArtRegistry::Find(sprite)) {
      ArtParams p;
      p.size = r.size();
      p.color = top;
      p.opacity = alpha;
      p.time = ctx.time;
      // The address keeps the seed steady from frame to frame while the widget lives, but it may
      // differ between runs.
      p.seed = reinterpret_cast<uintptr_t>(this) >> 4;
      // Art is drawn around its own origin, so the rect's centre is moved there.
      const Affine2 model = dev * Affine2{1, 0, 0, 1, r.center().x, r.center().y};
      if (!masked) {
        cv.SetTransform(model);
        cv.SetOpacity(alpha);
        (*fn)(cv, p);
        return;
      }
      // Partial fill of art: paint it off-screen, cut it with the mask, copy it over.
      Rect dev4 = WidgetFrame{dev, r}.Bounds();
      int x0 = static_cast<int>(std::floor(dev4.x)) - 2, y0 = static_cast<int>(std::floor(dev4.y)) - 2;
      int w = static_cast<int>(std::ceil(dev4.xMax())) + 2 - x0, h = static_cast<int>(std::ceil(dev4.yMax())) + 2 - y0;
      if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
      Canvas off(w, h);
      off.SetTransform(Affine2{1, 0, 0, 1, float(-x0), float(-y0)} * model);
      off.SetOpacity(alpha);
      (*fn)(off, p);
      // Maps buffer pixels back to the widget's local units, where FillMask works; pixels are
      // sampled at their centres.
      const Affine2 toLocal = (Affine2{1, 0, 0, 1, float(-x0), float(-y0)} * dev).Inverse();
      uint32_t* px = off.Pixels();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint32_t& v = px[static_cast<size_t>(y) * w + x];
          if (!v) continue;
          float m = FillMask(toLocal.Apply({x + 0.5f, y + 0.5f}), r, ppu);
          if (m >= 1) continue;
          uint32_t k = static_cast<uint32_t>(m * 255.0f + 0.5f);
          // Colour and alpha bytes shrink by the same weight, and adding 127 rounds to nearest.
          // With m = 0.5, k is 128 and a byte of 200 becomes 100.
          auto ch = [&](int s) { return ((((v >> s) & 0xFFu) * k + 127) / 255) << s; };
          v = ch(0) | ch(8) | ch(16) | ch(24);
        }
      // The buffer is already in canvas pixels and has the opacity in it, so transform and opacity
      // are reset to avoid applying them twice.
      cv.SetTransform({});
      cv.SetOpacity(1);
      cv.DrawImage(off.Target(), {float(x0), float(y0)}, 1);
      return;
    }
    ArtRegistry::WarnUnknownOnce(sprite, "Image");
  }

  // The cached picture is painted at opacity 1 and its key holds no alpha, so fading cards are
  // drawn live. A false result also falls through to live drawing.
  if (!masked && alpha >= 0.999f && DrawCachedCard(cv, dev, r, ppu, top, other)) return;
  cv.SetTransform(dev);
  cv.SetOpacity(alpha);
  if (!masked) {
    DrawCard(cv, dev, r, ppu, top, other);
    return;
  }
  // Partly filled: every part is cut by the fill, and the frame stays whole while it runs.
  const float radius = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
  if (shadow) {
    const float lip = LipDepth(r.height);
    Color edge = Darker(gradient == Gradient::Vertical ? other : top, 0.62f);
    Rect lipRect{r.x, r.y - lip, r.width, r.height};
    cv.FillRoundRect(lipRect.min(), lipRect.size(), radius, Masked(*this, edge, edge, lipRect, {0, lip}, ppu));
  }
  if (fillAmount > 0) cv.FillRoundRect(r.min(), r.size(), radius, Masked(*this, top, other, r, {}, ppu));
  // The outline goes over the cut face with a transparent fill, so it adds only the frame.
  if (outlineWidth > 0)
    cv.FillRoundRect(r.min(), r.size(), radius, Paint(Color{0, 0, 0, 0}), Canvas::Outline{outlineWidth, outlineColor});
  if (gloss && fillAmount > 0)
    if (auto g = GlossOf(*this, r, radius))
      FillGloss(cv, *g, Paint::Pattern([this, g = g->rect, r, ppu](Vec2 p) {
                  // White rises from 0.06 at the bottom to 0.34 at the top, the same range as the
                  // gloss in DrawCard, then is cut by the fill.
                  float t = Clamp01((p.y - g.y) / g.height);
                  return Color{1, 1, 1, (0.06f + 0.28f * t) * FillMask(p, r, ppu)};
                }));
}

// Paints from back to front: soft shadow, lip, face, gloss. It sets the transform but not the
// opacity, which is the caller's to set.
void Image::DrawCard(Canvas& cv, const Affine2& dev, const Rect& r, float ppu, Color top, Color other) const {
  cv.SetTransform(dev);
  const float radius = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
  const Canvas::Outline outline{outlineWidth, outlineColor};
  if (shadow) {
    const float lip = LipDepth(r.height);
    Paint soft(Color{0.02f, 0.0f, 0.08f, 0.28f});
    soft.Feather(lip * 1.6f * ppu);
    cv.FillRoundRect({r.x + lip * 0.2f, r.y - lip * 1.9f}, {r.width - lip * 0.4f, r.height}, radius, soft);
    // The lip continues the face's lower edge, so a vertical gradient darkens its bottom colour
    // and other faces darken top.
    Color edge = Darker(gradient == Gradient::Vertical ? other : top, 0.62f);
    cv.FillRoundRect({r.x, r.y - lip}, {r.width, r.height}, radius, Paint(edge), outline);
  }
  cv.FillRoundRect(r.min(), r.size(), radius, FacePaint(*this, top, other, r), outline);
  if (gloss)
    if (auto g = GlossOf(*this, r, radius))
      FillGloss(cv, *g, Paint::Vertical(g->rect.yMax(), g->rect.y, Color{1, 1, 1, 0.34f}, Color{1, 1, 1, 0.06f}));
}

bool Image::DrawCachedCard(Canvas& cv, const Affine2& dev, const Rect& r, float ppu, Color top, Color other) {
  // Whole-pixel moves reuse the picture; everything else that shows is in the key.
  const float ix = std::floor(dev.tx), iy = std::floor(dev.ty);
  // Only the fraction of the position stays in the transform. A move from x 12.25 to 13.25 leaves
  // 0.25 in the key and reuses the picture, while 12.5 redraws it.
  const Affine2 local{dev.a, dev.b, dev.c, dev.d, dev.tx - ix, dev.ty - iy};
  // Whatever DrawCard reads must be in this key, or a change to it would show the old picture. ppu
  // can stay out because it follows from the matrix entries.
  std::vector<float> key{local.a, local.b, local.c, local.d, local.tx, local.ty, r.x, r.y, r.width, r.height,
                         top.r, top.g, top.b, other.r, other.g, other.b, cornerRadius, outlineWidth,
                         outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a,
                         static_cast<float>(gradient), shadow ? 1.0f : 0.0f, gloss ? 1.0f : 0.0f};
  if (!card_ || card_->key != key) {
    // Room for the drop shadow below and its feather all round.
    const float lip = shadow ? LipDepth(r.height) : 0;
    // The shadow sits 1.9 lips down and feathers by 1.6, together 3.5, so 3.6 lips hold it; at
    // height 100 that is 29.75 within 30.6. Enlarging the shadow in DrawCard means enlarging this
    // too.
    const float pad = lip * 3.6f + outlineWidth + 2 / ppu;
    Rect grown{r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad};
    Rect dev4 = WidgetFrame{local, grown}.Bounds();
    int x0 = static_cast<int>(std::floor(dev4.x)), y0 = static_cast<int>(std::floor(dev4.y));
    int w = static_cast<int>(std::ceil(dev4.xMax())) - x0, h = static_cast<int>(std::ceil(dev4.yMax())) - y0;
    // Pictures above about four million pixels are not cached; the product is taken in 64 bits so
    // that it cannot overflow.
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > int64_t{2048} * 2048) return false;
    Canvas off(w, h);
    DrawCard(off, Affine2{1, 0, 0, 1, float(-x0), float(-y0)} * local, r, ppu, top, other);
    card_ = std::make_unique<Card>(Card{std::move(key), off.Target(), x0, y0});
  }
  cv.SetTransform({});
  cv.SetOpacity(1);
  // card_->x and card_->y are relative to the whole-pixel position taken out above, so it is added
  // back here.
  cv.DrawImage(card_->pixels, {ix + static_cast<float>(card_->x), iy + static_cast<float>(card_->y)}, 1);
  return true;
}

}  // namespace eng
