// Pictures of the in-game screens: round marks, empty star slots, pin skin previews and
// the sparkles of the level-complete panel.
#include <cmath>

#include "engine/render/art_registry.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"
#include "game/art/skins.hpp"

namespace game::art {
namespace {

// Small centred pictures are drawn here and entered by name in the art registry, so the names
// exist only once RegisterInGameArt has run. The three round marks share Disc for shadow, rim and
// gloss, and differ in their colours and the symbol laid on top. Most pictures scale from the
// single half extent that GlyphHalf returns, while the rocket keeps width and height apart. Skin
// pictures have no shapes of their own: they copy the parameters, swap in the skin's material and
// pass them to DrawPin or DrawBall.
const Color kInk = Color::Hex(0x140F2E);
const Color kGoldTop = Color::Hex(0xFFE889), kGoldMid = Color::Hex(0xFFC12E), kGoldLow = Color::Hex(0xE08A12);

// Callers check r first, as nothing is tested here. The disc fills the middle, so a symbol has to
// be drawn after this call.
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
  // The arc runs from the right over the top to the left. The right leg therefore goes in front of
  // the first point and the left leg after the last, or the line would cross itself.
  ArcPoints(shackle, {0, r * 0.05f}, r * 0.24f, 0, 180, 14);
  shackle.insert(shackle.begin(), Vec2{r * 0.24f, -r * 0.08f});
  shackle.push_back({-r * 0.24f, -r * 0.08f});
  c.StrokePolyline(shackle, r * 0.11f, k);
  // The body's top is at 0.02r and the shackle's legs end at -0.08r, so the ends vanish into the
  // body.
  c.FillRoundRect({-r * 0.38f, -r * 0.5f}, {r * 0.76f, r * 0.52f}, r * 0.1f, k);
}

void DrawMarkDone(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  Disc(c, r, Tinted(kGoldTop, p), Tinted(kGoldLow, p));
  const Vec2 tick[3] = {{-r * 0.38f, 0}, {-r * 0.1f, -r * 0.3f}, {r * 0.42f, r * 0.32f}};
  // The tick is stroked twice, first wide in ink and then narrower in white, which leaves an ink
  // rim of about 0.045r on each side.
  c.StrokePolyline(tick, r * 0.2f, kInk);
  c.StrokePolyline(tick, r * 0.11f, Color(1, 1, 1, 1));
}

void DrawStarSlot(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  auto& pts = Scratch(1);
  StarPoints(pts, {0, -0.02f * r}, r * 0.86f, r * 0.43f, 5);
  c.StrokePolygon(pts, r * 0.14f, Color(1, 1, 1, 0.35f));
  // The dark fill comes after the stroke and so lies over whatever part of it falls inside the
  // star.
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
    // Rays stand 30 degrees apart. Even ones run from 0.35r to 0.95r, odd ones from 0.45r to
    // 0.75r, so long and short rays alternate.
    const float inner = (i % 2 ? 0.45f : 0.35f) * r, outer = (i % 2 ? 0.75f : 0.95f) * r;
    c.FillCapsule(d * inner, d * outer, r * 0.05f, Alpha(Lighter(col, 0.4f), 0.95f));
    c.FillCircle(d * (outer + r * 0.02f), r * 0.06f, Alpha(Color(1, 1, 1, 1), 0.9f));
  }
  c.FillCircle({0, 0}, r * 0.22f, Paint(Alpha(Lighter(col, 0.6f), 0.7f)).Feather(r * 0.2f));
}

// A toy rocket: flame, two fins, a striped body with a porthole and a pointed nose.
void DrawRocket(Canvas& c, const ArtParams& p) {
  const float w = std::fabs(p.size.x) * 0.5f, h = std::fabs(p.size.y) * 0.5f;
  if (!Drawable(w) || !Drawable(h)) return;
  const Canvas::Outline edge{w * 0.1f, kInk};
  // The flame is drawn first. Its upper end at -0.46 of h is above the body's bottom at -0.52, so
  // the body covers the join.
  c.FillEllipse({0, -h * 0.72f}, {w * 0.42f, h * 0.26f}, Paint(Color::Hex(0xFFB13D)).Feather(w * 0.25f));
  c.FillEllipse({0, -h * 0.66f}, {w * 0.22f, h * 0.16f}, Paint(Color::Hex(0xFFF1A8)).Feather(w * 0.12f));
  const Color fin = Tinted(Color::Hex(0xD94A6A), p);
  for (float side : {-1.0f, 1.0f}) {
    // Multiplying x by side mirrors one fin into two. The inner edge at 0.35 of w lies within the
    // body's 0.42, so the body drawn later hides it.
    const Vec2 f[3] = {{side * w * 0.35f, -h * 0.05f}, {side * w * 0.95f, -h * 0.55f}, {side * w * 0.35f, -h * 0.5f}};
    c.FillPolygon(f, fin);
    c.StrokePolyline(f, w * 0.08f, kInk, true);
  }
  const Paint body = Paint::Vertical(h * 0.45f, -h * 0.5f, Tinted(Color::Hex(0xFFFFFF), p), Tinted(Color::Hex(0xD9DCF0), p));
  c.FillRoundRect({-w * 0.42f, -h * 0.52f}, {w * 0.84f, h * 1.0f}, w * 0.36f, body, edge);
  c.FillRoundRect({-w * 0.4f, -h * 0.3f}, {w * 0.8f, h * 0.12f}, 0, fin);
  // The nose starts at 0.42 of h, below the body's top at 0.48, and so covers the body's rounded
  // end. Its blunt tip is rounded off by the circle that follows.
  const Vec2 nose[4] = {{-w * 0.4f, h * 0.42f}, {w * 0.4f, h * 0.42f}, {w * 0.12f, h * 0.86f}, {-w * 0.12f, h * 0.86f}};
  c.FillPolygon(nose, fin);
  c.FillCircle({0, h * 0.9f}, w * 0.14f, fin);
  c.StrokePolyline(nose, w * 0.08f, kInk, true);
  c.FillCircle({0, h * 0.14f}, w * 0.22f, Paint::Vertical(h * 0.3f, 0, Color::Hex(0xBFF3FF), Color::Hex(0x3FA8E0)), Canvas::Outline{w * 0.08f, kInk});
  c.FillCircle({-w * 0.07f, h * 0.2f}, w * 0.06f, Color(1, 1, 1, 0.8f));
}

