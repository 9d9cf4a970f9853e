// Glyphs for buttons and panels: flat shapes in the image's colour with a dark soft edge, so
// they read on any button face. Drawn in local units, +y up, fitting the image's rect.
#include <cmath>
#include <numbers>

#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void Poly(Canvas& c, std::initializer_list<Vec2> pts, Color col) {
  std::vector<Vec2> v(pts);
  c.FillPolygon(v, col);
}

}  // namespace

// The size check comes first here and in the functions below, so an undrawable size leaves the
// canvas untouched. Shapes inside the lambda take k, the colour WithEdge passes in, and not
// p.color. The bars cover x from -0.55r to -0.19r and from 0.19r to 0.55r, mirror images about the
// centre.
void DrawIconPause(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillRoundRect({-r * 0.55f, -r * 0.62f}, {r * 0.36f, r * 1.24f}, r * 0.1f, k);
    c.FillRoundRect({r * 0.19f, -r * 0.62f}, {r * 0.36f, r * 1.24f}, r * 0.1f, k);
  }, p.color);
}

void DrawIconPlay(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    // The points reach further right than left, but the mean of their x values is (-0.42 - 0.42 +
    // 0.68) / 3, about -0.05r, so the triangle's weight sits near the middle.
    std::vector<Vec2> tri = {{-r * 0.42f, r * 0.66f}, {r * 0.68f, 0}, {-r * 0.42f, -r * 0.66f}};
    c.StrokePolygon(tri, r * 0.16f, k);
    c.FillPolygon(tri, k);
  }, p.color);
}

void DrawIconNext(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    // The triangles span -0.62r to 0 and -0.02r to 0.6r, so they just overlap and the pair stays
    // about centred.
    for (float dx : {-0.42f, 0.18f}) {
      std::vector<Vec2> tri = {{(dx - 0.2f) * r, r * 0.55f}, {(dx + 0.42f) * r, 0}, {(dx - 0.2f) * r, -r * 0.55f}};
      c.StrokePolygon(tri, r * 0.12f, k);
      c.FillPolygon(tri, k);
    }
  }, p.color);
}

void DrawIconHome(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> roof = {{-r * 0.8f, r * 0.05f}, {0, r * 0.78f}, {r * 0.8f, r * 0.05f}};
    c.StrokePolyline(roof, r * 0.2f, k);
    // The walls reach up to 0.12r, past the eaves at 0.05r, so roof and walls join there without a
    // gap.
    c.FillRoundRect({-r * 0.52f, -r * 0.7f}, {r * 1.04f, r * 0.82f}, r * 0.1f, k);
    c.FillRect({r * 0.36f, r * 0.3f}, {r * 0.18f, r * 0.38f}, k);
  }, p.color);
  // The door, cut out of the house.
  c.FillRoundRect({-r * 0.15f, -r * 0.7f}, {r * 0.3f, r * 0.48f}, r * 0.08f, Darker(p.color, 0.45f));
}

void DrawIconReplay(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> arc;
    // Angles are in degrees: 110 to 400 sweeps 290 and leaves a gap of 70 at the upper right, from
    // 40 to 110.
    ArcPoints(arc, {0, 0}, r * 0.56f, 110, 400, 28);
    c.StrokePolyline(arc, r * 0.2f, k);
    // Arrow head at the start of the arc, pointing along it.
    const float a = 110 * kPi / 180;
    // This is the arc's first point, about (-0.19r, 0.53r), and the arrow's corners are offsets
    // from it. The radius 0.56 and the angle 110 repeat the arc's own, so they have to change
    // together.
    Vec2 tip{std::cos(a) * r * 0.56f, std::sin(a) * r * 0.56f};
    Poly(c, {tip + Vec2{-r * 0.34f, r * 0.1f}, tip + Vec2{r * 0.14f, r * 0.34f}, tip + Vec2{r * 0.12f, -r * 0.22f}}, k);
  }, p.color);
}

void DrawIconClose(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillCapsule({-r * 0.5f, -r * 0.5f}, {r * 0.5f, r * 0.5f}, r * 0.13f, k);
    c.FillCapsule({-r * 0.5f, r * 0.5f}, {r * 0.5f, -r * 0.5f}, r * 0.13f, k);
  }, p.color);
}

