// Level-file builders of what blows up or destroys: bombs, TNT, saws, lasers, spikes and
// wooden crates.
#include <cmath>

#include "engine/content/prefab.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/content/gadget_builders.hpp"
#include "game/layers.hpp"
#include "game/physics/gadgets/hazards.hpp"

namespace game {

using eng::BuildContext;
using eng::GameObject;
using eng::Json;
using eng::Vec2;

namespace {

constexpr int kBackOrder = 12;
constexpr int kFrontOrder = 14;

eng::SpriteRenderer* Look(GameObject& go, const char* sprite, Vec2 size, int order) {
  auto* r = go.AddComponent<eng::SpriteRenderer>();
  r->sprite = sprite;
  r->size = size;
  r->sortingOrder = order;
  return r;
}

GameObject* Child(BuildContext& ctx, GameObject& parent, const char* name, Vec2 at, std::string& err) {
  GameObject* g = ctx.CreateChild(parent, name, err);
  if (g) g->transform().SetLocalPosition({at, 0});
  return g;
}

template <typename T>
T* Ensure(GameObject& go) {
  auto* c = go.GetComponent<T>();
  return c ? c : go.AddComponent<T>();
}

// A round bomb on a body of its own. `threshold` is the ball's impact energy in joules that
// sets it off: with balls of mass 8 a threshold of 5 would blow at a nudge, so each level
// states it.
std::string BuildBomb(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"radius", "force", "threshold", "mass", "fixed"}); !e.empty()) return e;
  double radius = 2, force = 5, threshold = 5, mass = 1;
  if (auto e = BuildContext::ReadNumber(p, "radius", 0.3, 8, radius); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "force", 0, 2000, force); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "threshold", 0.1, 100000, threshold); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.05, 100, mass); !e.empty()) return e;
  const bool fixed = p.contains("fixed") && p["fixed"].is_boolean() && p["fixed"].get<bool>();
  target.SetTag("Bomb");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  if (fixed) rb->bodyType = eng::RigidbodyType2D::Kinematic;
  auto* cc = target.AddComponent<eng::CircleCollider2D>();
  cc->radius = 0.42f;
  cc->friction = 0.5f;
  Look(target, "bomb", {1.1f, 1.1f}, kFrontOrder + 2);
  auto* bomb = Ensure<Bomb>(target);
  bomb->radius = static_cast<float>(radius);
  bomb->force = static_cast<float>(force);
  bomb->maxImpactForce = static_cast<float>(threshold);
  return {};
}

// A crate of TNT standing on whatever is under it; the fuse trigger hugs the crate.
std::string BuildTNT(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"radius", "force", "fuse", "mass"}); !e.empty()) return e;
  double radius = 2.2, force = 20, fuse = 1, mass = 2;
  if (auto e = BuildContext::ReadNumber(p, "radius", 0.5, 8, radius); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "force", 0, 2000, force); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "fuse", 0.1, 5, fuse); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.1, 100, mass); !e.empty()) return e;
  target.SetTag("TNT");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  auto* bc = target.AddComponent<eng::BoxCollider2D>();
  bc->size = {0.9f, 0.9f};
  bc->friction = 0.6f;
  auto* trigger = target.AddComponent<eng::BoxCollider2D>();
  trigger->isTrigger = true;
  trigger->size = {1.06f, 1.06f};
  std::string err;
  GameObject* crate = Child(ctx, target, "Crate", {0, 0}, err);
  if (!crate) return err;
  Look(*crate, "tnt_crate", {1.0f, 1.0f}, kFrontOrder + 1);
  GameObject* grip = Child(ctx, target, "HandGrip", {0, 0.62f}, err);
  if (!grip) return err;
  Look(*grip, "tnt_plunger", {0.55f, 0.45f}, kFrontOrder);
  GameObject* spark = Child(ctx, target, "Spark", {0.22f, 0.86f}, err);
  if (!spark) return err;
  auto* sparkLook = Look(*spark, "spark", {0.35f, 0.35f}, kFrontOrder + 3);
  auto* tnt = Ensure<TNT>(target);
  tnt->radius = static_cast<float>(radius);
  tnt->maxForce = static_cast<float>(force);
  tnt->fuseTime = static_cast<float>(fuse);
  tnt->tntSPrite = crate;
  tnt->handGrip = grip;
  tnt->fuse = trigger;
  tnt->bc = bc;
  tnt->fuseLook = sparkLook;
  return {};
}

