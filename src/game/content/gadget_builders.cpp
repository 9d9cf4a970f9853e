#include "game/content/gadget_builders.hpp"

#include <cmath>

#include "engine/content/prefab.hpp"
#include "game/content/builder_kit.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/animator.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/props.hpp"
#include "game/physics/gadgets/switches.hpp"

namespace game {

using eng::BuildContext;
using eng::GameObject;
using eng::Json;
using eng::Vec2;

namespace {

using namespace builder_kit;

// An optional first-time hand over a gadget the finger works: "hint" names its store key.
std::string ReadHint(const Json& p, GameObject& gadget, BuildContext& ctx, Vec2 tap, Vec2 slide, GameObject*& out) {
  out = nullptr;
  if (!p.contains("hint")) return {};
  if (!p["hint"].is_string() || p["hint"].get<std::string>().empty() || p["hint"].get<std::string>().size() > 40)
    return "hint: a store key of 1 to 40 characters";
  std::string err;
  GameObject* hand = Child(ctx, gadget, "HandHint", tap, err);
  if (!hand) return err;
  Look(*hand, "gadget_hint_hand", {0.9f, 1.1f}, 40);
  auto* h = hand->AddComponent<GadgetHandHint>();
  h->key = p["hint"].get<std::string>();
  h->tap = tap;
  h->slide = slide;
  out = hand;
  return {};
}

// Optional "path": points (relative to the object) a mover on it travels; they become the
// children of a holder beside it, drawn as small dots.
std::string ReadPath(const Json& p, GameObject& target, BuildContext& ctx, GameObject*& holder) {
  holder = nullptr;
  if (!p.contains("path")) return {};
  const Json& path = p["path"];
  if (!path.is_array() || path.empty() || path.size() > 16) return "path: 1 to 16 points";
  std::string err;
  // Beside the mover, not under it: the path stays where it was laid while the mover runs it.
  GameObject* parent = target.parent();
  holder = parent ? Child(ctx, *parent, (target.name() + "Path").c_str(), target.transform().localPosition().xy(), err)
                  : Child(ctx, target, "Path", {0, 0}, err);
  if (!holder) return err;
  for (size_t i = 0; i < path.size(); ++i) {
    Vec2 at;
    Json one = Json::object();
    one["p"] = path[i];
    if (auto e = ReadVec2(one, "p", {-20, -20}, {20, 20}, at); !e.empty()) return "path: " + e;
    GameObject* pt = Child(ctx, *holder, ("P" + std::to_string(i)).c_str(), at, err);
    if (!pt) return err;
    Look(*pt, "path_dot", {0.22f, 0.22f}, kBackOrder - 1);
  }
  return {};
}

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

// A spring pad: a kinematic plate on a coil that stretches with it; the trigger above the
// plate feels what rests on it.
std::string BuildSpringPad(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"width"}); !e.empty()) return e;
  double width = 1.4;
  if (auto e = BuildContext::ReadNumber(p, "width", 0.5, 6, width); !e.empty()) return e;
  float w = static_cast<float>(width);
  std::string err;
  GameObject* foot = Child(ctx, target, "Foot", {0, -0.48f}, err);
  if (!foot) return err;
  foot->AddComponent<eng::BoxCollider2D>()->size = {w * 0.8f, 0.14f};
  Look(*foot, "spring_plate", {w * 0.85f, 0.2f}, kFrontOrder);
  // The coil grows up from the foot: its holder's origin is its bottom end.
  GameObject* coil = Child(ctx, *foot, "Coil", {0, 0.05f}, err);
  GameObject* coilLook = coil ? Child(ctx, *coil, "Look", {0, 0.21f}, err) : nullptr;
  if (!coilLook) return err;
  Look(*coilLook, "spring_coil", {w * 0.55f, 0.42f}, kBackOrder);
  GameObject* plate = Child(ctx, *foot, "Plate", {0, 0.48f}, err);
  if (!plate) return err;
  auto* rb = KinematicBody(*plate);
  plate->AddComponent<eng::BoxCollider2D>()->size = {w, 0.2f};
  Look(*plate, "spring_plate", {w + 0.1f, 0.3f}, kFrontOrder);
  plate->AddComponent<SpringController>();
  auto* stretch = foot->AddComponent<SpringCompress>();
  stretch->spring = coil;
  stretch->ground = plate;
  // At rest (plate 0.48 above the foot) the coil has its drawn height.
  stretch->distanceScale = 0.8f;
  stretch->distancePos = 0.48f;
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
  if (auto e = BuildContext::CheckKeys(p, {"from", "to", "at", "size", "hint"}); !e.empty()) return e;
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
  GameObject* hand = nullptr;
  if (auto e = ReadHint(p, *pad, ctx, {0.1f, -0.2f}, (to - from) * 0.35f, hand); !e.empty()) return e;
  mp->handTut = hand;
  return {};
}

