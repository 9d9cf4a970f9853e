#include "game/content/gadget_builders.hpp"

#include <cmath>

#include "engine/content/prefab.hpp"
#include "game/content/builder_kit.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/renderers.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/switches.hpp"

namespace game {

using eng::BuildContext;
using eng::GameObject;
using eng::Json;
using eng::Vec2;

namespace {

using namespace builder_kit;

// A cannon on its base; the barrel (which turns) catches bodies in its mouth.
std::string BuildCannon(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"shootAngle", "force"}); !e.empty()) return e;
  double angle = 0, force = 10;
  if (auto e = BuildContext::ReadNumber(p, "shootAngle", -999, 999, angle); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "force", 0, 10000, force); !e.empty()) return e;
  if (angle != 999 && std::fabs(angle) > 180) return "shootAngle: at most 180 either way, or 999 for a random one";
  std::string err;
  GameObject* base = Child(ctx, target, "Base", {0, -0.35f}, err);
  if (!base) return err;
  Look(*base, "cannon_base", {1.3f, 0.8f}, kFrontOrder + 1);
  GameObject* barrel = Child(ctx, target, "Barrel", {0, 0}, err);
  if (!barrel) return err;
  Look(*barrel, "cannon_barrel", {1.15f, 1.8f}, kFrontOrder);
  auto* mouth = barrel->AddComponent<eng::CircleCollider2D>();
  mouth->isTrigger = true;
  mouth->radius = 0.45f;
  mouth->offset = {0, 0.35f};
  auto* cannon = Ensure<Cannon>(*barrel);
  cannon->shootAngle = static_cast<float>(angle);
  cannon->force = static_cast<float>(force);
  GameObject* burst = Child(ctx, *barrel, "Burst", {0, 0.8f}, err);
  if (!burst) return err;
  auto* ps = burst->AddComponent<eng::ParticleSystem>();
  ps->playOnAwake = false;
  ps->loop = false;
  ps->duration = 0.12f;
  ps->emissionRate = 160;
  ps->coneAngle = 50;
  ps->startSpeed = {2, 5};
  ps->startSize = {0.15f, 0.35f};
  ps->startLifetime = {0.25f, 0.5f};
  ps->startColor = eng::Color::Hex(0xFFE08A);
  ps->endColor = eng::Color::Hex(0xB0B6C8);
  ps->sortingOrder = kFrontOrder + 2;
  cannon->ps = ps;
  return {};
}

// A spring pad: a kinematic plate on a coil; the trigger above the plate feels what rests on it.
std::string BuildSpringPad(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"width"}); !e.empty()) return e;
  double width = 1.4;
  if (auto e = BuildContext::ReadNumber(p, "width", 0.5, 6, width); !e.empty()) return e;
  float w = static_cast<float>(width);
  std::string err;
  GameObject* coil = Child(ctx, target, "Coil", {0, -0.22f}, err);
  if (!coil) return err;
  Look(*coil, "spring_coil", {w * 0.55f, 0.42f}, kBackOrder);
  GameObject* plate = Child(ctx, target, "Plate", {0, 0}, err);
  if (!plate) return err;
  auto* rb = KinematicBody(*plate);
  plate->AddComponent<eng::BoxCollider2D>()->size = {w, 0.2f};
  Look(*plate, "spring_plate", {w + 0.1f, 0.3f}, kFrontOrder);
  GameObject* foot = Child(ctx, target, "Foot", {0, -0.48f}, err);
  if (!foot) return err;
  foot->AddComponent<eng::BoxCollider2D>()->size = {w * 0.8f, 0.14f};
  Look(*foot, "spring_plate", {w * 0.85f, 0.2f}, kFrontOrder);
  auto* zone = target.AddComponent<eng::BoxCollider2D>();
  zone->isTrigger = true;
  zone->size = {w * 0.9f, 0.35f};
  zone->offset = {0, 0.25f};
  Ensure<SpringPad>(target)->padRB = rb;
  return {};
}

// A portal: a round trigger with its mouth at the centre; its partner is the file's.
std::string BuildPortal(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"hue"}); !e.empty()) return e;
  std::string hue = "violet";
  if (p.contains("hue")) {
    if (!p["hue"].is_string() || (p["hue"] != "violet" && p["hue"] != "orange")) return "hue: violet or orange";
    hue = p["hue"].get<std::string>();
  }
  std::string err;
  auto* zone = target.AddComponent<eng::CircleCollider2D>();
  zone->isTrigger = true;
  zone->radius = 0.55f;
  Look(target, hue == "orange" ? "portal_orange" : "portal_violet", {2.0f, 2.0f}, kBackOrder);
  GameObject* mouth = Child(ctx, target, "Mouth", {0, 0}, err);
  if (!mouth) return err;
  auto* portal = Ensure<TeleportPortal>(target);
  portal->pos = mouth;
  return {};
}

