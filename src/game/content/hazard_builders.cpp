// Level-file builders of what blows up or destroys (bombs, TNT, saws, lasers, spikes,
// wooden crates) and of water and air (pools, waterfalls, liquid, bubble zones, balloons,
// pumps, pipes).
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/prefab.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/content/builder_kit.hpp"
#include "game/content/gadget_builders.hpp"
#include "game/layers.hpp"
#include "game/physics/gadgets/floaters.hpp"
#include "game/physics/gadgets/glass.hpp"
#include "game/physics/gadgets/hazards.hpp"

namespace game {

using eng::BuildContext;
using eng::GameObject;
using eng::Json;
using eng::Vec2;

namespace {

using namespace builder_kit;

// A round bomb on a body of its own. `threshold` is the ball's impact energy in joules that
// sets it off: with balls of mass 8 a threshold of 5 would blow at a nudge, so each level
// states it.
std::string BuildBomb(const Json& p, GameObject& target, BuildContext&) {
  // A check that fails returns its text and ends the build before a component is added. The empty
  // string returned at the end means success, and the other builders follow the same convention.
  if (auto e = BuildContext::CheckKeys(p, {"radius", "force", "threshold", "mass", "fixed"}); !e.empty()) return e;
  double radius = 2, force = 5, threshold = 5, mass = 1;
  if (auto e = BuildContext::ReadNumber(p, "radius", 0.3, 8, radius); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "force", 0, 2000, force); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "threshold", 0.1, 100000, threshold); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.05, 100, mass); !e.empty()) return e;
  // A value that is not a boolean counts as false and raises no error here, so "fixed": 1 gives a
  // loose bomb. The type is tested first so that get<bool> is not called on a number or a string.
  const bool fixed = p.contains("fixed") && p["fixed"].is_boolean() && p["fixed"].get<bool>();
  target.SetTag("Bomb");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  if (fixed) rb->bodyType = eng::RigidbodyType2D::Kinematic;
  auto* cc = target.AddComponent<eng::CircleCollider2D>();
  // The body's size is constant and has nothing to do with the level's `radius`, which goes to the
  // Bomb component below. At 0.42 the collider stays inside the picture, whose half width is 0.55.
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
  // The trigger reaches (1.06 - 0.9) / 2 = 0.08 beyond the solid box on each side. Something that
  // only rests against the crate therefore already overlaps it, which the solid box alone would
  // not allow.
  trigger->size = {1.06f, 1.06f};
  std::string err;
  // When Child gives null, the text it left in err becomes the builder's result. The parts are
  // separate children so that TNT can hold the crate and the plunger each on its own.
  GameObject* crate = Child(ctx, target, "Crate", {0, 0}, err);
  if (!crate) return err;
  Look(*crate, "tnt_crate", {1.0f, 1.0f}, kFrontOrder + 1);
  GameObject* grip = Child(ctx, target, "HandGrip", {0, 0.62f}, err);
  if (!grip) return err;
  // The plunger is 0.45 high around y = 0.62, so its foot is at 0.395, below the crate's top edge
  // at 0.5. Its order is one lower than the crate's, which hides that overlap.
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
  // Both colliders are boxes on the same object, so a lookup by type could not tell them apart.
  // They are handed over by pointer: the trigger as `fuse`, the solid box as `bc`.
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
  // The range is symmetric around 0 because the sign carries the direction of the turn; 0 gives a
  // blade that stands still.
  if (auto e = BuildContext::ReadNumber(p, "speed", -30, 30, speed); !e.empty()) return e;
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->bodyType = eng::RigidbodyType2D::Kinematic;
  // The collider is a little smaller than the blade and the picture a little larger. A radius of
  // 0.8 gives a collider of 0.72 and a picture 1.68 wide, so the teeth show 0.12 beyond what
  // touches.
  target.AddComponent<eng::CircleCollider2D>()->radius = static_cast<float>(radius * 0.9);
  const float d = static_cast<float>(radius * 2.1);
  Look(target, "saw_blade", {d, d}, kFrontOrder + 1);
  auto* saw = Ensure<Saw>(target);
  saw->rb = rb;
  saw->speed = static_cast<float>(speed);
  // The starting angle is read from the transform at this moment, so a blade placed at a slant
  // starts from that slant. A rotation given to the object after the build is not picked up here.
  saw->angle = target.transform().localRotation();
  return {};
}