// A blade on a hub that turns while held.
std::string BuildSpinPad(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "hint"}); !e.empty()) return e;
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
  GameObject* hand = nullptr;
  if (auto e = ReadHint(p, target, ctx, {size.x * 0.3f, -0.2f}, {0, 0}, hand); !e.empty()) return e;
  sp->handTut = hand;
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
  if (auto e = BuildContext::CheckKeys(p, {"size", "lip", "path"}); !e.empty()) return e;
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
  GameObject* path = nullptr;
  if (auto e = ReadPath(p, target, ctx, path); !e.empty()) return e;
  if (path) {
    if (auto* m = target.GetComponent<MoveablePlatform>()) m->wayPointHolder = path;
    if (auto* m = target.GetComponent<TouchMove>()) m->wayPointHolder = path;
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

// A boxing glove on a spring arm punching along the object's up axis; a ball entering the
// box in front of the glove sets it off. Its launch clip carries the "ResetLaunch" event
// `rearm` seconds in, the only way it re-arms.
std::string BuildBoxingGlove(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"force", "rearm"}); !e.empty()) return e;
  double force = 0.25, rearm = 1.2;
  if (auto e = BuildContext::ReadNumber(p, "force", 0.005, 5, force); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "rearm", 0.3, 30, rearm); !e.empty()) return e;
  std::string err;
  Look(target, "glove_box", {1.1f, 0.9f}, kFrontOrder + 1);
  // The housing is solid and round: a ball cannot come to rest inside the picture of it, nor
  // on top of it.
  target.AddComponent<eng::CircleCollider2D>()->radius = 0.45f;
  GameObject* arm = Child(ctx, target, "Arm", {0, 0.45f}, err);
  if (!arm) return err;
  Look(*arm, "spring_coil", {0.35f, 0.6f}, kBackOrder);
  GameObject* glove = Child(ctx, target, "Glove", {0, 0.87f}, err);
  if (!glove) return err;
  auto* rb = KinematicBody(*glove);
  glove->AddComponent<eng::CircleCollider2D>()->radius = 0.36f;
  auto* look = Look(*glove, "boxing_glove", {0.85f, 0.85f}, kFrontOrder + 2);
  auto* zone = target.AddComponent<eng::BoxCollider2D>();
  zone->isTrigger = true;
  // From the glove's face out: a ball that comes to rest against the glove is punched too.
  zone->size = {0.9f, 1.3f};
  zone->offset = {0, 1.4f};
  auto* ani = target.AddComponent<eng::Animator>();
  eng::AnimationClip launch;
  launch.name = "Launch";
  launch.length = static_cast<float>(rearm);
  launch.events.push_back({static_cast<float>(rearm), "ResetLaunch"});
  ani->AddClip(launch);
  ani->AddTriggerTransition("Launch", "Launch");
  auto* hand = Ensure<BoxingHand>(target);
  hand->handRB = rb;
  hand->renderer = look;
  hand->ani = ani;
  hand->force = static_cast<float>(force);
  return {};
}

