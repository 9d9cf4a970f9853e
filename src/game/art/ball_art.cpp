// The bowling ball: a face texture per skin (base, pattern, rim, outline) rendered once at
// the size it lands on screen and mapped onto the disc, so it turns with the body; the
// light that must not turn is the separate "ball_shine" overlay.
#include <cmath>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"
#include "game/art/skins.hpp"

namespace game::art {
namespace {

using eng::Affine2;
using eng::Material;

// Skin of a mesh: its material, or a built-in skin of that name, or the default.
const Material& ResolveBall(const Material* m) {
  // Colours carried by the material win over its name, so a custom palette is used even if the
  // name matches a built-in skin. A null material, or one with no colours and an unknown name,
  // ends up as skin 0.
  if (m && !m->colors.empty()) return *m;
  if (m && !m->name.empty())
    for (int i = 0; i < BallSkinCount(); ++i)
      if (BallMaterial(i).name == m->name) return BallMaterial(i);
  return BallMaterial(0);
}

// What each pattern function gets: the canvas in unit-disc coordinates, the skin and the tint. It
// holds references, so it must not outlive the BuildFace call that makes it.
struct Face {
  Canvas& c;
  const Material& m;
  Color tint;
  // Multiplies the palette colour by the tint but keeps the palette's alpha. Index 0 is the base
  // that BuildFace paints under the pattern; the patterns share out the higher ones among their
  // parts.
  Color Col(size_t i, Color fb = {1, 1, 1, 1}) const {
    Color k = m.ColorAt(i, fb);
    return {k.r * tint.r, k.g * tint.g, k.b * tint.b, k.a};
  }
};

// Fills a straight strip along dir, whose centre line lies offset to the left of the disc's
// centre. dir must have length 1, and reach must be more than 1 for the strip's ends to stay
// outside the disc.
void Band(Canvas& c, Vec2 dir, float offset, float halfWidth, float reach, const Paint& paint) {
  const Vec2 n{-dir.y, dir.x};
  const Vec2 a = n * (offset - halfWidth), b = n * (offset + halfWidth);
  const Vec2 pts[4] = {a - dir * reach, a + dir * reach, b + dir * reach, b - dir * reach};
  c.FillPolygon(pts, paint);
}

// Paints from the outside in, each layer covering the middle of the last: a light lip, a dark
// edge, the wall, then the shaded depth. The order is what leaves the thin rings visible.
void Hole(Canvas& c, Vec2 at, float r, Color base, Color hole) {
  c.FillCircle(at + Vec2{0.01f, -0.02f}, r * 1.22f, Alpha(Lighter(base, 0.35f), 0.55f));
  c.FillCircle(at, r * 1.08f, Alpha(Darker(base, 0.6f), 0.6f));
  c.FillCircle(at, r, Mix(Darker(base, 0.5f), hole, 0.3f));
  c.FillCircle(at + Vec2{-0.02f, 0.25f * r}, r * 0.8f, Paint::Radial(at, r, hole, Mix(hole, base, 0.15f)));
}

// Lays six wavy veins across the ball, then the finger holes over them.
void Marble(const Face& f) {
  Canvas& c = f.c;
  const Color vein = f.Col(1), deep = f.Col(2);
  auto& pts = Scratch(0);
  const float angles[6] = {20, -35, 70, 5, -60, 40};
  for (int k = 0; k < 6; ++k) {
    pts.clear();
    const float a = angles[k] * eng::kDeg2Rad, ph = static_cast<float>(k) * 1.7f;
    const Vec2 u{std::cos(a), std::sin(a)}, n{-u.y, u.x};
    // Each vein runs along its own direction u, from -1.3 to 1.3 so both ends are off the disc.
    // off moves it sideways from -0.75 to 0.75 in steps of 0.3, and ph keeps the waves from
    // matching.
    const float off = (static_cast<float>(k) - 2.5f) * 0.3f;
    for (int i = 0; i <= 24; ++i) {
      float t = -1.3f + 2.6f * static_cast<float>(i) / 24.0f;
      float w = off + 0.16f * std::sin(t * 2.8f + ph) + 0.06f * std::sin(t * 7.1f + ph * 2);
      pts.push_back(u * t + n * w);
    }
    const bool light = (k & 1) == 0;
    c.StrokePolyline(pts, light ? 0.09f : 0.14f, Alpha(light ? vein : deep, light ? 0.55f : 0.45f));
    // Light veins get a bright core over the same points, so it follows the wider stroke exactly.
    if (light) c.StrokePolyline(pts, 0.03f, Alpha(Lighter(vein, 0.5f), 0.6f));
  }
  const Color hole = f.Col(3, Color::Hex(0x121838));
  // Only the hole centres go through this turn; the holes are round, so their shape needs no
  // rotation.
  const Affine2 turn = Affine2::TRS({0.08f, 0.08f}, -22, {1, 1});
  Hole(c, turn.Apply({-0.2f, 0.42f}), 0.12f, f.Col(0), hole);
  Hole(c, turn.Apply({0.2f, 0.42f}), 0.12f, f.Col(0), hole);
  Hole(c, turn.Apply({0.0f, 0.0f}), 0.145f, f.Col(0), hole);
}

void Stripes(const Face& f) {
  const Vec2 dir{std::cos(0.6f), std::sin(0.6f)};
  for (int i = -4; i <= 4; ++i) {
    // Even stripes are 0.2 wide and odd ones 0.07. The low bit also tells odd from even for
    // negative i.
    const bool main = (i & 1) == 0;
    Band(f.c, dir, static_cast<float>(i) * 0.32f, main ? 0.1f : 0.035f, 1.6f, main ? f.Col(1) : f.Col(2));
  }
}

// Staggers odd rows by half the 0.5 column spacing.
void Dots(const Face& f) {
  for (int j = -3; j <= 3; ++j)
    for (int i = -3; i <= 3; ++i) {
      Vec2 p{static_cast<float>(i) * 0.5f + ((j & 1) ? 0.25f : 0.0f), static_cast<float>(j) * 0.44f};
      // The largest dot has radius 0.14, so one centred beyond 1.15 cannot touch the unit disc.
      if (p.Length() > 1.15f) continue;
      const bool big = ((i + j) & 1) == 0;
      f.c.FillCircle(p, big ? 0.14f : 0.08f, big ? f.Col(1) : f.Col(2));
    }
}

void StarsPattern(const Face& f) {
  Canvas& c = f.c;
  c.FillCircle({0.35f, -0.25f}, 0.75f, Paint::Radial({0.35f, -0.25f}, 0.75f, Alpha(f.Col(2), 0.5f), Alpha(f.Col(2), 0)));
  c.FillCircle({-0.45f, 0.4f}, 0.55f, Paint::Radial({-0.45f, 0.4f}, 0.55f, Alpha(Lighter(f.Col(0), 0.3f), 0.5f),
                                                     Alpha(f.Col(0), 0)));
  // A fixed seed gives the same specks whenever the face is rebuilt, for instance at another
  // texture size.
  Rng r(7);
  for (int i = 0; i < 26; ++i) {
    Vec2 p{r.Range(-1, 1), r.Range(-1, 1)};
    c.FillCircle(p, r.Range(0.015f, 0.04f), Alpha(f.Col(3), r.Range(0.5f, 1)));
  }
  auto& pts = Scratch(0);
  const float stars[][3] = {{-0.35f, 0.3f, 0.3f}, {0.45f, 0.2f, 0.2f}, {-0.1f, -0.5f, 0.24f}, {0.3f, 0.68f, 0.13f},
                            {0.65f, -0.45f, 0.12f}, {-0.75f, -0.15f, 0.12f}};
  for (const auto& s : stars) {
    // The tilt comes from the star's x position, so the stars do not all stand alike: x = -0.75
    // gives 60 degrees and x = 0.65 gives 116.
    StarPoints(pts, {s[0], s[1]}, s[2], s[2] * 0.45f, 5, 90 + s[0] * 40);
    // The stroke goes first and the fill then hides its inner part, which leaves an outline around
    // the star.
    c.StrokePolygon(pts, s[2] * 0.25f, Darker(f.Col(1), 0.25f));
    c.FillPolygon(pts, f.Col(1));
  }
}

void Planet(const Face& f) {
  Canvas& c = f.c;
  auto& pts = Scratch(0);
  // Builds a curved strip by walking the y0 edge left to right and the y1 edge back, so the
  // outline does not cross itself. Both edges sag by 0.1 x², which puts an edge at 0.5 in the
  // middle down to 0.4 at x = 1 and makes the ball look round.
  auto band = [&](float y0, float y1, Color col) {
    pts.clear();
    for (int i = 0; i <= 12; ++i) {
      float x = -1.1f + 2.2f * static_cast<float>(i) / 12.0f;
      pts.push_back({x, y0 - 0.1f * x * x});
    }
    for (int i = 12; i >= 0; --i) {
      float x = -1.1f + 2.2f * static_cast<float>(i) / 12.0f;
      pts.push_back({x, y1 - 0.1f * x * x});
    }
    c.FillPolygon(pts, col);
  };
  band(0.5f, 0.68f, Alpha(f.Col(1), 0.9f));
  band(0.2f, 0.28f, Alpha(f.Col(3), 0.6f));
  band(-0.5f, -0.3f, Alpha(f.Col(1), 0.9f));
  band(-0.78f, -0.7f, Alpha(f.Col(3), 0.6f));
  const float craters[][3] = {{-0.5f, 0.05f, 0.09f}, {0.55f, -0.05f, 0.07f}, {0.2f, -0.62f, 0.06f}};
  for (const auto& k : craters) c.FillCircle({k[0], k[1]}, k[2], Alpha(f.Col(3), 0.5f));
  // The ring is one tilted ellipse drawn three times: a wide dark shadow, the ring itself and a
  // thin light line. Its 1.3 half width runs past the disc, so the ball's edge cuts off the ends.
  c.PushTransform(Affine2::TRS({0, 0}, 18, {1, 1}));
  c.StrokeEllipse({0, 0}, {1.3f, 0.3f}, 0.2f, Alpha(Darker(f.Col(0), 0.5f), 0.35f));
  c.StrokeEllipse({0, 0}, {1.3f, 0.28f}, 0.13f, f.Col(2));
  c.StrokeEllipse({0, 0}, {1.3f, 0.28f}, 0.025f, Alpha(f.Col(3), 0.8f));
  c.PopTransform();
}

// Paints only every other square and lets the base show between them. The 0.2 shift puts the
// ball's centre in the middle of a square, and the grid covers -1.0 to 1.4 on both axes.
void Checkers(const Face& f) {
  const float s = 0.4f;
  for (int j = -3; j <= 2; ++j)
    for (int i = -3; i <= 2; ++i) {
      if (((i + j) & 1) == 0) continue;
      f.c.FillRect({static_cast<float>(i) * s + 0.2f, static_cast<float>(j) * s + 0.2f}, {s, s}, f.Col(1));
    }
}

void Waves(const Face& f) {
  Canvas& c = f.c;
  auto& pts = Scratch(0);
  for (int j = -3; j <= 3; ++j) {
    pts.clear();
    const float y0 = static_cast<float>(j) * 0.3f;
    for (int i = 0; i <= 28; ++i) {
      float x = -1.2f + 2.4f * static_cast<float>(i) / 28.0f;
      // The phase moves by 1.3 per row, so neighbouring waves do not run parallel.
      pts.push_back({x, y0 + 0.08f * std::sin(x * 7.0f + static_cast<float>(j) * 1.3f)});
    }
    const bool crest = (j & 1) == 0;
    c.StrokePolyline(pts, crest ? 0.11f : 0.07f, crest ? f.Col(1) : Alpha(f.Col(2), 0.8f));
  }
}

void ZigZag(const Face& f) {
  Canvas& c = f.c;
  auto& pts = Scratch(0);
  for (int j = -2; j <= 2; ++j) {
    pts.clear();
    const float y0 = static_cast<float>(j) * 0.42f;
    for (int i = 0; i <= 12; ++i) {
      float x = -1.2f + 0.2f * static_cast<float>(i);
      // Points step by 0.2 and alternate 0.12 above and below the row's line, giving the sharp
      // corners.
      pts.push_back({x, y0 + ((i & 1) ? 0.12f : -0.12f)});
    }
    const bool main = (j & 1) == 0;
    c.StrokePolyline(pts, main ? 0.14f : 0.07f, main ? f.Col(1) : f.Col(2));
  }
}

void FacePattern(const Face& f) {
  Canvas& c = f.c;
  const Color ink = f.Col(1), cheek = f.Col(2), glint = f.Col(3);
  for (float s : {-1.0f, 1.0f}) {
    c.FillEllipse({0.3f * s, 0.22f}, {0.11f, 0.17f}, ink);
    // The 0.035 shift is not mirrored with s, so both eyes catch the light on the same side.
    c.FillCircle({0.3f * s + 0.035f, 0.29f}, 0.045f, glint);
    c.FillCircle({0.55f * s, -0.12f}, 0.15f, Paint(Alpha(cheek, 0.7f)).Feather(3));
  }
  auto& pts = Scratch(0);
  // Angles 205 to 335 pass through 270, straight down, so the arc is a smile: its ends are near y
  // = -0.12 and its lowest point is at -0.40.
  ArcPoints(pts, {0, 0.08f}, 0.48f, 205, 335, 16);
  c.StrokePolyline(pts, 0.11f, ink);
}

void Flag(const Face& f) {
  Canvas& c = f.c;
  const float h = 2.0f / 7.0f;
  // Paints stripes 0, 2, 4 and 6 of seven, counted from the top; the base colour forms the three
  // between. Stripe 0 spans y from 0.71 to 1.
  for (int i = 0; i < 7; i += 2) c.FillRect({-1.1f, 1.0f - h * static_cast<float>(i + 1)}, {2.2f, h}, f.Col(1));
  // Covers the upper left down to the bottom of the fourth stripe, so it has to follow the stripes
  // and precede the stars.
  c.FillRect({-1.1f, 1.0f - 4 * h}, {1.05f, 4 * h + 0.1f}, f.Col(2));
  auto& pts = Scratch(0);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Vec2 p{-0.78f + 0.27f * static_cast<float>(i) + ((j & 1) ? 0.13f : 0), 0.82f - 0.27f * static_cast<float>(j)};
      StarPoints(pts, p, 0.08f, 0.035f, 5);
      c.FillPolygon(pts, f.Col(0));
    }
}

// Five arms start 72 degrees apart, and each is one closed polygon. Its two edges lie 14 r degrees
// either side of a spiral that turns 160 degrees per unit radius, so an arm is a point at the
// centre and 28 degrees wide at r = 1. The discs at the end cover the spot where the points meet.
void Swirl(const Face& f) {
  Canvas& c = f.c;
  auto& pts = Scratch(0);
  for (int k = 0; k < 5; ++k) {
    pts.clear();
    const float base = static_cast<float>(k) * 72.0f;
    const int n = 18;
    for (int i = 0; i <= n; ++i) {
      float r = 1.35f * static_cast<float>(i) / n;
      float a = (base + r * 160.0f + 14.0f * r) * eng::kDeg2Rad;
      pts.push_back(Vec2{std::cos(a), std::sin(a)} * r);
    }
    for (int i = n; i >= 0; --i) {
      float r = 1.35f * static_cast<float>(i) / n;
      float a = (base + r * 160.0f - 14.0f * r) * eng::kDeg2Rad;
      pts.push_back(Vec2{std::cos(a), std::sin(a)} * r);
    }
    c.FillPolygon(pts, (k & 1) ? Alpha(f.Col(1), 0.85f) : f.Col(1));
  }
  c.FillCircle({0, 0}, 0.14f, f.Col(2));
  c.FillCircle({0, 0}, 0.08f, f.Col(1));
}

void Melon(const Face& f) {
  Canvas& c = f.c;
  auto& pts = Scratch(0);
  for (int k = -3; k <= 3; ++k) {
    pts.clear();
    const float x0 = static_cast<float>(k) * 0.32f;
    for (int i = 0; i <= 30; ++i) {
      float y = -1.1f + 2.2f * static_cast<float>(i) / 30.0f;
      // Draws the stripes together towards top and bottom like lines on a sphere: the factor is 1
      // at y = 0 and about 0.67 at y = 1, so a stripe at 0.96 comes in to 0.64.
      float bulge = std::sqrt(std::max(0.0f, 1.0f - 0.55f * y * y));
      pts.push_back({x0 * bulge + 0.035f * std::sin(y * 22.0f + static_cast<float>(k)), y});
    }
    c.StrokePolyline(pts, 0.13f, f.Col(1));
    // Reuses the stroked points, moved by half the 0.32 stripe spacing under the same bulge, so
    // the thin line runs midway between two stripes.
    for (Vec2& p : pts) p.x += 0.16f * std::sqrt(std::max(0.0f, 1.0f - 0.55f * p.y * p.y));
    c.StrokePolyline(pts, 0.03f, Alpha(f.Col(2), 0.6f));
  }
}

void Sprinkles(const Face& f) {
  Canvas& c = f.c;
  c.FillCircle({-0.1f, 0.12f}, 0.72f, Alpha(Lighter(f.Col(0), 0.15f), 0.7f));
  Rng r(11);
  for (int i = 0; i < 34; ++i) {
    Vec2 p{r.Range(-0.95f, 0.95f), r.Range(-0.95f, 0.95f)};
    float a = r.Range(0, 2 * eng::kPi);
    Vec2 d = Vec2{std::cos(a), std::sin(a)} * 0.07f;
    // Next() stays below 1, so the cast gives 0 to 3 and the colour index 1 to 4; a draw of 0.6
    // becomes 2.4, then 2, and picks colour 3.
    c.FillCapsule(p - d, p + d, 0.035f, f.Col(1 + static_cast<size_t>(r.Next() * 4) % 4));
  }
}

void Rays(const Face& f) {
  Canvas& c = f.c;
  // Stepping k by 2 leaves a 30 degree gap after each 30 degree wedge, so six rays start at 0, 60,
  // 120 degrees and so on. At length 1.5 their straight outer sides lie beyond the disc.
  for (int k = 0; k < 12; k += 2) {
    float a0 = static_cast<float>(k) * 30.0f * eng::kDeg2Rad, a1 = a0 + 30.0f * eng::kDeg2Rad;
    const Vec2 pts[3] = {{0, 0}, Vec2{std::cos(a0), std::sin(a0)} * 1.5f, Vec2{std::cos(a1), std::sin(a1)} * 1.5f};
    c.FillPolygon(pts, Alpha(f.Col(1), 0.85f));
  }
  auto& pts = Scratch(0);
  StarPoints(pts, {0, 0.02f}, 0.42f, 0.19f, 5);
  c.StrokePolygon(pts, 0.1f, f.Col(3));
  c.FillPolygon(pts, f.Col(2));
}

void Moon(const Face& f) {
  Canvas& c = f.c;
  const float craters[][3] = {{-0.35f, 0.35f, 0.22f}, {0.4f, 0.45f, 0.12f},  {0.3f, -0.2f, 0.28f},
                              {-0.5f, -0.4f, 0.14f},  {-0.05f, -0.7f, 0.1f}, {0.72f, 0.05f, 0.09f},
                              {-0.8f, 0.1f, 0.08f},   {0.05f, 0.8f, 0.08f}};
  for (const auto& k : craters) {
    Vec2 p{k[0], k[1]};
    // The rim is a slightly larger disc shifted down and right, so it shows mostly on that side;
    // the inner disc is shifted the same way and leaves a crescent of the crater colour at the
    // upper left.
    c.FillCircle(p + Vec2{0.02f, -0.03f}, k[2] * 1.08f, Alpha(f.Col(2), 0.9f));
    c.FillCircle(p, k[2], f.Col(1));
    c.FillCircle(p + Vec2{0.03f, -0.04f}, k[2] * 0.8f, Mix(f.Col(1), f.Col(0), 0.35f));
  }
}

void PaintPattern(const Face& f) {
  // The modulo turns a number past the last pattern into a valid one, so the Count case is there
  // only to complete the switch.
  switch (static_cast<BallPattern>(f.m.pattern % static_cast<int>(BallPattern::Count))) {
    case BallPattern::Marble: Marble(f); break;
    case BallPattern::Stripes: Stripes(f); break;
    case BallPattern::Dots: Dots(f); break;
    case BallPattern::Stars: StarsPattern(f); break;
    case BallPattern::Planet: Planet(f); break;
    case BallPattern::Checkers: Checkers(f); break;
    case BallPattern::Waves: Waves(f); break;
    case BallPattern::ZigZag: ZigZag(f); break;
    case BallPattern::Face: FacePattern(f); break;
    case BallPattern::Flag: Flag(f); break;
    case BallPattern::Swirl: Swirl(f); break;
    case BallPattern::Melon: Melon(f); break;
    case BallPattern::Sprinkles: Sprinkles(f); break;
    case BallPattern::Rays: Rays(f); break;
    case BallPattern::Moon: Moon(f); break;
    case BallPattern::Count: break;
  }
}

// The face in unit-disc coordinates (+y up) on an n x n canvas.
void BuildFace(Canvas& c, const Material& m, Color tint) {
  // The canvas must be square, since the width serves for both axes.
  const float n = static_cast<float>(c.Width());
  Face f{c, m, tint};
  const Color base = f.Col(0);
  const Color rim = Darker(base, 0.55f);
  c.Clear(rim);
  // Maps the unit square onto the whole canvas with y flipped, so (0, 1) lands on the top row. The
  // patterns rely on this and may run past the disc, because DrawFace samples only inside it.
  c.SetTransform(Affine2{n * 0.5f, 0, 0, -n * 0.5f, n * 0.5f, n * 0.5f});
  c.FillCircle({0, 0}, 1.0f, Paint::Radial({-0.2f, 0.25f}, 1.2f, Lighter(base, 0.12f), Mix(base, rim, 0.15f)));
  PaintPattern(f);
  // Depth that does not depend on the light: a darker band towards the rim, then the outline.
  c.FillCircle({0, 0}, 1.0f,
               Paint::Radial({0, 0}, 1.0f, {{0, Alpha(rim, 0)}, {0.6f, Alpha(rim, 0)}, {0.88f, Alpha(rim, 0.22f)},
                                            {1, Alpha(rim, 0.5f)}}));
  // The outline spans radius 0.91 to 1.0. It has to come last, over whatever the pattern left
  // there, because the wrapped sampling in DrawFace counts on one colour at the disc's edge.
  c.StrokeCircle({0, 0}, 0.955f, 0.09f, rim);
}

// Draws the face as a textured disc centred on the local origin, building the texture if it is not
// cached.
void DrawFace(Canvas& c, const Material& m, Color tint, float r) {
  const int n = TextureBucket(2 * r * PixelsPerUnit(c));
  KeyHash key;
  // The radius is left out because the face is painted in unit coordinates. Anything new that
  // changes its look must be added here, or a stale picture would be reused.
  key.Add(uint64_t{0xBA11}).Add(static_cast<uint64_t>(m.pattern)).Add(tint);
  for (const Color& col : m.colors) key.Add(col);
  ImagePtr face = CachedImage(key.h, n, n, [&](Canvas& t) { BuildFace(t, m, tint); });
  // Texels per local unit. With n = 256 and r = 0.5, k is 256, and the local corner (-0.5, 0.5)
  // maps to texel (0, 0).
  const float k = static_cast<float>(n) / (2 * r);
  // Repeat sampling is the rasterizer's faster path; the face's border is one colour all
  // round, so wrapping at the disc's edge is invisible.
  c.FillCircle({0, 0}, r, Paint::Texture(*face, Affine2{k, 0, 0, -k, n * 0.5f, n * 0.5f}, true));
}

}  // namespace