// A laser gun shooting along its up axis.
std::string BuildLaser(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {}); !e.empty()) return e;
  target.AddComponent<eng::BoxCollider2D>()->size = {0.6f, 0.5f};
  Look(target, "laser_gun", {0.8f, 0.75f}, kFrontOrder + 1);
  std::string err;
  // The Laser component goes on this child and not on the gun. The gun's box ends at 0.5 / 2 =
  // 0.25, so the muzzle at 0.3 lies just outside the gun's own collider.
  GameObject* muzzle = Child(ctx, target, "Muzzle", {0, 0.3f}, err);
  if (!muzzle) return err;
  auto* laser = Ensure<Laser>(*muzzle);
  // The beam goes over ropes and through the screen's effects.
  laser->mask = static_cast<int>(~(LayerBit(layer::Rope) | LayerBit(layer::UI) | LayerBit(layer::Effect) |
                                   LayerBit(layer::BackGround)));
  // The beam picture is 10 long and centred 5 above the muzzle, so it starts at the muzzle and
  // runs from 0 to 10 along the up axis. A change of its length needs the offset changed to half
  // of it.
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
  // The box's top is at 0.02 + 0.225 = 0.245 while the picture's tips are at 0.3. The tips thus
  // sink about 0.055 into what lands on them before the solid base stops it.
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
  if (auto e = ReadVec2(p, "size", {0.3f, 0.3f}, {8, 8}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.05, 200, mass); !e.empty()) return e;
  const bool fixed = p.contains("fixed") && p["fixed"].is_boolean() && p["fixed"].get<bool>();
  const bool hint = p.contains("hint") && p["hint"].is_boolean() && p["hint"].get<bool>();
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  // A kinematic body is not moved by gravity or by hits, so with `fixed` the crate hangs where the
  // level puts it and `mass` no longer decides how it moves.
  if (fixed) rb->bodyType = eng::RigidbodyType2D::Kinematic;
  auto* bc = target.AddComponent<eng::BoxCollider2D>();
  bc->size = size;
  bc->friction = 0.6f;
  Look(target, "wood_box", size, kFrontOrder);
  auto* box = Ensure<WoodBox>(target);
  if (hint) {
    std::string err;
    // The hand's place is a fraction of the crate's size, so it stays on the lower right part of a
    // crate of whatever shape: (0.35, -0.2) for 1 by 1, (1.4, -0.2) for 4 by 1. Without `hint`,
    // handTut is not set here.
    GameObject* h = Child(ctx, target, "HandTut", {size.x * 0.35f, -size.y * 0.2f}, err);
    if (!h) return err;
    Look(*h, "tap_hint", {0.9f, 0.9f}, kFrontOrder + 5);
    box->handTut = h;
  }
  return {};
}

// A pool `size` wide and deep, its surface at the top; the water slows what sinks in it.
std::string BuildWater(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size", "lift"}); !e.empty()) return e;
  Vec2 size{3, 1.5f};
  double lift = 0;
  if (auto e = ReadVec2(p, "size", {0.5f, 0.3f}, {12, 10}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "lift", 0, 10000, lift); !e.empty()) return e;
  auto* area = target.AddComponent<eng::BoxCollider2D>();
  area->isTrigger = true;
  area->size = size;
  // Still water has no effector: one that is on keeps the level from reading as settled.
  if (lift > 0) {
    // The push is given in world angles, so it points straight up even when the pool is rotated.
    // The drag is part of the effector too, so with a lift of 0 this builder adds neither push nor
    // drag.
    auto* eff = target.AddComponent<eng::AreaEffector2D>();
    eff->forceAngle = 90;
    eff->useGlobalAngle = true;
    eff->forceMagnitude = static_cast<float>(lift);
    eff->drag = 2.5f;
  }
  // Order +4 puts the water over crates (+0), bombs (+2) and TNT (up to +3), so what sinks in is
  // drawn behind it. Only the tap hints and the front of a glass go above.
  Look(target, "water", size, kFrontOrder + 4);
  std::string err;
  // A marker without a picture at the middle of the top edge: a pool 1.5 deep has it at y = 0.75.
  // WaterZone gets the object itself, so the marker follows the pool when that moves.
  GameObject* surface = Child(ctx, target, "Surface", {0, size.y * 0.5f}, err);
  if (!surface) return err;
  Ensure<WaterZone>(target)->pos = surface;
  return {};
}