// A pad on a rail from `from` to `to` (local to the object), starting `at` of the way along.
std::string BuildDragPad(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"from", "to", "at", "size"}); !e.empty()) return e;
  Vec2 from{-1.5f, 0}, to{1.5f, 0}, size{1.6f, 0.3f};
  double at = 0;
  if (auto e = ReadVec2(p, "from", {-20, -20}, {20, 20}, from); !e.empty()) return e;
  if (auto e = ReadVec2(p, "to", {-20, -20}, {20, 20}, to); !e.empty()) return e;
  if (auto e = ReadVec2(p, "size", {0.2f, 0.1f}, {6, 2}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "at", 0, 1, at); !e.empty()) return e;
  Vec2 d = to - from;
  if (d.Length() < 0.1f) return "to: the rail is too short";
  std::string err;
  GameObject* rail = Child(ctx, target, "Rail", (from + to) * 0.5f, err);
  if (!rail) return err;
  rail->transform().SetLocalRotation(std::atan2(d.y, d.x) * eng::kRad2Deg);
  Look(*rail, "drag_rail", {d.Length() + size.x * 0.6f, 0.32f}, kBackOrder);
  GameObject* a = Child(ctx, target, "PointA", from, err);
  GameObject* b = a ? Child(ctx, target, "PointB", to, err) : nullptr;
  if (!b) return err;
  GameObject* pad = Child(ctx, target, "Pad", Vec2::Lerp(from, to, static_cast<float>(at)), err);
  if (!pad) return err;
  auto* rb = KinematicBody(*pad);
  pad->AddComponent<eng::BoxCollider2D>()->size = size;
  Look(*pad, "drag_pad", size + Vec2{0.08f, 0.08f}, kFrontOrder);
  GameObject* glow = Child(ctx, *pad, "Glow", {0, 0}, err);
  if (!glow) return err;
  Look(*glow, "pad_glow", size + Vec2{0.5f, 0.5f}, kBackOrder + 1);
  auto* mp = pad->AddComponent<MoveablePad>();
  mp->rb = rb;
  mp->pointA = a;
  mp->pointB = b;
  mp->zoneTransform = glow;
  return {};
}

// A blade on a hub that turns while held.
std::string BuildSpinPad(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size"}); !e.empty()) return e;
  Vec2 size{2.4f, 0.3f};
  if (auto e = ReadVec2(p, "size", {0.3f, 0.1f}, {8, 2}, size); !e.empty()) return e;
  std::string err;
  GameObject* ring = Child(ctx, target, "Ring", {0, 0}, err);
  if (!ring) return err;
  float r = std::max(size.x, size.y) + 0.3f;
  Look(*ring, "spin_ring", {r, r}, kBackOrder);
  GameObject* blade = Child(ctx, target, "Blade", {0, 0}, err);
  if (!blade) return err;
  auto* rb = KinematicBody(*blade);
  blade->AddComponent<eng::BoxCollider2D>()->size = size;
  Look(*blade, "spin_pad", size + Vec2{0.08f, 0.08f}, kFrontOrder);
  auto* sp = Ensure<SpinPad>(target);
  sp->rb = rb;
  sp->zone = ring;
  return {};
}

// A wall button a ball strikes; its doors are the file's.
std::string BuildButton(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"threshold"}); !e.empty()) return e;
  double threshold = 1;
  if (auto e = BuildContext::ReadNumber(p, "threshold", 0, 10000, threshold); !e.empty()) return e;
  (void)ctx;
  target.AddComponent<eng::BoxCollider2D>()->size = {0.9f, 0.3f};
  auto* look = Look(target, "remote_button", {1.1f, 0.5f}, kFrontOrder);
  auto* button = Ensure<RemoteButton>(target);
  button->mesh = look;
  button->threshold = static_cast<float>(threshold);
  return {};
}

// A door leaf `size` long from the object's position along its right axis: opening shrinks
// it back to the hinge.
std::string BuildDoor(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size"}); !e.empty()) return e;
  Vec2 size{2, 0.3f};
  if (auto e = ReadVec2(p, "size", {0.3f, 0.1f}, {12, 2}, size); !e.empty()) return e;
  std::string err;
  Look(target, "door_hinge", {0.5f, 0.5f}, kFrontOrder + 1);
  GameObject* leaf = Child(ctx, target, "Leaf", {0, 0}, err);
  if (!leaf) return err;
  GameObject* shape = Child(ctx, *leaf, "Shape", {size.x * 0.5f, 0}, err);
  if (!shape) return err;
  shape->AddComponent<eng::BoxCollider2D>()->size = size;
  Look(*shape, "door_leaf", size + Vec2{0.06f, 0.06f}, kFrontOrder);
  Ensure<RemoteDoor>(target)->pad = leaf;
  return {};
}

