// Pictures of the in-game screens: round marks, empty star slots, pin skin previews and
// the sparkles of the level-complete panel.
#include <cmath>

#include "engine/render/art_registry.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"
#include "game/art/skins.hpp"

namespace game::art {
namespace {

const Color kInk = Color::Hex(0x140F2E);
const Color kGoldTop = Color::Hex(0xFFE889), kGoldLow = Color::Hex(0xE08A12);

void Disc(Canvas& c, float r, Color top, Color bottom) {
  SoftCircleShadow(c, {0, -r * 0.08f}, r * 0.95f, r * 0.12f, 0.35f);
  c.FillCircle({0, 0}, r * 0.94f, Paint::Vertical(r, -r, top, bottom), Canvas::Outline{r * 0.14f, kInk});
  c.FillEllipse({-r * 0.25f, r * 0.38f}, {r * 0.3f, r * 0.16f}, Paint(Color(1, 1, 1, 0.45f)).Feather(1.5f));
}

void DrawMark(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  Disc(c, r, Tinted(Color::Hex(0xFFFFFF), p), Tinted(Color::Hex(0xC9CCE6), p));
}

void DrawMarkLock(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  Disc(c, r, Tinted(Color::Hex(0x9AA0BC), p), Tinted(Color::Hex(0x5D6283), p));
  // The lock, drawn small inside the disc.
  const Color k = Color(1, 1, 1, 0.95f);
  std::vector<Vec2> shackle;
  ArcPoints(shackle, {0, r * 0.05f}, r * 0.24f, 0, 180, 14);
  shackle.insert(shackle.begin(), Vec2{r * 0.24f, -r * 0.08f});
  shackle.push_back({-r * 0.24f, -r * 0.08f});
  c.StrokePolyline(shackle, r * 0.11f, k);
  c.FillRoundRect({-r * 0.38f, -r * 0.5f}, {r * 0.76f, r * 0.52f}, r * 0.1f, k);
}

void DrawMarkDone(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  Disc(c, r, Tinted(kGoldTop, p), Tinted(kGoldLow, p));
  const Vec2 tick[3] = {{-r * 0.38f, 0}, {-r * 0.1f, -r * 0.3f}, {r * 0.42f, r * 0.32f}};
  c.StrokePolyline(tick, r * 0.2f, kInk);
  c.StrokePolyline(tick, r * 0.11f, Color(1, 1, 1, 1));
}

void DrawStarSlot(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  auto& pts = Scratch(1);
  StarPoints(pts, {0, -0.02f * r}, r * 0.86f, r * 0.43f, 5);
  c.StrokePolygon(pts, r * 0.14f, Color(1, 1, 1, 0.35f));
  c.FillPolygon(pts, Color(0.06f, 0.04f, 0.2f, 0.55f));
}

// Rays and dots of a landed star or a bursting rocket; its tint colours them.
void DrawBurst(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  const Color col = p.color;
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / 6;
    const Vec2 d{std::cos(a), std::sin(a)};
    const float inner = (i % 2 ? 0.45f : 0.35f) * r, outer = (i % 2 ? 0.75f : 0.95f) * r;
    c.FillCapsule(d * inner, d * outer, r * 0.05f, Alpha(Lighter(col, 0.4f), 0.95f));
    c.FillCircle(d * (outer + r * 0.02f), r * 0.06f, Alpha(Color(1, 1, 1, 1), 0.9f));
  }
  c.FillCircle({0, 0}, r * 0.22f, Paint(Alpha(Lighter(col, 0.6f), 0.7f)).Feather(r * 0.2f));
}

void DrawRocket(Canvas& c, const ArtParams& p) {
  const float w = std::fabs(p.size.x) * 0.5f, h = std::fabs(p.size.y) * 0.5f;
  if (!Drawable(w) || !Drawable(h)) return;
  c.FillEllipse({0, -h * 0.7f}, {w * 0.5f, h * 0.3f}, Paint(Color::Hex(0xFFB13D)).Feather(w * 0.3f));
  c.FillRoundRect({-w * 0.45f, -h * 0.5f}, {w * 0.9f, h * 1.1f}, w * 0.3f, Paint::Vertical(h, -h, Tinted(Color::Hex(0xFF8A8A), p), Tinted(Color::Hex(0xD94A6A), p)),
                  Canvas::Outline{w * 0.12f, kInk});
  const Vec2 nose[3] = {{-w * 0.5f, h * 0.55f}, {w * 0.5f, h * 0.55f}, {0, h}};
  c.FillPolygon(nose, Color::Hex(0xFFE889));
}

}  // namespace

void RegisterInGameArt() {
  eng::ArtRegistry::Register("round_mark", DrawMark);
  eng::ArtRegistry::Register("round_mark_lock", DrawMarkLock);
  eng::ArtRegistry::Register("round_mark_done", DrawMarkDone);
  eng::ArtRegistry::Register("star_slot", DrawStarSlot);
  eng::ArtRegistry::Register("burst", DrawBurst);
  eng::ArtRegistry::Register("rocket", DrawRocket);
  // A pin skin as a picture (the free pin of the level-complete panel).
  for (int i = 0; i < PinSkinCount(); ++i)
    eng::ArtRegistry::Register("pin_skin_" + std::to_string(i), [i](Canvas& c, const ArtParams& p) {
      ArtParams q = p;
      q.material = &PinMaterial(i);
      DrawPin(c, q);
    });
}

}  // namespace game::art
