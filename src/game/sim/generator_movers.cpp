// Composer blocks of the first gadget family: a cannon or a portal pair that carries the ball
// to the pins, and a door before the pins that a button opens.
#include <cmath>

#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/switches.hpp"
#include "game/sim/generator_kit.hpp"
#include "game/sim/level_sim.hpp"

namespace game::compose {

namespace {
constexpr float kG = 9.81f;
constexpr float kBallMass = 8;  // Builder::Ball's

// The flatter launch elevation (radians) that carries a body thrown at `speed` over `dx`
// (positive) and `dy`; NaN when the speed cannot reach.
float LowElevation(float speed, float dx, float dy) {
  const float v2 = speed * speed;
  const float disc = v2 * v2 - kG * (kG * dx * dx + 2 * dy * v2);
  if (disc < 0 || dx <= 0) return std::nanf("");
  return std::atan((v2 - std::sqrt(disc)) / (kG * dx));
}

Shape Solid(const char* what, Vec2 at, Vec2 half) {
  Shape s;
  s.kind = Shape::Kind::Box;
  s.what = what;
  s.at = at;
  s.half = half;
  return s;
}
Shape Ring(const char* what, Vec2 at, float radius) {
  Shape s;
  s.what = what;
  s.at = at;
  s.radius = radius;
  s.solid = false;
  return s;
}

// Where the first pins a ball reaches stand: it is aimed at their middle height.
Vec2 Aim(const Target& t) { return {t.lastPin + t.s * 0.25f, t.floorY + 0.8f}; }

// A cannon on a shelf under the start: the ball falls into its mouth, the barrel turns towards
// the pins and fires it at them.
void Cannon(Builder& b, Draw& d, float x0, float yM, const Target& t) {
  const float s = t.s;
  // Now and then low down, to fire the ball up and across.
  const float floor = (d.Next() % 3) == 0 ? d.Range(-6.0f, yM - 1.0f) : yM;
  const Vec2 at{x0, floor + 0.75f};
  b.Shelf(x0 - 0.8f, x0 + 0.8f, floor, 0.4f);
  // Turned from straight up towards the pins; a positive angle turns left.
  const float tilt = d.Range(30.0f, 58.0f);
  const float rad = tilt * 3.14159265f / 180.0f;
  const Vec2 muzzle{at.x - s * std::sin(rad) / 1.5f, at.y + std::cos(rad) / 1.5f};
  const Vec2 aim = Aim(t);
  const float dx = std::fabs(aim.x - muzzle.x), dy = aim.y - muzzle.y;
  const float elev = 1.5707963f - rad, c = std::cos(elev);
  const float den = 2 * c * c * (dx * std::tan(elev) - dy);
  const float speed = den > 0 ? std::sqrt(kG * dx * dx / den) : 8.0f;
  // A little more than the exact arc: pins are knocked best hit high.
  const float force = std::round(kBallMass * speed * d.Range(1.0f, 1.08f));
  b.statics.push_back({{"name", b.Name("Cannon")}, {"position", P(at)},
                       {"builder", {{"type", "Cannon"}, {"shootAngle", R2(s * tilt)}, {"force", force}}}});
  b.shapes.push_back(Solid("cannon", {at.x, at.y - 0.1f}, {0.6f, 0.6f}));
}

// A portal under the start and its partner across the view, high over the pins or low before
// them, turned so that the ball leaves it on an arc into the pins.
void Portals(Builder& b, Draw& d, float x0, float y0, float yM, const Target& t) {
  const float s = t.s;
  const Vec2 in{x0, yM + 0.6f};
  // The ball reaches the mouth about a ball and a trigger below where it hangs.
  const float speed = std::sqrt(2 * kG * std::max(1.0f, y0 - in.y - 1.05f));
  const Vec2 aim = Aim(t);
  const bool high = (d.Next() & 1) != 0;
  Vec2 out = high ? Vec2{t.firstPin + s * d.Range(0.0f, 1.2f), t.floorY + d.Range(4.5f, 8.0f)}
                  : Vec2{t.lastPin + s * d.Range(1.8f, 3.4f), t.floorY + d.Range(0.9f, 2.2f)};
  out.y = std::min(out.y, kTop - 1.2f);
  const Vec2 from{out.x, out.y + 0.2f};
  const float dir = aim.x > from.x ? 1.0f : -1.0f, dx = std::fabs(aim.x - from.x);
  float elev = dx < 0.4f ? -1.5707963f : LowElevation(speed, dx, aim.y - from.y);
  if (std::isnan(elev)) elev = -0.6f;
  // The mouth's up axis along the launch: (dir cos e, sin e).
  const float turn = std::atan2(-dir * std::cos(elev), std::sin(elev)) * 180.0f / 3.14159265f;
  const std::string a = "portal" + std::to_string(b.n + 1), c = "portal" + std::to_string(b.n + 2);
  const std::string hue = (d.Next() & 1) ? "violet" : "orange";
  b.statics.push_back({{"name", b.Name("Portal")}, {"id", a}, {"position", P(in)},
                       {"components", OJson::array({{{"type", "TeleportPortal"}, {"other", "#" + c}}})},
                       {"builder", {{"type", "Portal"}, {"hue", hue}}}});
  b.statics.push_back({{"name", b.Name("Portal")}, {"id", c}, {"position", P(out)}, {"rotation", R2(turn)},
                       {"components", OJson::array({{{"type", "TeleportPortal"}, {"other", "#" + a}}})},
                       {"builder", {{"type", "Portal"}, {"hue", hue}}}});
  // Their rings must be seen whole, though nothing collides with them.
  b.shapes.push_back(Ring("portal", in, 0.9f));
  b.shapes.push_back(Ring("portal", out, 0.9f));
  // Nothing solid in the exit's mouth.
  b.shapes.push_back(Solid("mouth", out, {0.45f, 0.45f}));
}
}  // namespace

bool IsGadgetMiddle(const std::string& middle) { return middle == "cannon" || middle == "portal"; }

void GadgetMiddle(const std::string& middle, Builder& b, Draw& d, float x0, float y0, float yM, const Target& t) {
  if (middle == "cannon") Cannon(b, d, x0, yM, t);
  else if (middle == "portal") Portals(b, d, x0, y0, yM, t);
}

void LiftTarget(Builder& b, Draw& d, float s, float x0, float yM, float& floorY, float& floorFrom) {
  if ((d.Next() % 2) == 0) {
    // A rim on the floor's edge: a ball let go straight at the pins stops there, the gadget's
    // arc passes over it.
    const float h = std::min(d.Range(1.6f, 3.0f), yM - floorY - 1.0f), x1 = floorFrom - s * 0.5f;
    if (h >= 1.0f)
      b.Ground({{std::min(floorFrom, x1), floorY + h}, {std::max(floorFrom, x1), floorY + h},
                {std::max(floorFrom, x1), floorY - 0.8f}, {std::min(floorFrom, x1), floorY - 0.8f}});
    return;
  }
  floorY = d.Range(-5.0f, std::min(yM + 0.5f, -1.0f));
  floorFrom = x0 - s * d.Range(1.8f, 2.8f);
  // The tower's side down past the bottom of the view.
  const float x1 = floorFrom - s * 0.6f;
  b.Ground({{std::min(floorFrom, x1), floorY - 0.8f}, {std::max(floorFrom, x1), floorY - 0.8f},
            {std::max(floorFrom, x1), kBottom - 0.6f}, {std::min(floorFrom, x1), kBottom - 0.6f}});
}

void DoorGate(Builder& b, Draw& d, const Target& t) {
  const float s = t.s;
  // The leaf stands on the floor just before the pins and sinks into it when opened.
  const float gx = t.lastPin + s * d.Range(0.7f, 1.3f), h = d.Range(1.5f, 2.3f);
  const std::string door = "door" + std::to_string(b.n + 1);
  b.statics.push_back({{"name", b.Name("Door")}, {"id", door}, {"position", P({gx, t.floorY})}, {"rotation", 90},
                       {"builder", {{"type", "Door"}, {"size", P({h, 0.3f})}}}});
  b.shapes.push_back(Solid("door", {gx, t.floorY + h * 0.5f + 0.05f}, {0.15f, h * 0.5f}));
  // The button on a shelf high over the pins' side, a ball hung over it.
  const float bx = t.firstPin + s * d.Range(0.2f, 3.2f);
  const float by = std::min(t.floorY + d.Range(4.2f, 7.0f), kTop - 4.2f);
  b.Shelf(bx - 0.7f, bx + 0.7f, by, 0.35f);
  b.statics.push_back({{"name", b.Name("Button")}, {"position", P({bx, by + 0.15f})},
                       {"components", OJson::array({{{"type", "RemoteButton"}, {"obj", OJson::array({"#" + door})}}})},
                       {"builder", {{"type", "Button"}, {"threshold", 4}}}});
  b.shapes.push_back(Solid("button", {bx, by + 0.15f}, {0.45f, 0.15f}));
  const Vec2 ball{bx, by + 0.3f + 0.45f + d.Range(0.6f, 1.6f)};
  const std::string id = b.Ball(ball, 0.45f);
  b.Rope({bx, std::min(ball.y + d.Range(1.2f, 2.0f), kTop - 0.4f)}, ball, 0.45f, id);
}

}  // namespace game::compose

namespace game {

bool GadgetsCarryTheWin(int level, const eng::InputScript& win) {
  SimOptions o;
  o.level = level;
  int cannons = 0, portals = 0, doors = 0;
  bool fired = false, sent = false, opened = false;
  o.onFrame = [&](uint64_t frame) {
    auto* gc = GameController::Instance;
    if (!gc || !gc->levelMap || !gc->levelMap->content) return;
    eng::GameObject* content = gc->levelMap->content.get();
    const auto c = content->GetComponentsInChildren<Cannon>(false);
    const auto p = content->GetComponentsInChildren<TeleportPortal>(false);
    const auto d = content->GetComponentsInChildren<RemoteDoor>(false);
    if (frame <= 1) {
      cannons = static_cast<int>(c.size());
      portals = static_cast<int>(p.size());
      doors = static_cast<int>(d.size());
    }
    for (Cannon* x : c) fired = fired || x->firing();
    for (TeleportPortal* x : p) sent = sent || x->busy();
    for (RemoteDoor* x : d) opened = opened || x->moving();
  };
  if (SimulateLevel(o, &win).outcome != "won") return false;
  return (cannons == 0 || fired) && (portals == 0 || sent) && (doors == 0 || opened);
}

}  // namespace game