// A metal platform moved by one of the movers the file names; a lip at one end lets it push a
// ball along instead of rolling away under it.
std::string BuildPlatform(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "lip"}); !e.empty()) return e;
  Vec2 size{2, 0.3f};
  if (auto e = ReadVec2(p, "size", {0.2f, 0.1f}, {12, 4}, size); !e.empty()) return e;
  std::string lip = "none";
  if (p.contains("lip")) {
    if (!p["lip"].is_string() || (p["lip"] != "none" && p["lip"] != "left" && p["lip"] != "right"))
      return "lip: none, left or right";
    lip = p["lip"].get<std::string>();
  }
  if (!target.GetComponent<eng::Rigidbody2D>()) KinematicBody(target);
  target.AddComponent<eng::BoxCollider2D>()->size = size;
  Look(target, "metal_platform", size + Vec2{0.06f, 0.06f}, kFrontOrder);
  if (lip != "none") {
    std::string err;
    float side = lip == "left" ? -1.0f : 1.0f;
    GameObject* l = Child(ctx, target, "Lip", {side * (size.x * 0.5f - 0.1f), size.y * 0.5f + 0.25f}, err);
    if (!l) return err;
    l->AddComponent<eng::BoxCollider2D>()->size = {0.2f, 0.5f};
    Look(*l, "metal_platform", {0.26f, 0.56f}, kFrontOrder);
  }
  return {};
}

// A fan blowing along the object's right axis; its wind stops at the first solid thing.
std::string BuildFan(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"force", "reach"}); !e.empty()) return e;
  double force = 20, reach = 8;
  if (auto e = BuildContext::ReadNumber(p, "force", -100000, 100000, force); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "reach", 0.5, 30, reach); !e.empty()) return e;
  std::string err;
  Look(target, "fan", {0.9f, 1.2f}, kFrontOrder);
  GameObject* wind = Child(ctx, target, "Wind", {static_cast<float>(reach) / 2, 0}, err);
  if (!wind) return err;
  auto* windLook = Look(*wind, "wind", {static_cast<float>(reach), 1.0f}, kBackOrder);
  auto* area = target.AddComponent<eng::BoxCollider2D>();
  area->isTrigger = true;
  area->size = {static_cast<float>(reach), 1.0f};
  area->offset = {static_cast<float>(reach) / 2, 0};
  target.AddComponent<eng::AreaEffector2D>();
  auto* fan = Ensure<Fan>(target);
  fan->force = static_cast<float>(force);
  fan->distance = fan->maxDistance = static_cast<float>(reach);
  fan->bc = area;
  fan->wind = windLook;
  return {};
}

// A belt of `size` driving what rests on it with `push` newtons along x.
std::string BuildConveyor(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "push"}); !e.empty()) return e;
  Vec2 size{3, 0.4f};
  double push = 40;
  if (auto e = ReadVec2(p, "size", {0.5f, 0.2f}, {12, 2}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "push", -100000, 100000, push); !e.empty()) return e;
  std::string err;
  target.AddComponent<eng::BoxCollider2D>()->size = size;
  Look(target, "conveyor", size + Vec2{0.1f, 0.1f}, kFrontOrder);
  auto* belt = Ensure<Conveyor>(target);
  belt->beltVel = {static_cast<float>(push), 0, 0};
  for (float sx : {-1.0f, 1.0f}) {
    GameObject* g = Child(ctx, target, sx < 0 ? "GearLeft" : "GearRight", {sx * (size.x * 0.5f - size.y * 0.5f), 0}, err);
    if (!g) return err;
    Look(*g, "gear", {size.y * 0.8f, size.y * 0.8f}, kFrontOrder + 1);
    belt->gears.emplace_back(g);
  }
  GameObject* arrow = Child(ctx, target, "Arrow", {0, 0}, err);
  if (!arrow) return err;
  belt->arrowSR = Look(*arrow, "belt_arrow", {size.y * 0.9f, size.y * 0.6f}, kFrontOrder + 1);
  belt->arrow = arrow;
  return {};
}

}  // namespace

void RegisterGadgetBuilders() {
  eng::PrefabBuilders::Register("Fan", BuildFan);
  eng::PrefabBuilders::Register("Conveyor", BuildConveyor);
  eng::PrefabBuilders::Register("Cannon", BuildCannon);
  eng::PrefabBuilders::Register("SpringPad", BuildSpringPad);
  eng::PrefabBuilders::Register("Portal", BuildPortal);
  eng::PrefabBuilders::Register("DragPad", BuildDragPad);
  eng::PrefabBuilders::Register("SpinPad", BuildSpinPad);
  eng::PrefabBuilders::Register("Button", BuildButton);
  eng::PrefabBuilders::Register("Door", BuildDoor);
  eng::PrefabBuilders::Register("Platform", BuildPlatform);
  RegisterHazardBuilders();
}

}  // namespace game
