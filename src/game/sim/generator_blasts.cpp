// Composer blocks of glass and blasts: pieces that stand on the pin floor between where the
// ball lands and the pins, each asking something of how the ball arrives.
#include <algorithm>
#include <cmath>

#include "game/sim/generator_kit.hpp"

namespace game::compose {

namespace {

void AddShape(Builder& p, const char* what, Shape::Kind kind, Vec2 at, Vec2 half, float radius) {
  Shape s;
  s.kind = kind;
  s.what = what;
  s.at = at;
  s.half = half;
  s.radius = radius;
  p.shapes.push_back(s);
}

// Each piece stands on the floor from `near` (its side towards the pins) outwards, and gives
// its width.

// A row of one to three vessels the ball must strike fast enough to break, each strike
// taking some of its speed: too slow, and it stops against one.
float Glass(Builder& p, Draw& d, float near, const Target& f) {
  const int count = d.Int(1, 3);
  const float breakSpeed = R2(d.Range(count > 1 ? 3.0f : 4.0f, count > 1 ? 5.5f : 7.5f));
  float x = near;
  for (int i = 0; i < count; ++i) {
    const bool cup = (d.Next() % 3) == 0;
    const Vec2 size = cup ? Vec2{d.Range(0.8f, 1.0f), d.Range(0.8f, 1.0f)} : Vec2{d.Range(0.8f, 1.2f), d.Range(1.2f, 1.8f)};
    // A cup's handle stands out on its right.
    const float handle = cup ? 0.5f : 0.0f;
    if ((f.floorFrom - x) * f.s < size.x + handle + 0.6f) break;
    const Vec2 at{x + f.s * size.x * 0.5f + (f.s > 0 ? 0.0f : -handle), f.floorY + size.y * 0.5f};
    p.statics.push_back({{"name", p.Name("Glass")}, {"position", P(at)},
                         {"builder", {{"type", "Glass"}, {"kind", cup ? "cup" : "glass"}, {"size", P(size)}, {"fixed", true},
                                      {"breakSpeed", breakSpeed}}}});
    AddShape(p, "glass", Shape::Kind::Box, {at.x + handle * 0.5f, at.y}, {size.x * 0.5f + handle * 0.5f, size.y * 0.5f}, 0);
    x += f.s * (size.x + handle + d.Range(0.1f, 0.4f));
  }
  return (x - near) * f.s;
}

// A bomb fixed to the floor: a hard enough strike sets it off and the blast reaches every pin;
// a soft one leaves it standing in the ball's way.
float Bomb(Builder& p, Draw& d, float near, const Target& f) {
  const Vec2 at{near + f.s * 0.45f, f.floorY + 0.42f};
  const float reach = std::abs(at.x - f.firstPin) + d.Range(0.5f, 1.0f);
  const long threshold = std::lround(d.Range(60, 200));
  const long force = std::lround(d.Range(30, 60));
  p.dynamic.push_back({{"name", p.Name("Bomb")}, {"position", P(at)},
                       {"builder",
                        {{"type", "Bomb"}, {"threshold", threshold}, {"radius", R2(reach)}, {"force", force}, {"fixed", true}}}});
  AddShape(p, "bomb", Shape::Kind::Circle, at, {}, 0.45f);
  return 0.9f;
}

// A crate of TNT the ball lights by touch: its blast, a moment later, reaches only the nearer
// pins and throws the ball back, so the rest must fall some other way.
float Tnt(Builder& p, Draw& d, float near, const Target& f) {
  const Vec2 at{near + f.s * 0.45f, f.floorY + 0.45f};
  const float radius = R2(d.Range(1.4f, 2.4f));
  const long force = std::lround(d.Range(15, 35));
  const float fuse = R2(d.Range(0.5f, 1.2f));
  p.dynamic.push_back({{"name", p.Name("TNT")}, {"position", P(at)},
                       {"builder", {{"type", "TNT"}, {"radius", radius}, {"force", force}, {"fuse", fuse}}}});
  AddShape(p, "tnt", Shape::Kind::Box, at, {0.45f, 0.45f}, 0);
  return 0.9f;
}

}  // namespace

void BlastBlocks(const Recipe& r, Builder& parts, Draw& d, const Target& f, std::vector<std::string>& blocks) {
  auto allowed = AllowedOf(r, {"glass", "bomb", "tnt"});
  // One blocker at a time: a crate gate or a door already stands where these would.
  auto used = [&](const char* b) { return std::find(blocks.begin(), blocks.end(), b) != blocks.end(); };
  if (allowed.empty() || used("gate") || used("door")) return;
  // The first drawn always stands, each other one half the time; nearest the pins first.
  std::vector<std::string> order;
  while (!allowed.empty()) {
    const size_t i = d.Next() % allowed.size();
    if (order.empty() || (d.Next() & 1)) order.push_back(allowed[i]);
    allowed.erase(allowed.begin() + static_cast<long>(i));
  }
  float near = f.lastPin + f.s * (0.45f + d.Range(0.0f, 0.6f));
  for (const std::string& b : order) {
    // Clear of where the ball lands, with room for at least one piece.
    if ((f.floorFrom - near) * f.s < 1.6f) break;
    const float width = b == "glass" ? Glass(parts, d, near, f) : b == "bomb" ? Bomb(parts, d, near, f) : Tnt(parts, d, near, f);
    if (width <= 0) break;  // not even one vessel fitted
    blocks.push_back(b);
    near += f.s * (width + d.Range(0.3f, 0.9f));
  }
}

}  // namespace game::compose
