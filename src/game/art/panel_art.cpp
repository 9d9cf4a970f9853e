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

void DrawHand(Canvas& c, const ArtParams& p, bool pressing) {
  const float u = std::min(std::fabs(p.size.x), std::fabs(p.size.y));
  if (!Drawable(u)) return;
  const Canvas::Outline ink{u * 0.035f, kOutline};
  const Paint skin = VGrad(u * 0.1f, -u * 0.9f, {{0, Tinted(kSkin, p)}, {1, Tinted(kSkinShade, p)}});
  // Pressing bends the finger down: the tip stays put, the palm comes closer.
  const float lift = pressing ? 0.08f : 0.16f;
  const Vec2 palm{u * 0.1f, -u * (0.42f + lift)};
  c.FillRoundRect({u * 0.1f, -u * (0.88f + lift)}, {u * 0.3f, u * 0.16f}, u * 0.05f, Paint(Tinted(kCuff, p)), ink);
  c.FillRoundRect(palm, {u * 0.42f, u * 0.44f}, u * 0.14f, skin, ink);
  // Three curled fingers on the right of the palm, then the pointing finger and the thumb.
  for (int i = 0; i < 3; ++i)
    c.FillRoundRect({palm.x + u * 0.2f, palm.y + u * (0.12f - 0.12f * static_cast<float>(i))}, {u * 0.16f, u * 0.12f},
                    u * 0.06f, skin, ink);
  const float fingerLength = pressing ? 0.4f : 0.5f;
  c.FillRoundRect({0, -u * (fingerLength * 0.5f)}, {u * 0.15f, u * fingerLength}, u * 0.075f, skin, ink);
  c.FillRoundRect({palm.x - u * 0.22f, palm.y - u * 0.02f}, {u * 0.14f, u * 0.24f}, u * 0.07f, skin, ink);
  if (pressing) c.FillCircle({0, 0}, u * 0.1f, Paint(Color(1, 1, 1, 0.45f)));
}

}  // namespace

void DrawHandOpen(Canvas& c, const ArtParams& p) { DrawHand(c, p, false); }

// A phone with a buzz on each side.
void DrawIconVibration(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  WithEdge(c, r, [&](Color k) {
    c.FillRoundRect({0, 0}, {r * 0.7f, r * 1.5f}, r * 0.14f, Paint(k));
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
    c.FillRoundRect({0, 0}, {r * 1.5f, r * 0.11f}, r * 0.05f, Paint(k));
    for (float y : {-0.4f, 0.4f}) c.FillRoundRect({0, r * y}, {r * 1.26f, r * 0.1f}, r * 0.05f, Paint(k));
  }, p.color);
}
void DrawHandPress(Canvas& c, const ArtParams& p) { DrawHand(c, p, true); }

}  // namespace game::art