// A round blade on a kinematic hub.
std::string BuildSaw(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"radius", "speed"}); !e.empty()) return e;
  double radius = 0.8, speed = 5;
  if (auto e = BuildContext::ReadNumber(p, "radius", 0.2, 4, radius); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "speed", -30, 30, speed); !e.empty()) return e;
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->bodyType = eng::RigidbodyType2D::Kinematic;
  target.AddComponent<eng::CircleCollider2D>()->radius = static_cast<float>(radius * 0.9);
  const float d = static_cast<float>(radius * 2.1);
  Look(target, "saw_blade", {d, d}, kFrontOrder + 1);
  auto* saw = Ensure<Saw>(target);
  saw->rb = rb;
  saw->speed = static_cast<float>(speed);
  saw->angle = target.transform().localRotation();
  return {};
}

// A laser gun shooting along its up axis.
std::string BuildLaser(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {}); !e.empty()) return e;
  target.AddComponent<eng::BoxCollider2D>()->size = {0.6f, 0.5f};
  Look(target, "laser_gun", {0.8f, 0.75f}, kFrontOrder + 1);
  std::string err;
  GameObject* muzzle = Child(ctx, target, "Muzzle", {0, 0.3f}, err);
  if (!muzzle) return err;
  auto* laser = Ensure<Laser>(*muzzle);
  // The beam goes over ropes and through the screen's effects.
  laser->mask = static_cast<int>(~(LayerBit(layer::Rope) | LayerBit(layer::UI) | LayerBit(layer::Effect) |
                                   LayerBit(layer::BackGround)));
  GameObject* beam = Child(ctx, *muzzle, "Beam", {0, 5}, err);
  if (!beam) return err;
  laser->lr = Look(*beam, "laser_beam", {0.28f, 10}, kBackOrder);
  return {};
}

// A row of spikes `width` wide on a solid base.
std::string BuildSpikes(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"width"}); !e.empty()) return e;
  double width = 2;
  if (auto e = BuildContext::ReadNumber(p, "width", 0.4, 12, width); !e.empty()) return e;
  const float w = static_cast<float>(width);
  auto* bc = target.AddComponent<eng::BoxCollider2D>();
  bc->size = {w, 0.45f};
  bc->offset = {0, 0.02f};
  Look(target, "spikes", {w, 0.6f}, kFrontOrder);
  Ensure<SpikeTrap>(target);
  return {};
}

// A wooden crate on a body of its own, gone when tapped.
std::string BuildWoodBox(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "mass", "fixed", "hint"}); !e.empty()) return e;
  double mass = 3;
  Vec2 size{1, 1};
  if (p.contains("size")) {
    const Json& j = p["size"];
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return "size: expected [w, h]";
    size = {j[0].get<float>(), j[1].get<float>()};
    if (!(size.x >= 0.3f && size.x <= 8 && size.y >= 0.3f && size.y <= 8)) return "size: out of range";
  }
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.05, 200, mass); !e.empty()) return e;
  const bool fixed = p.contains("fixed") && p["fixed"].is_boolean() && p["fixed"].get<bool>();
  const bool hint = p.contains("hint") && p["hint"].is_boolean() && p["hint"].get<bool>();
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  if (fixed) rb->bodyType = eng::RigidbodyType2D::Kinematic;
  auto* bc = target.AddComponent<eng::BoxCollider2D>();
  bc->size = size;
  bc->friction = 0.6f;
  Look(target, "wood_box", size, kFrontOrder);
  auto* box = Ensure<WoodBox>(target);
  if (hint) {
    std::string err;
    GameObject* h = Child(ctx, target, "HandTut", {size.x * 0.35f, -size.y * 0.2f}, err);
    if (!h) return err;
    Look(*h, "tap_hint", {0.9f, 0.9f}, kFrontOrder + 5);
    box->handTut = h;
  }
  return {};
}

}  // namespace

void RegisterHazardBuilders() {
  eng::PrefabBuilders::Register("Bomb", BuildBomb);
  eng::PrefabBuilders::Register("TNT", BuildTNT);
  eng::PrefabBuilders::Register("Saw", BuildSaw);
  eng::PrefabBuilders::Register("Laser", BuildLaser);
  eng::PrefabBuilders::Register("Spikes", BuildSpikes);
  eng::PrefabBuilders::Register("WoodBox", BuildWoodBox);
}

}  // namespace game
