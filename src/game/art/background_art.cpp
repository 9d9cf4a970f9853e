// Chapter backgrounds: a deep gradient with soft decoration, rendered once at screen size
// and copied whole each frame; and the light scrolling dot layer drawn over it.
#include <cmath>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {
namespace {

using eng::Affine2;

// Picks the motif in PaintBackground. It decides the star and sparkle counts, whether a moon is
// drawn, and which silhouettes or cloud rows fill the lower and middle view.
enum class Deco { Hills, Clouds, Stars, Mountains };

// Colours are 0xRRGGBB. top, mid and bottom are the sky gradient's stops at 0, 0.55 and 1 from the
// top edge down; glow colours the lights, sparkles and bokeh.
struct Chapter {
  uint32_t top, mid, bottom, glow;
  Deco deco;
};

// Indexed without a check by PaintBackground, so the index has to be wrapped first, as
// DrawBackground does.
constexpr Chapter kChapters[kBackgroundCount] = {
    {0x182765, 0x3A2C86, 0x7A3598, 0xFF9BE0, Deco::Hills},  {0x0E3A78, 0x2C3C94, 0x5B2E94, 0x7FD8FF, Deco::Clouds},
    {0x1A1F5E, 0x4B2A8E, 0x8E3494, 0xFFB36B, Deco::Stars},  {0x0D4C7F, 0x254A9C, 0x4D3AA6, 0x8AFFE0, Deco::Mountains},
    {0x2A1E6E, 0x62308F, 0xA5407F, 0xFFD36B, Deco::Hills},  {0x0F2F62, 0x1B4F8A, 0x5A3FA8, 0x9CF5FF, Deco::Clouds},
    {0x281F6A, 0x5A2A8A, 0xC2508A, 0xFFC3E0, Deco::Stars},  {0x0A1A48, 0x21205E, 0x3E1E70, 0xA88BFF, Deco::Mountains},
    {0x1C3A8C, 0x3F45B0, 0x7B45C0, 0xE8F0FF, Deco::Hills},  {0x15365C, 0x2D3F86, 0x66307E, 0xFF9FB0, Deco::Clouds},
    {0x2A1A5E, 0x6C2D7E, 0xD0655E, 0xFFD36B, Deco::Stars},  {0x0E2E5C, 0x1F4F8E, 0x4A5AB8, 0xB0F0FF, Deco::Mountains},
};

Color Hex(uint32_t h, const ArtParams& p) { return Tinted(Color::Hex(h), p); }

// Samples a ridge line at 41 points from -1.05 W to 1.05 W and fills everything below it. It
// clears pts first, so calls can share one scratch list. baseY and amp are local heights; freq is
// in radians per local unit.
void Silhouette(Canvas& c, std::vector<Vec2>& pts, float W, float H, float k, float baseY, float amp, float freq,
                float phase, bool peaks, Color col) {
  pts.clear();
  const int n = 40;
  for (int i = 0; i <= n; ++i) {
    float x = -W * 1.05f + 2.1f * W * static_cast<float>(i) / n;
    float t = x * freq + phase;
    // With peaks, 1 - |sin| comes to a sharp point wherever sin(t) is 0, and the slower second
    // sine scales each summit between 0.2 and 1.0 of amp. Without peaks, the two sines have
    // weights that sum to 1, so the hill stays within amp of baseY.
    float y = peaks ? baseY + amp * (1.0f - std::fabs(std::sin(t))) * (0.6f + 0.4f * std::sin(t * 0.37f + 1))
                    : baseY + amp * (0.6f * std::sin(t) + 0.4f * std::sin(t * 2.3f + 1));
    pts.push_back({x, y});
  }
  // A faint rim of light along the ridge before the body closes the outline.
  c.StrokePolyline(pts, 0.07f * k, Color(1, 1, 1, 0.07f));
  // The two closing corners lie 5% outside the view, so the straight sides and bottom of the shape
  // never show.
  pts.push_back({W * 1.05f, -H * 1.05f});
  pts.push_back({-W * 1.05f, -H * 1.05f});
  c.FillPolygon(pts, col);
}

// Tips at distance r alternate with inner corners at (0.2 r, 0.2 r), which pinches the outline
// into a four-pointed star.
void Sparkle(Canvas& c, Vec2 at, float r, Color col) {
  const Vec2 pts[8] = {at + Vec2{0, r},         at + Vec2{r * 0.2f, r * 0.2f}, at + Vec2{r, 0},
                       at + Vec2{r * 0.2f, -r * 0.2f}, at + Vec2{0, -r},    at + Vec2{-r * 0.2f, -r * 0.2f},
                       at + Vec2{-r, 0},        at + Vec2{-r * 0.2f, r * 0.2f}};
  c.FillPolygon(pts, col);
}

// Draws the chapter in local units centred on the view, w x h.
void PaintBackground(Canvas& c, const ArtParams& p, int chapter, float w, float h) {
  const Chapter& ch = kChapters[chapter];
  const float W = w * 0.5f, H = h * 0.5f;
  // A view 11.25 units wide gives k = 1 and one of 22.5 gives 2. Sizes are multiplied by k and
  // ridge frequencies divided by it, so a wider view shows the same number of hills, only larger.
  const float k = std::max(0.2f, W / 5.625f);  // decoration scale for wider views
  const Color top = Hex(ch.top, p), mid = Hex(ch.mid, p), bottom = Hex(ch.bottom, p), glow = Hex(ch.glow, p);
  c.FillRect({-W, -H}, {w, h}, VGrad(H, -H, {{0, top}, {0.55f, mid}, {1, bottom}}));
  // The seed depends on the chapter alone, so a rebuilt picture has the same layout. Everything
  // below draws from this one sequence: adding or removing a Range call moves all the decoration
  // after it.
  Rng r(static_cast<uint64_t>(chapter) * 977 + 13);
  // A wide soft light and a second one lower down.
  const Vec2 g1{W * r.Range(-0.5f, 0.5f), H * 0.45f}, g2{W * r.Range(-0.6f, 0.6f), -H * 0.25f};
  c.FillCircle(g1, 6.5f * k, Paint::Radial(g1, 6.5f * k, Alpha(glow, 0.2f), Alpha(glow, 0)));
  c.FillCircle(g2, 5.0f * k, Paint::Radial(g2, 5.0f * k, Alpha(Lighter(bottom, 0.3f), 0.16f), Alpha(bottom, 0)));
  auto& pts = Scratch(0);
  // Stars: faint everywhere, more of them on star chapters.
  const int stars = ch.deco == Deco::Stars ? 70 : 32;
  for (int i = 0; i < stars; ++i) {
    // Stars reach only a little below the middle, since the silhouettes cover the bottom.
    Vec2 s{W * r.Range(-1, 1), H * r.Range(-0.2f, 1)};
    c.FillCircle(s, r.Range(0.018f, 0.045f) * k, Color(1, 1, 1, r.Range(0.15f, 0.55f)));
  }
  for (int i = 0; i < (ch.deco == Deco::Stars ? 7 : 3); ++i)
    Sparkle(c, {W * r.Range(-0.9f, 0.9f), H * r.Range(0.1f, 0.95f)}, r.Range(0.08f, 0.16f) * k, Alpha(Lighter(glow, 0.6f), 0.55f));
  if (ch.deco == Deco::Stars) {
    const Vec2 moon{W * 0.55f * (chapter % 4 == 2 ? 1.0f : -1.0f), H * 0.72f};
    c.FillCircle(moon, 1.6f * k, Paint::Radial(moon, 1.6f * k, Alpha(Lighter(glow, 0.5f), 0.25f), Alpha(glow, 0)));
    c.FillCircle(moon, 0.62f * k, Alpha(Lighter(glow, 0.75f), 0.85f));
    // Bites a crescent out of the moon with a disc of sky colour. The offset is about 0.31 k, so
    // the disc reaches 0.85 k towards the upper right, past the moon's 0.62 k edge, and leaves the
    // lower left lit. At this height the gradient is about a quarter of the way from top to mid,
    // which is why a 0.3 mix blends in.
    c.FillCircle(moon + Vec2{0.26f, 0.16f} * k, 0.54f * k, Mix(top, mid, 0.3f));
  }
  // Bokeh: soft discs of light with a faint rim.
  for (int i = 0; i < 14; ++i) {
    Vec2 b{W * r.Range(-1.05f, 1.05f), H * r.Range(-0.5f, 1.0f)};
    float rad = r.Range(0.25f, 1.1f) * k;
    Color col = Mix(glow, Color(1, 1, 1), r.Range(0, 0.5f));
    float a = r.Range(0.035f, 0.085f);
    // The feather is given in device pixels, so a quarter of the radius is converted from local
    // units; the floor of 2 keeps small discs soft.
    const float px = std::max(2.0f, rad * 0.25f * PixelsPerUnit(c));
    c.FillCircle(b, rad, Paint::Radial(b, rad, {{0, Alpha(col, a * 0.55f)}, {0.8f, Alpha(col, a * 0.8f)}, {1, Alpha(col, a)}}).Feather(px));
  }
  // Far silhouettes at the bottom (most of the time behind the level's ground).
  const Color far = Alpha(Mix(bottom, top, 0.45f), 0.7f), nearC = Alpha(Mix(bottom, Color::Hex(0x140A34), 0.45f), 0.75f);
  // Shifts the ridges by 1.3 radians per chapter, so chapters with the same motif get different
  // skylines.
  const float ph = static_cast<float>(chapter) * 1.3f;
  switch (ch.deco) {
    case Deco::Hills:
      // The far ridge goes first and higher; the near one overlaps it from below.
      Silhouette(c, pts, W, H, k, -H * 0.42f, 0.5f * k, 0.55f / k, ph, false, far);
      Silhouette(c, pts, W, H, k, -H * 0.62f, 0.4f * k, 0.8f / k, ph + 2, false, nearC);
      break;
    case Deco::Mountains:
      Silhouette(c, pts, W, H, k, -H * 0.5f, 2.4f * k, 0.45f / k, ph, true, far);
      Silhouette(c, pts, W, H, k, -H * 0.68f, 1.3f * k, 0.7f / k, ph + 1, true, nearC);
      break;
    case Deco::Clouds:
      // Rows sit at 0.55, 0.10 and -0.35 of H. Each is six discs 0.55 k apart with radii from 0.25
      // k to 0.65 k, so neighbours overlap and their 5% white adds up to a denser middle.
      for (int row = 0; row < 3; ++row) {
        const float y = H * (0.55f - 0.45f * static_cast<float>(row));
        const float x0 = W * r.Range(-1.2f, 0.2f);
        for (int i = 0; i < 6; ++i) {
          Vec2 q{x0 + static_cast<float>(i) * 0.55f * k, y + std::sin(static_cast<float>(i) * 1.9f) * 0.18f * k};
          c.FillCircle(q, (0.45f + 0.2f * std::sin(static_cast<float>(i) * 2.7f + 1)) * k,
                       Paint(Color(1, 1, 1, 0.05f)).Feather(4));
        }
      }
      Silhouette(c, pts, W, H, k, -H * 0.58f, 0.35f * k, 0.6f / k, ph, false, nearC);
      break;
    case Deco::Stars:
      Silhouette(c, pts, W, H, k, -H * 0.6f, 0.3f * k, 0.7f / k, ph, false, nearC);
      break;
  }
  // Vignette keeps the eye on the middle.
  c.FillRect({-W, -H}, {w, h}, Paint::Radial({0, H * 0.1f}, std::hypot(W, H) * 1.05f,
                                             {{0, Color(0, 0, 0.1f, 0)}, {0.6f, Color(0, 0, 0.1f, 0)}, {1, Color(0.02f, 0, 0.12f, 0.35f)}}));
}

}  // namespace