// The special level's reward: a wrapped gift with a bow.
void DrawGiftBox(Canvas& c, const ArtParams& p) {
  const float r = GlyphHalf(p);
  if (!Drawable(r)) return;
  const Canvas::Outline edge{r * 0.08f, kInk};
  c.FillEllipse({0, -r * 0.86f}, {r * 0.78f, r * 0.1f}, Paint(Color(0, 0, 0, 0.25f)).Feather(r * 0.08f));
  c.FillRoundRect({-r * 0.72f, -r * 0.82f}, {r * 1.44f, r * 1.0f}, r * 0.1f,
                  Paint::Vertical(r * 0.2f, -r * 0.8f, Tinted(Color::Hex(0xFF7B9C), p), Tinted(Color::Hex(0xD9456B), p)), edge);
  // The lid is wider than the box and reaches 0.04r below the box's top edge, so no gap opens
  // between them.
  c.FillRoundRect({-r * 0.84f, r * 0.14f}, {r * 1.68f, r * 0.32f}, r * 0.08f,
                  Paint::Vertical(r * 0.46f, r * 0.14f, Tinted(Color::Hex(0xFF9DB5), p), Tinted(Color::Hex(0xE9577C), p)), edge);
  const Paint ribbon = Paint::Vertical(r * 0.5f, -r * 0.8f, kGoldTop, kGoldMid);
  // The ribbon runs from -0.82r to 0.46r, exactly from the box's bottom to the lid's top. Change
  // its height along with theirs.
  c.FillRoundRect({-r * 0.14f, -r * 0.82f}, {r * 0.28f, r * 1.28f}, 0, ribbon);
  for (float side : {-1.0f, 1.0f}) {
    c.FillEllipse({side * r * 0.3f, r * 0.62f}, {r * 0.3f, r * 0.17f}, ribbon, Canvas::Outline{r * 0.07f, kInk});
  }
  // The two loops meet at x = 0, and the knot is drawn last to cover the place where they touch.
  c.FillCircle({0, r * 0.56f}, r * 0.14f, Paint(kGoldLow), Canvas::Outline{r * 0.06f, kInk});
  c.FillEllipse({-r * 0.42f, r * 0.32f}, {r * 0.2f, r * 0.06f}, Paint(Color(1, 1, 1, 0.5f)).Feather(1.5f));
}

}  // namespace

void RegisterInGameArt() {
  eng::ArtRegistry::Register("round_mark", DrawMark);
  eng::ArtRegistry::Register("round_mark_lock", DrawMarkLock);
  eng::ArtRegistry::Register("round_mark_done", DrawMarkDone);
  eng::ArtRegistry::Register("star_slot", DrawStarSlot);
  eng::ArtRegistry::Register("burst", DrawBurst);
  eng::ArtRegistry::Register("rocket", DrawRocket);
  eng::ArtRegistry::Register("gift_box", DrawGiftBox);
  // A pin skin as a picture (the free pin of the level-complete panel).
  for (int i = 0; i < PinSkinCount(); ++i)
    eng::ArtRegistry::Register("pin_skin_" + std::to_string(i), [i](Canvas& c, const ArtParams& p) {
      // The parameters are const, so a copy carries the new material while size, time and the rest
      // pass through. The index is captured by value because the loop is long over when the
      // picture is drawn.
      ArtParams q = p;
      q.material = &PinMaterial(i);
      DrawPin(c, q);
    });
  // A ball skin as a picture (the shop's buttons and preview).
  for (int i = 0; i < BallSkinCount(); ++i)
    eng::ArtRegistry::Register("ball_skin_" + std::to_string(i), [i](Canvas& c, const ArtParams& p) {
      // The material is looked up at each draw, not when the name is registered. The pointer is
      // only handed on for the length of the DrawBall call.
      ArtParams q = p;
      q.material = &BallMaterial(i);
      DrawBall(c, q);
    });
}

}  // namespace game::art
