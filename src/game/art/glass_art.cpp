// Glassware: a tumbler, a tea cup, a mug and a bottle, each in two layers (the back wall
// behind what sits inside, the rim and shine in front of it), the shards they break into and
// the hint that points at one. Glass reads pale blue and see-through with a bright edge.
#include <cmath>
#include <string>

#include "game/art/art.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {
namespace {

enum class Vessel { Glass, TeaCup, Cup, Bottle };

struct Shape {
  float cx = 0, hh = 0, top = 0, bottom = 0;  // centre x, half height, half widths at top and bottom
  bool handle = false;
};

// The same outline the builder gives the walls: cups leave 0.5 of the picture for the handle.
Shape ShapeOf(Vessel v, Vec2 size) {
  Shape s;
  s.handle = v == Vessel::TeaCup || v == Vessel::Cup;
  const float w = s.handle ? size.x - 0.5f : size.x;
  const float ht = w * 0.5f;
  s.cx = s.handle ? -0.25f : 0;
  s.hh = size.y * 0.5f;
  s.bottom = v == Vessel::Glass ? ht * 0.72f : v == Vessel::TeaCup ? ht * 0.68f : ht;
  s.top = v == Vessel::Bottle ? ht * 0.3f : ht;
  return s;
}

Color Tint(Vessel v) {
  switch (v) {
    case Vessel::TeaCup: return Color::Hex(0xFFD6E8);
    case Vessel::Cup: return Color::Hex(0xC8F5E0);
    case Vessel::Bottle: return Color::Hex(0x9FE6B8);
    default: return Color::Hex(0xCDEFFF);
  }
}

void Outline(const Shape& s, Vessel v, std::vector<Vec2>& pts) {
  pts.clear();
  if (v == Vessel::Bottle) {
    const float shoulder = s.hh * 0.15f, neck = s.hh * 0.45f;
    pts = {{s.cx - s.bottom, -s.hh}, {s.cx + s.bottom, -s.hh}, {s.cx + s.bottom, shoulder},
           {s.cx + s.top, neck},     {s.cx + s.top, s.hh},     {s.cx - s.top, s.hh},
           {s.cx - s.top, neck},     {s.cx - s.bottom, shoulder}};
    return;
  }
  pts = {{s.cx - s.bottom, -s.hh}, {s.cx + s.bottom, -s.hh}, {s.cx + s.top, s.hh}, {s.cx - s.top, s.hh}};
}

void DrawVesselBack(Canvas& c, const ArtParams& p, Vessel v) {
  const Vec2 size{std::fabs(p.size.x), std::fabs(p.size.y)};
  if (!Drawable(size.x) || !Drawable(size.y)) return;
  const Shape s = ShapeOf(v, size);
  const Color tint = Tint(v);
  auto& pts = Scratch(0);
  Outline(s, v, pts);
  c.FillPolygon(pts, HGrad(s.cx - s.top, s.cx + s.top, {{0, Alpha(tint, 0.42f)}, {0.5f, Alpha(tint, 0.18f)}, {1, Alpha(Darker(tint, 0.2f), 0.45f)}}));
  if (s.handle) {
    const float r = std::min(0.2f, s.hh * 0.3f);
    const Vec2 at{s.cx + (s.top + s.bottom) * 0.5f + r * 0.6f, s.hh * 0.15f};
    c.StrokeCircle(at, r, r * 0.45f, Paint(Alpha(Darker(tint, 0.15f), 0.85f)));
  }
  // The inner back rim.
  if (v != Vessel::Bottle) c.StrokeEllipse({s.cx, s.hh}, {s.top * 0.92f, s.top * 0.16f}, 0.03f, Paint(Alpha(Darker(tint, 0.3f), 0.6f)));
}

void DrawVesselFront(Canvas& c, const ArtParams& p, Vessel v) {
  const Vec2 size{std::fabs(p.size.x), std::fabs(p.size.y)};
  if (!Drawable(size.x) || !Drawable(size.y)) return;
  const Shape s = ShapeOf(v, size);
  const Color tint = Tint(v);
  const float line = std::clamp(size.x * 0.05f, 0.035f, 0.08f);
  auto& pts = Scratch(0);
  Outline(s, v, pts);
  c.StrokePolyline(pts, line, Paint(Alpha(Darker(tint, 0.45f), 0.9f)), true);
  // A thick glass base and a front rim.
  c.FillRoundRect({s.cx - s.bottom + line, -s.hh + line * 0.5f}, {2 * (s.bottom - line), line * 1.6f}, line * 0.6f, Paint(Alpha(tint, 0.75f)));
  if (v != Vessel::Bottle) c.StrokeEllipse({s.cx, s.hh}, {s.top, s.top * 0.18f}, line * 0.8f, Paint(Alpha(Color(1, 1, 1, 1), 0.8f)));
  else c.FillRoundRect({s.cx - s.top * 1.15f, s.hh - line * 2}, {s.top * 2.3f, line * 2}, line * 0.5f, Paint(Alpha(Darker(tint, 0.3f), 0.95f)));
  // Shine: a long streak and a short one on the left.
  const float x0 = s.cx - (s.top + s.bottom) * 0.5f + line * 2.2f;
  const Vec2 longStreak[2] = {{x0, -s.hh * 0.55f}, {x0 - (s.top - s.bottom) * 0.25f, s.hh * (v == Vessel::Bottle ? 0.05f : 0.7f)}};
  c.StrokePolyline(longStreak, line * 1.3f, Paint(Alpha(Color(1, 1, 1, 1), 0.55f)));
  const Vec2 dot[2] = {{x0 + line * 2, s.hh * -0.6f}, {x0 + line * 2, s.hh * -0.35f}};
  c.StrokePolyline(dot, line * 0.9f, Paint(Alpha(Color(1, 1, 1, 1), 0.4f)));
}

void DrawShard(Canvas& c, const ArtParams& p, int kind) {
  const float r = std::min(std::fabs(p.size.x), std::fabs(p.size.y)) * 0.5f;
  if (!Drawable(r)) return;
  static const Vec2 kTri[3][4] = {{{-1, -0.7f}, {0.9f, -0.9f}, {0.2f, 1}, {0.2f, 1}},
                                  {{-0.9f, 0.2f}, {0.1f, -1}, {1, 0.4f}, {-0.2f, 0.9f}},
                                  {{-0.6f, -1}, {0.8f, -0.3f}, {0.5f, 0.8f}, {0.5f, 0.8f}}};
  Vec2 pts[4];
  for (int i = 0; i < 4; ++i) pts[i] = kTri[kind][i] * r;
  c.FillPolygon(pts, Paint(Alpha(Color::Hex(0xCDEFFF), 0.7f)));
  c.StrokePolygon(pts, r * 0.14f, Paint(Alpha(Color(1, 1, 1, 1), 0.9f)));
}

// An arrow pointing down at the vessel, with a crack under its tip.
void DrawGlassHint(Canvas& c, const ArtParams& p) {
  const Vec2 h{std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f};
  if (!Drawable(h.x) || !Drawable(h.y)) return;
  const float bob = 0.08f * h.y * std::sin(p.time * 6);
  const Vec2 arrow[7] = {{-h.x * 0.25f, h.y + bob},        {h.x * 0.25f, h.y + bob},         {h.x * 0.25f, -h.y * 0.05f + bob},
                         {h.x * 0.6f, -h.y * 0.05f + bob}, {0, -h.y * 0.6f + bob},           {-h.x * 0.6f, -h.y * 0.05f + bob},
                         {-h.x * 0.25f, -h.y * 0.05f + bob}};
  c.FillPolygon(arrow, Paint(Color::Hex(0xFFD34D)));
  c.StrokePolygon(arrow, h.x * 0.08f, Paint(Color::Hex(0x1F2233)));
  const Vec2 crack[4] = {{-h.x * 0.5f, -h.y * 0.95f}, {-h.x * 0.15f, -h.y * 0.7f}, {h.x * 0.15f, -h.y * 0.9f}, {h.x * 0.5f, -h.y * 0.68f}};
  c.StrokePolyline(crack, h.x * 0.07f, Paint(Color(1, 1, 1, 0.95f)));
}

}  // namespace

void AppendGlassArt(std::vector<std::pair<std::string, eng::ArtFn>>& e) {
  const std::pair<const char*, Vessel> kinds[] = {
      {"glass", Vessel::Glass}, {"teacup", Vessel::TeaCup}, {"cup", Vessel::Cup}, {"bottle", Vessel::Bottle}};
  for (const auto& [name, v] : kinds) {
    const Vessel kind = v;
    e.emplace_back(std::string("glass_") + name + "_back", [kind](Canvas& c, const ArtParams& p) { DrawVesselBack(c, p, kind); });
    e.emplace_back(std::string("glass_") + name + "_front", [kind](Canvas& c, const ArtParams& p) { DrawVesselFront(c, p, kind); });
  }
  for (int i = 0; i < 3; ++i)
    e.emplace_back("glass_shard_" + std::to_string(i + 1), [i](Canvas& c, const ArtParams& p) { DrawShard(c, p, i); });
  e.emplace_back("glass_hint", DrawGlassHint);
}

}  // namespace game::art