// A paddle hinged at the object's position, `length` long along its right axis, that winds
// up by `toAngle` degrees when a ball enters the space above it and snaps back.
std::string BuildSpringBar(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"length", "toAngle", "rotateVel"}); !e.empty()) return e;
  double length = 2.4, toAngle = 30, vel = 0.4;
  if (auto e = BuildContext::ReadNumber(p, "length", 0.5, 8, length); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "toAngle", -180, 180, toAngle); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "rotateVel", 0.01, 45, vel); !e.empty()) return e;
  const float len = static_cast<float>(length);
  std::string err;
  GameObject* paddle = Child(ctx, target, "Paddle", {0, 0}, err);
  if (!paddle) return err;
  auto* rb = KinematicBody(*paddle);
  auto* box = paddle->AddComponent<eng::BoxCollider2D>();
  box->size = {len, 0.25f};
  box->offset = {len * 0.5f, 0};
  GameObject* look = Child(ctx, *paddle, "Look", {len * 0.5f, 0}, err);
  if (!look) return err;
  Look(*look, "spring_bar", {len + 0.1f, 0.35f}, kFrontOrder);
  GameObject* hinge = Child(ctx, target, "Hinge", {0, 0}, err);
  if (!hinge) return err;
  Look(*hinge, "door_hinge", {0.5f, 0.5f}, kFrontOrder + 1);
  auto* zone = target.AddComponent<eng::BoxCollider2D>();
  zone->isTrigger = true;
  zone->size = {len * 0.8f, 0.6f};
  zone->offset = {len * 0.55f, 0.45f};
  auto* bar = Ensure<SpringBar>(target);
  bar->rb = rb;
  bar->toAngle = static_cast<float>(toAngle);
  bar->rotateVel = static_cast<float>(vel);
  return {};
}

// A floor plate anything presses by entering it; the door it opens is the file's.
std::string BuildDoorButton(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"width"}); !e.empty()) return e;
  double width = 1.2;
  if (auto e = BuildContext::ReadNumber(p, "width", 0.4, 6, width); !e.empty()) return e;
  const float w = static_cast<float>(width);
  std::string err;
  target.AddComponent<eng::BoxCollider2D>()->size = {w + 0.2f, 0.16f};
  GameObject* cap = Child(ctx, target, "Cap", {0, 0.12f}, err);
  if (!cap) return err;
  Look(target, "door_button_base", {w + 0.3f, 0.3f}, kFrontOrder);
  Look(*cap, "door_button", {w, 0.2f}, kFrontOrder + 1);
  auto* zone = target.AddComponent<eng::BoxCollider2D>();
  zone->isTrigger = true;
  zone->size = {w, 0.3f};
  zone->offset = {0, 0.3f};
  auto* ani = target.AddComponent<eng::Animator>();
  eng::AnimationClip down;
  down.name = "Pressed";
  down.length = 0.15f;
  down.tracks.push_back(eng::Track::Of(eng::AnimProperty::Position, "Cap").Key(0, Vec2{0, 0}).Key(0.15f, Vec2{0, -0.1f}));
  ani->AddClip(down);
  ani->AddBoolTransition("Active", true, "Pressed");
  Ensure<DoorButton>(target)->anim = ani;
  return {};
}

// A hatch hinged at the object's position, `size` along its right axis, that swings by
// `swing` degrees when its animator's "Open" is set.
std::string BuildHatch(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "swing"}); !e.empty()) return e;
  Vec2 size{2, 0.3f};
  double swing = -90;
  if (auto e = ReadVec2(p, "size", {0.3f, 0.1f}, {12, 2}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "swing", -180, 180, swing); !e.empty()) return e;
  std::string err;
  Look(target, "door_hinge", {0.5f, 0.5f}, kFrontOrder + 1);
  GameObject* leaf = Child(ctx, target, "Leaf", {0, 0}, err);
  GameObject* shape = leaf ? Child(ctx, *leaf, "Shape", {size.x * 0.5f, 0}, err) : nullptr;
  if (!shape) return err;
  shape->AddComponent<eng::BoxCollider2D>()->size = size;
  Look(*shape, "door_leaf", size + Vec2{0.06f, 0.06f}, kFrontOrder);
  auto* ani = target.AddComponent<eng::Animator>();
  eng::AnimationClip open;
  open.name = "Open";
  open.length = 0.35f;
  open.tracks.push_back(eng::Track::Of(eng::AnimProperty::Rotation, "Leaf").Key(0, 0.0f).Key(0.35f, static_cast<float>(swing), eng::Ease::OutQuad));
  ani->AddClip(open);
  ani->AddBoolTransition("Open", true, "Open");
  return {};
}