void DrawIconLock(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> shackle;
    ArcPoints(shackle, {0, r * 0.1f}, r * 0.38f, 0, 180, 18);
    // The arc runs from right to left, so the right leg goes in front and the left leg at the end;
    // otherwise the line would jump across the shackle. Both legs stop at -0.1r, inside the body,
    // whose top is at 0.1r.
    shackle.insert(shackle.begin(), Vec2{r * 0.38f, -r * 0.1f});
    shackle.push_back({-r * 0.38f, -r * 0.1f});
    c.StrokePolyline(shackle, r * 0.16f, k);
    c.FillRoundRect({-r * 0.62f, -r * 0.82f}, {r * 1.24f, r * 0.92f}, r * 0.16f, k);
  }, p.color);
  c.FillCircle({0, -r * 0.3f}, r * 0.12f, Darker(p.color, 0.5f));
  c.FillRect({-r * 0.05f, -r * 0.58f}, {r * 0.1f, r * 0.26f}, Darker(p.color, 0.5f));
}

void DrawIconMusic(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillEllipse({-r * 0.38f, -r * 0.5f}, {r * 0.24f, r * 0.18f}, k);
    c.FillEllipse({r * 0.42f, -r * 0.36f}, {r * 0.24f, r * 0.18f}, k);
    c.FillRect({-r * 0.2f, -r * 0.5f}, {r * 0.12f, r * 1.2f}, k);
    c.FillRect({r * 0.6f, -r * 0.36f}, {r * 0.12f, r * 1.06f}, k);
    Poly(c, {{-r * 0.2f, r * 0.7f}, {r * 0.72f, r * 0.84f}, {r * 0.72f, r * 0.52f}, {-r * 0.2f, r * 0.38f}}, k);
  }, p.color);
}

void DrawIconSound(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    Poly(c, {{-r * 0.7f, r * 0.22f}, {-r * 0.4f, r * 0.22f}, {0, r * 0.6f}, {0, -r * 0.6f}, {-r * 0.4f, -r * 0.22f}, {-r * 0.7f, -r * 0.22f}}, k);
    for (float rad : {0.32f, 0.58f}) {
      std::vector<Vec2> arc;
      ArcPoints(arc, {0, 0}, r * rad, -45, 45, 10);
      c.StrokePolyline(arc, r * 0.11f, k);
    }
  }, p.color);
}

void DrawIconSkip(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> tri = {{-r * 0.6f, r * 0.55f}, {r * 0.3f, 0}, {-r * 0.6f, -r * 0.55f}};
    c.StrokePolygon(tri, r * 0.12f, k);
    c.FillPolygon(tri, k);
    c.FillRoundRect({r * 0.38f, -r * 0.6f}, {r * 0.22f, r * 1.2f}, r * 0.06f, k);
  }, p.color);
}

void DrawIconMenu(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        c.FillRoundRect({(i ? 0.08f : -0.68f) * r, (j ? 0.08f : -0.68f) * r}, {r * 0.6f, r * 0.6f}, r * 0.14f, k);
  }, p.color);
}

void DrawIconBack(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    std::vector<Vec2> chevron = {{r * 0.25f, r * 0.6f}, {-r * 0.35f, 0}, {r * 0.25f, -r * 0.6f}};
    c.StrokePolyline(chevron, r * 0.26f, k);
  }, p.color);
}

void DrawIconForward(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    // The points are DrawIconBack's with x negated; change both to keep the pair matched.
    std::vector<Vec2> chevron = {{-r * 0.25f, r * 0.6f}, {r * 0.35f, 0}, {-r * 0.25f, -r * 0.6f}};
    c.StrokePolyline(chevron, r * 0.26f, k);
  }, p.color);
}

void DrawIconGear(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    for (int i = 0; i < 8; ++i) {
      const float a = i * kPi / 4;
      Vec2 d{std::cos(a), std::sin(a)};
      // Eight teeth, 45 degrees apart. Each reaches 0.72r plus its 0.13r cap, 0.85r in all, and
      // its inner end at 0.5r vanishes under the 0.56r disc.
      c.FillCapsule(d * (r * 0.5f), d * (r * 0.72f), r * 0.13f, k);
    }
    c.FillCircle({0, 0}, r * 0.56f, k);
  }, p.color);
  c.FillCircle({0, 0}, r * 0.22f, Darker(p.color, 0.45f));
}

void DrawIconVideo(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillRoundRect({-r * 0.8f, -r * 0.5f}, {r * 1.6f, r * 1.0f}, r * 0.2f, k);
  }, p.color);
  Poly(c, {{-r * 0.18f, r * 0.28f}, {r * 0.32f, 0}, {-r * 0.18f, -r * 0.28f}}, Darker(p.color, 0.5f));
}