void DrawBall(Canvas& c, const ArtParams& p) {
  const float r = std::fabs(p.size.x) * 0.5f;
  if (!Drawable(r)) return;
  const Material& m = ResolveBall(p.material);
  // A textured disc is the rasterizer's costliest fill; a rolling ball reuses pictures of
  // itself per 1.9 degrees of turn instead (the pattern's steps stay under a pixel).
  KeyHash key;
  // Unlike the key in DrawFace, this one includes r, because the callback draws at that local
  // radius.
  key.Add(uint64_t{0xBA12}).Add(static_cast<uint64_t>(m.pattern)).Add(p.color).Add(r);
  for (const Color& col : m.colors) key.Add(col);
  // One extra pixel around the disc leaves room for its smooth edge; the max keeps that margin to
  // one local unit when the scale is tiny. The callback reaches CachedImage through DrawFace, so
  // the cache has to cope with a lookup made while another picture is being drawn. If the helper
  // refuses, the face is drawn directly below.
  if (DrawTurnedCached(c, r + 1.0f / std::max(1.0f, PixelsPerUnit(c)), 192, key.h,
                       [&](Canvas& t) { DrawFace(t, m, p.color, r); }))
    return;
  DrawFace(c, m, p.color, r);
}

namespace {

const Color kShade = Color::Hex(0x120B3A);

// Lays shade, bounce light and highlights over a disc at the local origin. The shade's gradient is
// centred 0.57 r towards the upper left, so the far edge of the ball is 1.57 r away, or 0.85 of
// the gradient, with alpha near 0.27. The near edge falls at about 0.23 and gets no shade.
void Shine(Canvas& c, float r, float gloss) {
  // Core shadow towards the bottom right.
  c.FillCircle({0, 0}, r,
               Paint::Radial({-0.38f * r, 0.42f * r}, 1.85f * r,
                             {{0, Alpha(kShade, 0)}, {0.5f, Alpha(kShade, 0)}, {0.8f, Alpha(kShade, 0.22f)},
                              {1, Alpha(kShade, 0.42f)}}));
  // Bounce light along the lower right edge.
  auto& pts = Scratch(1);
  ArcPoints(pts, {0, 0}, r * 0.84f, -95, 5, 14);
  c.StrokePolyline(pts, r * 0.07f, Alpha(Color::Hex(0xBFD8FF), 0.22f));
  // Specular highlight towards the top left: a soft lobe and a crisp spot.
  c.PushTransform(Affine2::TRS({-0.34f * r, 0.4f * r}, 40, {1, 0.6f}));
  // The pushed transform squashes this circle to 0.6 of its height and tilts it by 40 degrees,
  // gradient included.
  c.FillCircle({0, 0}, 0.38f * r,
               Paint::Radial({0, 0}, 0.38f * r, {{0, Color(1, 1, 1, 0.6f * gloss)}, {1, Color(1, 1, 1, 0)}}));
  c.PopTransform();
  // Gloss can be as high as 2, so the alpha is capped; the spot is fully white from a gloss of
  // about 1.18.
  c.FillEllipse({-0.42f * r, 0.5f * r}, {0.1f * r, 0.08f * r},
                Paint(Color(1, 1, 1, std::min(1.0f, 0.85f * gloss))).Feather(1.5f));
}

// The ball's drop shadow, cut away where the ball itself is: the overlay is drawn after the
// ball, so only the part falling on what is behind it may show.
void ShadowOutsideDisc(Canvas& c, float r) {
  // The loop below scales every non-empty pixel of the canvas inside the disc, whoever drew it. So
  // this must run on a fresh canvas and before Shine, whose light would otherwise be erased with
  // the shadow.
  SoftCircleShadow(c, {0, 0}, r, r * 0.2f, 0.32f);
  const Vec2 center = c.Transform().Apply({0, 0});
  const float rp = r * PixelsPerUnit(c);
  uint32_t* px = c.Pixels();
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      uint32_t& q = px[static_cast<size_t>(y) * c.Width() + x];
      if (!q) continue;
      const float d = std::hypot(x + 0.5f - center.x, y + 0.5f - center.y);
      // A one-pixel ramp across the ball's edge: 0 at half a pixel inside, 0.5 on the edge and 1
      // from half a pixel outside, so the cut is smooth and not jagged.
      const float keep = std::clamp(d - rp + 0.5f, 0.0f, 1.0f);
      if (keep >= 1) continue;
      const uint32_t k = static_cast<uint32_t>(keep * 256.0f);
      // Scales the four bytes two at a time, with a gap of eight bits above each. keep is below 1
      // here, so k is at most 255 and 255 * 255 still fits in 16 bits without spilling into the
      // next byte. For k = 128, a byte of 0x80 becomes 0x4000 and then 0x40. The second pair was
      // shifted down beforehand, so its product already sits in place.
      const uint32_t rb = ((q & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu, ag = (((q >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u;
      q = rb | ag;
    }
}

}  // namespace

void DrawBallShine(Canvas& c, const ArtParams& p) {
  const float r = std::fabs(p.size.x) * 0.5f;
  if (!Drawable(r)) return;
  // Takes gloss from the material as given, without ResolveBall, so a mesh that only names a skin
  // uses its own value; no material means 1.
  const float gloss = p.material ? std::clamp(p.material->gloss, 0.0f, 2.0f) : 1.0f;
  // The overlay has no skin colours in it, so balls of equal radius and gloss can share one
  // picture.
  const uint64_t key = KeyHash{}.Add(uint64_t{0x5A1E}).Add(r).Add(gloss).h;
  // The extent of 1.35 r has to hold the shadow's 0.2 r blur and its offset; a larger shadow would
  // need a larger extent.
  const bool cached = DrawUprightCached(c, {r * 1.35f, r * 1.35f}, key, [&](Canvas& t) {
    ShadowOutsideDisc(t, r);
    Shine(t, r, gloss);
  });
  // Without the cached picture only the light is drawn. The shadow cut works on raw pixels and
  // would wipe out the ball and scene already on this canvas.
  if (!cached) Shine(c, r, gloss);
}

}  // namespace game::art