// A round prop tagged "Sphere": portals, buttons and cannons take it as they take a ball.
std::string BuildSphere(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"radius", "mass"}); !e.empty()) return e;
  double radius = 0.4, mass = 2;
  if (auto e = BuildContext::ReadNumber(p, "radius", 0.05, 5, radius); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.01, 1000, mass); !e.empty()) return e;
  target.SetTag("Sphere");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  rb->angularDrag = 0.2f;
  auto* cc = target.AddComponent<eng::CircleCollider2D>();
  cc->radius = static_cast<float>(radius);
  cc->friction = 0.4f;
  cc->bounciness = 0.2f;
  const Vec2 d{static_cast<float>(radius * 2), static_cast<float>(radius * 2)};
  Look(target, "sphere", d, 29);
  std::string err;
  GameObject* shine = ctx.CreateChild(target, "Mask", err);
  if (!shine) return err;
  Look(*shine, "ball_shine", d, 31);
  Ensure<Sphere>(target)->mask = shine;
  return {};
}

// A heavy stone block: tagged "Block", it thuds on hard hits and clacks on blocks and ground.
std::string BuildBlock(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "mass", "threshold"}); !e.empty()) return e;
  Vec2 size{1, 1};
  double mass = 6, threshold = 800;
  if (auto e = ReadVec2(p, "size", {0.2f, 0.2f}, {8, 8}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.01, 1000, mass); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "threshold", 0, 1e7, threshold); !e.empty()) return e;
  target.SetTag("Block");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  auto* box = target.AddComponent<eng::BoxCollider2D>();
  box->size = size;
  box->friction = 0.6f;
  Look(target, "stone_block", size + Vec2{0.04f, 0.04f}, kFrontOrder);
  auto* block = Ensure<PhysicBlock>(target);
  block->rb = rb;
  block->threshold = static_cast<float>(threshold);
  Ensure<BlockController>(target);
  return {};
}

// A loose wooden stick that clacks when it strikes something.
std::string BuildStick(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "mass"}); !e.empty()) return e;
  Vec2 size{2, 0.2f};
  double mass = 1;
  if (auto e = ReadVec2(p, "size", {0.2f, 0.05f}, {10, 2}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.01, 1000, mass); !e.empty()) return e;
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  target.AddComponent<eng::BoxCollider2D>()->size = size;
  Look(target, "stick", size + Vec2{0.04f, 0.04f}, kFrontOrder);
  Ensure<StickController>(target)->_rigid = rb;
  return {};
}

// A fixed shape in one of the six colours, a box or a disc: coloured boxes count as ground.
std::string BuildColorShape(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "color", "circle"}); !e.empty()) return e;
  Vec2 size{1.5f, 0.4f};
  if (auto e = ReadVec2(p, "size", {0.1f, 0.1f}, {20, 20}, size); !e.empty()) return e;
  static const char* kNames[6] = {"brown", "blue", "pink", "green", "yellow", "orange"};
  int color = 1;
  if (p.contains("color")) {
    color = -1;
    for (int i = 0; i < 6; ++i)
      if (p["color"].is_string() && p["color"] == kNames[i]) color = i;
    if (color < 0) return "color: brown, blue, pink, green, yellow or orange";
  }
  bool circle = false;
  if (p.contains("circle")) {
    if (!p["circle"].is_boolean()) return "circle: true or false";
    circle = p["circle"].get<bool>();
  }
  if (circle) target.AddComponent<eng::CircleCollider2D>()->radius = std::min(size.x, size.y) * 0.5f;
  else target.AddComponent<eng::BoxCollider2D>()->size = size;
  auto* look = Look(target, circle ? "color_disc" : "color_box", size, kFrontOrder);
  auto* c = Ensure<ColorObjectController>(target);
  c->spriteRenderer = look;
  c->color = color;
  c->isCircle = circle;
  return {};
}

// The pivot a RotateAroundObj orbits: a bolt drawn on the scenery.
std::string BuildPivot(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {}); !e.empty()) return e;
  Look(target, "door_hinge", {0.45f, 0.45f}, kBackOrder);
  return {};
}

}  // namespace

void RegisterGadgetBuilders() {
  eng::PrefabBuilders::Register("BoxingGlove", BuildBoxingGlove);
  eng::PrefabBuilders::Register("SpringBar", BuildSpringBar);
  eng::PrefabBuilders::Register("DoorButton", BuildDoorButton);
  eng::PrefabBuilders::Register("Hatch", BuildHatch);
  eng::PrefabBuilders::Register("Sphere", BuildSphere);
  eng::PrefabBuilders::Register("Block", BuildBlock);
  eng::PrefabBuilders::Register("Stick", BuildStick);
  eng::PrefabBuilders::Register("ColorShape", BuildColorShape);
  eng::PrefabBuilders::Register("Pivot", BuildPivot);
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