void DrawBackground(Canvas& c, const ArtParams& p, int chapter) {
  // Wraps any integer into the table, negatives too: with 12 chapters, -1 % 12 is -1, and adding
  // 12 before the second modulo gives 11.
  chapter = ((chapter % kBackgroundCount) + kBackgroundCount) % kBackgroundCount;
  const float w = std::fabs(p.size.x), h = std::fabs(p.size.y);
  // Written as a negated test so that NaN is refused as well; it also keeps the divisions by w and
  // h below valid.
  if (!(Drawable(w) && Drawable(h))) return;
  const Affine2 m = c.Transform();
  // Positive a and negative d mean local +y points up on a canvas whose rows run down.
  const bool upright = std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && m.d < 0;
  const int pw = static_cast<int>(std::lround(m.a * w)), ph = static_cast<int>(std::lround(-m.d * h));
  // A rotated, mirrored, empty or very large target cannot use the pixel copy, so the chapter is
  // painted straight onto the canvas, at full cost on each call.
  if (!upright || pw < 1 || ph < 1 || pw > 4096 || ph > 4096) {
    PaintBackground(c, p, chapter, w, h);
    return;
  }
  KeyHash key;
  // The aspect ratio stands in for the size: decoration scales with the width, so views of equal
  // shape and pixel size look alike.
  key.Add(uint64_t{0xBAC6}).Add(static_cast<uint64_t>(chapter)).Add(p.color).Add(w / h);
  ImagePtr img = CachedImage(key.h, pw, ph, [&](Canvas& t) {
    // Scales by pw / w instead of m.a, so the local rectangle meets the rounded pixel size exactly
    // and no edge row or column is left partly covered.
    t.SetTransform(Affine2{static_cast<float>(pw) / w, 0, 0, -static_cast<float>(ph) / h, pw * 0.5f, ph * 0.5f});
    PaintBackground(t, p, chapter, w, h);
  });
  // Filled as a rectangle textured one texel per pixel: the rasterizer's straight copy.
  const Vec2 topLeft = m.Apply({-w * 0.5f, h * 0.5f});
  // A fractional corner would make texels straddle pixels and blur the copy.
  const Vec2 snap{std::round(topLeft.x), std::round(topLeft.y)};
  c.SetTransform({});
  c.FillRect(snap, {static_cast<float>(pw), static_cast<float>(ph)},
             Paint::Texture(*img, Affine2{1, 0, 0, 1, -snap.x, -snap.y}, true));
  // The fill above worked in raw pixels; the caller's transform has to be back before anything
  // else is drawn.
  c.SetTransform(m);
}