// A light bulb: the hint button.
void DrawIconHint(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillCircle({0, r * 0.22f}, r * 0.5f, k);
    Poly(c, {{-r * 0.3f, -r * 0.1f}, {r * 0.3f, -r * 0.1f}, {r * 0.2f, -r * 0.45f}, {-r * 0.2f, -r * 0.45f}}, k);
    // The neck ends at -0.45r and the base tops out at -0.52r, so a thin gap tells them apart.
    c.FillRoundRect({-r * 0.24f, -r * 0.78f}, {r * 0.48f, r * 0.26f}, r * 0.08f, k);
  }, p.color);
  c.FillCapsule({-r * 0.12f, r * 0.05f}, {-r * 0.12f, r * 0.32f}, r * 0.05f, Darker(p.color, 0.4f));
  c.FillCapsule({r * 0.12f, r * 0.05f}, {r * 0.12f, r * 0.32f}, r * 0.05f, Darker(p.color, 0.4f));
}

// The hint's pointing hand, its fingertip at (-0.35, 0.98) of the half size: the image is
// placed so that point sits on the demonstrated pointer.
void DrawHintHand(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  const Color glove = Color::Hex(0xFFF6EC), edge = Color::Hex(0x3A2E4A);
  // Draws the whole hand in one colour, with each part widened by grow. The first call, in the
  // edge colour with 0.06r, leaves a rim showing around the second, in the glove colour with 0;
  // the other order would hide the glove.
  auto shape = [&](Color k, float grow) {
    // The upper end at 0.85r plus the 0.13r cap gives the fingertip's 0.98, so moving either one
    // shifts the point that callers line up.
    c.FillCapsule({-r * 0.35f, r * 0.05f}, {-r * 0.35f, r * 0.85f}, r * 0.13f + grow, k);
    for (int i = 0; i < 3; ++i) {
      const float x = -r * 0.08f + r * 0.24f * static_cast<float>(i);
      c.FillCapsule({x, -r * 0.05f}, {x, r * 0.2f}, r * 0.12f + grow, k);
    }
    c.FillCapsule({-r * 0.5f, -r * 0.25f}, {-r * 0.72f, r * 0.1f}, r * 0.11f + grow, k);
    // A capsule grows by its radius alone, but the palm's corner must move out by grow and its
    // size gain twice that to widen evenly.
    c.FillRoundRect({-r * 0.5f - grow, -r * 0.9f - grow}, {r * 1.0f + 2 * grow, r * 0.95f + 2 * grow}, r * 0.3f, k);
  };
  shape(edge, r * 0.06f);
  shape(glove, 0);
}

// The loading bar's rider: a pair of open scissors seen from the side, blades to the right.
void DrawScissors(Canvas& c, const ArtParams& p) {
  const float u = std::fabs(p.size.x) * 0.5f, v = std::fabs(p.size.y) * 0.5f;
  if (!(Drawable(u) && Drawable(v))) return;
  // Fits the drawing to both sides of the image: 200 by 100 gives u = 100, v = 50 and s = min(100,
  // 80) = 80.
  const float s = std::min(u, v * 1.6f);
  const Color steel = Color::Hex(0xE8EEF8), edge = Color::Hex(0x3A4160);
  const Color grip = Tinted(Color::Hex(0xFF6F7D), p);
  // side flips both the angle and the blade's y values, so the second half mirrors the first and,
  // drawn later, lies on top where they cross.
  for (int side : {1, -1}) {
    const float a = side * 13.0f;
    c.PushTransform(eng::Affine2::TRS({0, 0}, a, {1, 1}));
    std::vector<Vec2> blade = {{-s * 0.05f, s * 0.07f * side}, {s * 0.95f, s * 0.02f * side}, {-s * 0.05f, -s * 0.05f * side}};
    c.StrokePolygon(blade, s * 0.06f, edge);
    c.FillPolygon(blade, steel);
    // A ring grip: the outer disc with the inner one cut back to the background.
    c.StrokeEllipse({-s * 0.48f, 0}, {s * 0.3f, s * 0.19f}, s * 0.13f, Darker(grip, 0.5f));
    // The narrower stroke on the same ellipse leaves (0.13 - 0.09) / 2 = 0.02s of dark rim on each
    // side.
    c.StrokeEllipse({-s * 0.48f, 0}, {s * 0.3f, s * 0.19f}, s * 0.09f, grip);
    c.PopTransform();
  }
  // Drawn after the loop, with both turns popped, so the pivot covers the crossing of the blades.
  c.FillCircle({0, 0}, s * 0.08f, Color::Hex(0xFFD54A), eng::Canvas::Outline{s * 0.025f, edge});
}

}  // namespace game::art