// A waterfall made of pictures only. No body, collider or effector is added here, so what is built
// does not stop or push what passes through it.
std::string BuildWaterfall(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"size"}); !e.empty()) return e;
  Vec2 size{1, 4};
  if (auto e = ReadVec2(p, "size", {0.2f, 0.5f}, {8, 20}, size); !e.empty()) return e;
  std::string err;
  GameObject* top = Child(ctx, target, "Lip", {0, size.y * 0.5f}, err);
  if (!top) return err;
  // The lip is 0.3 wider than the fall, 0.15 on each side, and is centred on its top edge. The
  // fall is drawn one order lower, so the lip covers the line where it begins.
  Look(*top, "water", {size.x + 0.3f, 0.3f}, kBackOrder);
  GameObject* fall = Child(ctx, target, "Fall", {0, 0}, err);
  if (!fall) return err;
  auto* r = Look(*fall, "waterfall", size, kBackOrder - 1);
  Ensure<Waterfall>(target)->renderer = r;
  return {};
}

// `count` drops of liquid over an area `size` around the object, drawn as one blob.
std::string BuildLiquid(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"count", "size", "drop", "mass", "pulse"}); !e.empty()) return e;
  double count = 40, drop = 0.12, mass = 0.05;
  Vec2 size{1.5f, 1};
  if (auto e = BuildContext::ReadNumber(p, "count", 1, 400, count); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "drop", 0.05, 0.5, drop); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.01, 2, mass); !e.empty()) return e;
  // A size of 0 is allowed on both axes, unlike for the other builders: the area may shrink to a
  // line or a point.
  if (auto e = ReadVec2(p, "size", {0, 0}, {12, 12}, size); !e.empty()) return e;
  std::string err;
  GameObject* tpl = Child(ctx, target, "Drop", {0, 0}, err);
  if (!tpl) return err;
  tpl->SetLayer(layer::Liquid);
  auto* rb = tpl->AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  rb->linearDrag = 0.3f;
  auto* cc = tpl->AddComponent<eng::CircleCollider2D>();
  cc->radius = static_cast<float>(drop);
  cc->friction = 0.02f;
  // The template is a real object in the level, so it is switched off once its components are on.
  // Left active, it would fall as one drop more than `count`.
  tpl->SetActive(false);
  auto* gen = Ensure<LiquidGenarate>(target);
  // The number is read as a double and cut to a whole one, so 40.9 gives 40. The lower limit of 1
  // in the check above keeps the cut from ending at 0.
  gen->_numLiquid = static_cast<int>(count);
  gen->_width = size.x;
  gen->_height = size.y;
  gen->liquidTemplate = tpl;
  auto* look = target.AddComponent<LiquidManager>();
  // The same `drop` sets the template's collider and the radius used for drawing. Keep the two
  // equal, or the liquid would look fuller or thinner than the space it takes up.
  look->dropRadius = static_cast<float>(drop);
  look->color = eng::Color::Hex(0x3FA9F5, 0.92f);
  look->sortingOrder = kFrontOrder + 3;
  if (p.contains("pulse") && p["pulse"].is_boolean() && p["pulse"].get<bool>())
    Ensure<AlphaChannelPicker>(target)->WSpawner = look;
  return {};
}

