// The tutorials' hand (open and pressing; a pointing finger whose tip sits at the sprite's
// centre so the hand's position is where it touches) and the settings page's glyphs.
#include <cmath>
#include <vector>

#include "engine/render/art_registry.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {
namespace {

const Color kSkin = Color::Hex(0xFFD6B0), kSkinShade = Color::Hex(0xE9A77E), kCuff = Color::Hex(0x4FC3F7);
const Color kOutline = Color::Hex(0x140F2E);

// A rounded box given by its centre.
void Box(Canvas& c, Vec2 center, Vec2 size, float radius, const Paint& paint, const Canvas::Outline& ink = {0, {}}) {
  c.FillRoundRect(center - size * 0.5f, size, radius, paint, ink);
}

void DrawHand(Canvas& c, const ArtParams& p, bool pressing) {
  // The fingertip is the centre, so the whole hand fits in the lower half.
  const float u = 0.45f * std::min(std::fabs(p.size.x), std::fabs(p.size.y));
  if (!Drawable(u)) return;
  const Canvas::Outline ink{u * 0.04f, kOutline};
  const Paint skin = VGrad(0, -u, {{0, Tinted(kSkin, p)}, {1, Tinted(kSkinShade, p)}});
  // Pressing bends the finger: the tip stays put and the palm comes closer.
  const float finger = pressing ? 0.56f : 0.7f;
  const float top = -finger + 0.08f;  // the palm's upper edge
  Box(c, {u * 0.12f, u * (top - 0.5f)}, {u * 0.46f, u * 0.14f}, u * 0.04f, Paint(Tinted(kCuff, p)), ink);
  Box(c, {u * 0.12f, u * (top - 0.22f)}, {u * 0.56f, u * 0.46f}, u * 0.16f, skin, ink);
  Box(c, {-u * 0.18f, u * (top - 0.2f)}, {u * 0.16f, u * 0.32f}, u * 0.08f, skin, ink);
  for (int i = 0; i < 3; ++i)
    c.FillCircle({u * (0.16f + 0.12f * static_cast<float>(i)), u * (top - 0.02f * static_cast<float>(i))}, u * 0.08f, skin, ink);
  Box(c, {0, -u * finger * 0.5f}, {u * 0.2f, u * finger}, u * 0.1f, skin, ink);
  if (pressing) c.FillCircle({0, 0}, u * 0.12f, Paint(Color(1, 1, 1, 0.45f)));
}

}  // namespace

void DrawHandOpen(Canvas& c, const ArtParams& p) { DrawHand(c, p, false); }

// A phone with a buzz on each side.
void DrawIconVibration(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    Box(c, {0, 0}, {r * 0.7f, r * 1.5f}, r * 0.14f, Paint(k));
    for (float side : {-1.0f, 1.0f}) {
      std::vector<Vec2> z = {{side * r * 0.6f, r * 0.45f}, {side * r * 0.78f, r * 0.2f}, {side * r * 0.6f, -r * 0.05f},
                             {side * r * 0.78f, -r * 0.3f}, {side * r * 0.6f, -r * 0.55f}};
      c.StrokePolyline(z, r * 0.12f, Paint(k));
    }
  }, p.color);
}

// A globe: a ring, its meridian and two parallels.
void DrawIconGlobe(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.StrokeCircle({0, 0}, r * 0.78f, r * 0.14f, Paint(k));
    c.StrokeEllipse({0, 0}, {r * 0.34f, r * 0.78f}, r * 0.11f, Paint(k));
    Box(c, {0, 0}, {r * 1.5f, r * 0.11f}, r * 0.05f, Paint(k));
    for (float y : {-0.4f, 0.4f}) Box(c, {0, r * y}, {r * 1.26f, r * 0.1f}, r * 0.05f, Paint(k));
  }, p.color);
}
void DrawHandPress(Canvas& c, const ArtParams& p) { DrawHand(c, p, true); }

}  // namespace game::art