// Scrolls a dot lattice right at 2.4 units per unit of time and up at half that speed, without
// keeping state between calls.
void DrawBackgroundPattern(Canvas& c, const ArtParams& p) {
  const float W = std::fabs(p.size.x) * 0.5f, H = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(W) && Drawable(H))) return;
  constexpr float kStep = 0.9f;
  // Rows alternate big and small dots offset by half a step: the lattice repeats every
  // step across and two steps down, so the shift wraps without a jump.
  const float shift = p.time * 2.4f;
  // Remainder by floor, so it lies in [0, 0.9) for negative times too: at time 1 the shift is 2.4,
  // two whole steps come off and 0.6 is left.
  const float sx = shift - std::floor(shift / kStep) * kStep;
  const float sy = shift * 0.5f - std::floor(shift * 0.5f / (2 * kStep)) * 2 * kStep;
  const Paint small(Tinted(Color(1, 1, 1, 0.055f), p));
  const Paint big(Tinted(Color(1, 1, 1, 0.035f), p));
  // The lattice starts two steps outside the lower left corner because sy can reach almost 1.8;
  // the extra columns and rows make up for that start.
  const int cols = static_cast<int>(std::ceil(2 * W / kStep)) + 3, rows = static_cast<int>(std::ceil(2 * H / kStep)) + 4;
  for (int j = 0; j < rows; ++j) {
    const float y = -H - 2 * kStep + static_cast<float>(j) * kStep + sy;
    // The margin equals the big dot's radius, so no dot crosses the edge of the area.
    if (y < -H + 0.1f || y > H - 0.1f) continue;
    for (int i = 0; i < cols; ++i) {
      const float x = -W - 2 * kStep + static_cast<float>(i) * kStep + ((j & 1) ? kStep * 0.5f : 0) + sx;
      if (x < -W + 0.1f || x > W - 0.1f) continue;
      if (j & 1) c.FillCircle({x, y}, 0.055f, small);
      else c.FillCircle({x, y}, 0.1f, big);
    }
  }
}

}  // namespace game::art