// A round trigger with its picture on a child. BubbleZone is handed both, so it can work on the
// picture without touching the object that carries the collider.
std::string BuildBubbleZone(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"radius"}); !e.empty()) return e;
  double radius = 0.8;
  if (auto e = BuildContext::ReadNumber(p, "radius", 0.3, 3, radius); !e.empty()) return e;
  auto* c = target.AddComponent<eng::CircleCollider2D>();
  c->isTrigger = true;
  c->radius = static_cast<float>(radius);
  std::string err;
  GameObject* look = Child(ctx, target, "Look", {0, 0}, err);
  if (!look) return err;
  // The picture is 2.2 radii wide against the trigger's 2: a radius of 0.8 gives 1.76 drawn and
  // 1.6 felt. Something must therefore enter the drawn rim slightly before it counts as inside.
  const float d = static_cast<float>(radius * 2.2);
  Look(*look, "bubble_zone", {d, d}, kBackOrder);
  auto* z = Ensure<BubbleZone>(target);
  z->c = c;
  z->look = look;
  return {};
}

// A balloon; the rope it carries is the file's (a rope hooked at its top to the balloon).
std::string BuildBalloon(const Json& p, GameObject& target, BuildContext&) {
  if (auto e = BuildContext::CheckKeys(p, {"lift", "mass"}); !e.empty()) return e;
  double lift = 1.5, mass = 1;
  if (auto e = BuildContext::ReadNumber(p, "lift", 0, 20, lift); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.05, 50, mass); !e.empty()) return e;
  target.SetTag("Balloon");
  target.SetLayer(layer::Balloon);
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  // Negative gravity makes the balloon fall upwards, and `lift` is the factor. With a lift of 1.5
  // and a mass of 1 it holds a hanging load of mass 1.5 in balance; a heavier one drags it down. A
  // lift of 0 leaves it weightless.
  rb->gravityScale = -static_cast<float>(lift);
  rb->linearDrag = 0.4f;
  auto* cc = target.AddComponent<eng::CircleCollider2D>();
  cc->radius = 0.5f;
  // The circle is raised by 0.1, so it spans -0.4 to 0.6 while the picture spans -0.725 to 0.725.
  // The lower tip of the picture is left without a collider.
  cc->offset = {0, 0.1f};
  cc->friction = 0.05f;  // slick, so it slides up a slanted ceiling
  Look(target, "balloon", {1.1f, 1.45f}, kFrontOrder + 2);
  Ensure<Balloon>(target)->rb = rb;
  return {};
}

// A bellows blowing along its right axis over `reach`; each tap a puff of `force` newtons.
std::string BuildPump(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"force", "reach", "hint"}); !e.empty()) return e;
  double force = 400, reach = 3;
  if (auto e = BuildContext::ReadNumber(p, "force", 0, 100000, force); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "reach", 0.5, 12, reach); !e.empty()) return e;
  const float r = static_cast<float>(reach);
  target.AddComponent<eng::BoxCollider2D>()->size = {1.0f, 0.9f};
  Look(target, "pump", {1.3f, 1.1f}, kFrontOrder + 1);
  auto* area = target.AddComponent<eng::BoxCollider2D>();
  area->isTrigger = true;
  area->size = {r, 1.2f};
  // The offset is the centre of the area, so half the reach is added to its near edge at 0.6. A
  // reach of 3 gives a centre of 2.1 and an area from 0.6 to 3.6, starting 0.1 beyond the solid
  // box, which ends at 0.5.
  area->offset = {0.6f + r * 0.5f, 0};
  auto* eff = target.AddComponent<eng::AreaEffector2D>();
  eff->forceMagnitude = static_cast<float>(force);
  std::string err;
  GameObject* puff = Child(ctx, target, "Puff", {0.75f, 0}, err);
  if (!puff) return err;
  auto* ps = puff->AddComponent<eng::ParticleSystem>();
  // With playOnAwake and loop both off, the emitter stays quiet until it is played, and each play
  // ends by itself. 0.2 seconds at a rate of 120 makes about 24 particles a puff.
  ps->playOnAwake = false;
  ps->loop = false;
  ps->duration = 0.2f;
  ps->emissionRate = 120;
  ps->coneAngle = 25;
  ps->startSpeed = {3, 6};
  ps->startSize = {0.2f, 0.4f};
  ps->startLifetime = {0.25f, 0.45f};
  ps->startColor = eng::Color::Hex(0xFFFFFF, 0.8f);
  ps->endColor = eng::Color::Hex(0xCFE8FF, 0.0f);
  ps->sortingOrder = kFrontOrder + 2;
  // Turning by -90 degrees brings the child's up axis onto the pump's right axis, the side on
  // which the area lies.
  puff->transform().SetLocalRotation(-90);
  auto* pump = Ensure<Pump>(target);
  pump->effector = eff;
  pump->bc = area;
  pump->ps = ps;
  // The hint comes last, when `pump` exists to take it. As with the other flags, a value that is
  // not a boolean just means no hint.
  if (p.contains("hint") && p["hint"].is_boolean() && p["hint"].get<bool>()) {
    GameObject* h = Child(ctx, target, "HandTut", {0.2f, -0.3f}, err);
    if (!h) return err;
    Look(*h, "tap_hint", {0.9f, 0.9f}, kFrontOrder + 5);
    pump->handTut = h;
  }
  return {};
}

// A pipe blowing a steady stream along its up axis over `reach`.
std::string BuildPipe(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"power", "reach"}); !e.empty()) return e;
  double power = 5, reach = 4;
  if (auto e = BuildContext::ReadNumber(p, "power", 0, 50000, power); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "reach", 0.5, 14, reach); !e.empty()) return e;
  const float r = static_cast<float>(reach);
  target.AddComponent<eng::BoxCollider2D>()->size = {0.8f, 0.9f};
  Look(target, "pipe", {0.95f, 1.1f}, kFrontOrder + 1);
  std::string err;
  GameObject* blade = Child(ctx, target, "Blade", {0, 0.3f}, err);
  if (!blade) return err;
  Look(*blade, "gear", {0.5f, 0.5f}, kFrontOrder + 2);
  // A reach of 4 gives a centre of 0.55 + 2 = 2.55, so the stream runs from 0.55 to 4.55 and
  // begins 0.1 above the solid box. The trigger area below repeats this sum; change both together
  // so that the drawn wind matches the push.
  GameObject* jet = Child(ctx, target, "Stream", {0, 0.55f + r * 0.5f}, err);
  if (!jet) return err;
  // The wind picture has its length along x, so the child is turned to make it point up. The
  // trigger sits on the pipe itself, which is not turned, and so has its width and length swapped
  // instead.
  jet->transform().SetLocalRotation(90);
  Look(*jet, "wind", {r, 0.9f}, kBackOrder);
  auto* area = target.AddComponent<eng::BoxCollider2D>();
  area->isTrigger = true;
  area->size = {0.9f, r};
  area->offset = {0, 0.55f + r * 0.5f};
  auto* eff = target.AddComponent<eng::AreaEffector2D>();
  // The angle is not made global as it is in BuildWater, so 90 means the pipe's own up axis and
  // the push turns with a rotated pipe.
  eff->forceAngle = 90;
  auto* pipe = Ensure<Pipe>(target);
  pipe->blade = blade;
  pipe->stream = eff;
  pipe->power = static_cast<float>(power);
  // The force is twice the level's number: a power of 5 pushes with 10. The Pipe keeps the
  // undoubled value, so code that sets the force again from `power` has to double it as well.
  eff->forceMagnitude = pipe->power * 2;
  return {};
}


// Where the seven shards of a vessel `w` by `h` start, as fractions of its half size.
constexpr Vec2 kShardSpots[GlassController::kShards] = {{-0.8f, 0.6f}, {0.8f, 0.5f}, {-0.7f, -0.2f}, {0.75f, -0.3f},
                                                        {0, -0.75f}, {-0.3f, 0.1f}, {0.35f, 0.75f}};

// A glass vessel `size` wide and tall, open at the top (a bottle narrows to a closed neck),
// that a hard strike or a blast breaks. `kind`: glass, teacup, cup or bottle.
std::string BuildGlass(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"kind", "size", "mass", "fixed", "breakSpeed", "force", "hint"}); !e.empty()) return e;
  std::string kind = "glass";
  if (p.contains("kind")) {
    if (!p["kind"].is_string()) return "kind: expected glass, teacup, cup or bottle";
    kind = p["kind"].get<std::string>();
  }
  // The kind must be one of these four because it is built into the picture names below and sets
  // exactly one of the four flags on the controller. A new kind needs a place in both, and in the
  // shape sums.
  if (kind != "glass" && kind != "teacup" && kind != "cup" && kind != "bottle") return "kind: expected glass, teacup, cup or bottle";
  Vec2 size{1.3f, 1.5f};
  double mass = 1, breakSpeed = 4, force = 3;
  if (auto e = ReadVec2(p, "size", {0.4f, 0.4f}, {6, 6}, size); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "mass", 0.05, 100, mass); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "breakSpeed", 0.5, 100, breakSpeed); !e.empty()) return e;
  if (auto e = BuildContext::ReadNumber(p, "force", 0, 1000, force); !e.empty()) return e;
  const bool fixed = p.contains("fixed") && p["fixed"].is_boolean() && p["fixed"].get<bool>();
  const bool hint = p.contains("hint") && p["hint"].is_boolean() && p["hint"].get<bool>();
  // ht and hh are half the width and half the height. The wall is 12% of the width, at most 0.14:
  // a width of 1.3 would give 0.156 and is held at 0.14, while a width of 0.4 gives 0.048.
  const float ht = size.x * 0.5f, hh = size.y * 0.5f, t = std::min(0.14f, size.x * 0.12f);
  const float hb = kind == "glass" ? ht * 0.72f : kind == "teacup" ? ht * 0.68f : ht;
  const float top = kind == "bottle" ? ht * 0.3f : ht;  // a bottle's neck
  target.SetTag("Glass");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  if (fixed) rb->bodyType = eng::RigidbodyType2D::Kinematic;
  std::string err;
  // The parts share `err`, which the lambda writes by reference. All six are made first and tested
  // together below.
  auto part = [&](const char* name) { return Child(ctx, target, name, {0, 0}, err); };
  GameObject* walls[2] = {part("WallL"), part("WallR")};
  GameObject* base = part("Base");
  GameObject* knob = part("Knob");
  GameObject* look = part("Look");
  GameObject* shards = part("Shards");
  if (!walls[0] || !walls[1] || !base || !knob || !look || !shards) return err;
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    auto* pc = walls[side]->AddComponent<eng::PolygonCollider2D>();
    // The corners run from the outer rim to the inner rim, then to the inner and outer foot, and s
    // mirrors them for the left side. The default glass has ht = 0.65 and hb = 0.468, so its right
    // wall is (0.65, 0.75), (0.51, 0.75), (0.328, -0.61), (0.468, -0.75).
    pc->points = {{s * top, hh}, {s * (top - t), hh}, {s * (hb - t), -hh + t}, {s * hb, -hh}};
    pc->friction = 0.3f;
  }
  auto* floor = base->AddComponent<eng::BoxCollider2D>();
  // The base is as thick as the walls and spans the full foot, so its top meets their inner
  // corners: y = -0.61 for a height of 1.5. A gap there would let small drops out.
  floor->size = {hb * 2, t};
  floor->offset = {0, -hh + t * 0.5f};
  auto* foot = base->AddComponent<eng::CircleCollider2D>();
  foot->radius = t * 0.5f;
  foot->offset = {0, -hh + t * 0.5f};
  auto* bead = knob->AddComponent<eng::CircleCollider2D>();
  // The knob differs by kind. A bottle's circle is as wide as its neck and plugs the mouth, a
  // glass's lies within the base and leaves the outline alone, and a cup's is the handle on the
  // right. For the default teacup it has radius 0.2 at (0.666, 0.1125).
  if (kind == "bottle") {
    bead->radius = top;
    bead->offset = {0, hh};
  } else if (kind == "glass") {
    bead->radius = t * 0.5f;
    bead->offset = {0, -hh + t * 0.5f};
  } else {
    bead->radius = std::min(0.2f, hh * 0.3f);
    bead->offset = {(ht + hb) * 0.5f + bead->radius * 0.6f, hh * 0.15f};
  }
  const std::string back = "glass_" + kind + "_back", front = "glass_" + kind + "_front";
  // A cup's picture is 0.5 wider to hold the handle and is moved right by half of that. The left
  // edge thus stays on the wall: a width of 1.3 is drawn from -0.65 to 1.15.
  const Vec2 pic{size.x + (kind == "teacup" || kind == "cup" ? 0.5f : 0.0f), size.y};
  const Vec2 picAt{kind == "teacup" || kind == "cup" ? 0.25f : 0.0f, 0};
  GameObject* backPic = Child(ctx, *look, "Back", picAt, err);
  // The front is only asked for once the back exists, so the single test of frontPic below covers
  // both.
  GameObject* frontPic = backPic ? Child(ctx, *look, "Front", picAt, err) : nullptr;
  if (!frontPic) return err;
  Look(*backPic, back.c_str(), pic, kBackOrder);
  // Back and front are drawn far apart in order, so that what lies in the vessel appears between
  // them.
  Look(*frontPic, front.c_str(), pic, kFrontOrder + 20);
  auto* glass = Ensure<GlassController>(target);
  glass->glass = look;
  glass->_rigid = rb;
  glass->breakSpeed = static_cast<float>(breakSpeed);
  glass->force = static_cast<float>(force);
  glass->isGlass = kind == "glass";
  glass->isTeaCup = kind == "teacup";
  glass->isCup = kind == "cup";
  glass->isBottle = kind == "bottle";
  for (int i = 0; i < GlassController::kShards; ++i) {
    const std::string name = "Shard" + std::to_string(i + 1);
    // The spots are fractions of the half size, so the shards spread with the vessel: the first of
    // the default glass starts at (-0.52, 0.45). They get a body but no collider here.
    GameObject* sh = Child(ctx, *shards, name.c_str(), {kShardSpots[i].x * ht, kShardSpots[i].y * hh}, err);
    if (!sh) return err;
    auto* srb = sh->AddComponent<eng::Rigidbody2D>();
    srb->mass = 0.02f;
    // A shard is 28% of the vessel's width, kept between 0.18 and 0.5, and every second one is 20%
    // smaller. A width of 1.3 gives 0.364 and 0.291.
    const float d = std::clamp(size.x * 0.28f, 0.18f, 0.5f) * (i % 2 ? 0.8f : 1.0f);
    // Behind the ground: shards that fall past it vanish into it instead of through it.
    Look(*sh, i % 3 == 0 ? "glass_shard_1" : i % 3 == 1 ? "glass_shard_2" : "glass_shard_3", {d, d}, 9);
    glass->listPiece.push_back(sh);
  }
  if (hint) {
    GameObject* h = Child(ctx, target, "Tut", {0, hh + 0.75f}, err);
    if (!h) return err;
    Look(*h, "glass_hint", {0.8f, 0.9f}, kFrontOrder + 5);
    glass->tut = h;
  }
  return {};
}
}  // namespace

// The builders are local to this file, so this call is what makes them reachable. It has to run
// before a level that uses one of these names is built, and renaming an entry breaks the levels
// that name it.
void RegisterHazardBuilders() {
  eng::PrefabBuilders::Register("Bomb", BuildBomb);
  eng::PrefabBuilders::Register("TNT", BuildTNT);
  eng::PrefabBuilders::Register("Saw", BuildSaw);
  eng::PrefabBuilders::Register("Laser", BuildLaser);
  eng::PrefabBuilders::Register("Spikes", BuildSpikes);
  eng::PrefabBuilders::Register("WoodBox", BuildWoodBox);
  eng::PrefabBuilders::Register("Glass", BuildGlass);
  eng::PrefabBuilders::Register("Water", BuildWater);
  eng::PrefabBuilders::Register("Waterfall", BuildWaterfall);
  eng::PrefabBuilders::Register("Liquid", BuildLiquid);
  eng::PrefabBuilders::Register("BubbleZone", BuildBubbleZone);
  eng::PrefabBuilders::Register("Balloon", BuildBalloon);
  eng::PrefabBuilders::Register("Pump", BuildPump);
  eng::PrefabBuilders::Register("Pipe", BuildPipe);
}

}  // namespace game
