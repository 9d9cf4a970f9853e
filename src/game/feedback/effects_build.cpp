// The authored content of the effect layer: pool templates, fireworks and the scene emitters.
#include <algorithm>

#include "engine/core/runtime.hpp"
#include "engine/render/renderer.hpp"
#include "game/feedback/effect_controllers.hpp"
#include "game/feedback/effects.hpp"
#include "game/feedback/explosions.hpp"
#include "game/physics/rope.hpp"

namespace game {

namespace {

using eng::Color;
using eng::GameObject;
using eng::ParticleShape;
using eng::ParticleSystem;
using eng::Vec2;
using eng::Vec3;

// AddEmitter and AddSprite both use this layer, so among these effects the sorting order decides
// what covers what.
constexpr int kFx = eng::Renderer::kEffectLayer;

// Sorting orders inside the effect layer, back to front.
enum Order { kSmoke = 0, kFlash = 10, kBits = 20, kSparks = 30, kPopup = 40 };

// Settings that AddEmitter copies into a new emitter; each Make function sets only what differs
// from these defaults. Count and burstTime drive a one-shot, rate a looping emitter.
struct Emit {
  ParticleShape shape = ParticleShape::Circle;
  Color from{1, 1, 1, 1}, to{1, 1, 1, 1};
  Vec2 life{0.4f, 0.7f}, speed{2, 4}, size{0.15f, 0.3f};
  float gravity = 0, drag = 0, sizeOverLife = 0.3f;
  float direction = 90, cone = 360, radius = 0;
  int count = 12;         // for one-shot emitters: particles in the burst
  float burstTime = 0.05f;  // a one-shot emits its count over this long
  float rate = 0;          // looping emitters only
  bool loop = false, playOnAwake = false;
  int order = kBits;
};

ParticleSystem* AddEmitter(GameObject* go, const Emit& e) {
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->sortingLayer = kFx;
  ps->sortingOrder = e.order;
  ps->particleShape = e.shape;
  ps->startColor = e.from;
  ps->endColor = e.to;
  ps->startLifetime = e.life;
  ps->startSpeed = e.speed;
  ps->startSize = e.size;
  ps->gravity = e.gravity;
  ps->drag = e.drag;
  ps->sizeOverLife = e.sizeOverLife;
  ps->direction = e.direction;
  ps->coneAngle = e.cone;
  ps->shapeRadius = e.radius;
  ps->loop = e.loop;
  ps->playOnAwake = e.playOnAwake;
  // Count also sets the limit on live particles: 7 gives the minimum of 32, 12 gives 36 and 70
  // gives 210. This holds for looping emitters too.
  ps->maxParticles = std::max(32, e.count * 3);
  if (e.loop) {
    ps->emissionRate = e.rate;
    ps->duration = 1;
  } else {
    // A burst: the whole count over a few frames.
    ps->emissionRate = static_cast<float>(e.count) / e.burstTime;
    ps->duration = e.burstTime;
  }
  // Added to a live object it woke up playing before its settings were made.
  if (!e.playOnAwake) ps->Stop(true);
  return ps;
}

eng::SpriteRenderer* AddSprite(eng::Scene& s, GameObject* parent, const char* name, const char* sprite, float size,
                               Color tint, int order) {
  GameObject* go = s.CreateObject(name, parent);
  auto* r = go->AddComponent<eng::SpriteRenderer>();
  r->sprite = sprite;
  r->size = {size, size};
  r->color = tint;
  r->sortingLayer = kFx;
  r->sortingOrder = order;
  return r;
}

GameObject* Child(eng::Scene& s, GameObject* parent, const char* name, Vec3 at = {}) {
  GameObject* go = s.CreateObject(name, parent);
  // Relative to the parent, so the child travels with an effect that is moved into place.
  go->transform().SetLocalPosition(at);
  return go;
}

// ---- pool templates ----

GameObject* MakeImpact(eng::Scene& s, GameObject* holder) {
  GameObject* go = Child(s, holder, "Impact");
  auto* fx = go->AddComponent<ImpactEffect>();
  // The puff has its own object, so ImpactEffect can turn and scale it without affecting the
  // flecks.
  fx->puff = AddSprite(s, go, "Puff", "puff", 1.15f, Color{1, 1, 1, 0.95f}, kFlash);
  Emit e;
  e.from = Color::Hex(0xFFFFFF);
  e.to = Color::Hex(0xD9DDFA);
  e.life = {0.18f, 0.3f};
  e.speed = {2.5f, 4.5f};
  e.size = {0.1f, 0.2f};
  e.drag = 4;
  e.count = 7;
  e.burstTime = 0.02f;
  fx->flecks = AddEmitter(Child(s, go, "Flecks"), e);
  return go;
}

GameObject* MakeRopeCut(eng::Scene& s, GameObject* holder) {
  GameObject* go = Child(s, holder, "RopeCut");
  go->AddComponent<RopeCutEffect>();
  // RopeCutEffect only shows its object, so the emitters start themselves when shown.
  Emit fibres;
  fibres.shape = ParticleShape::Square;
  fibres.from = Color::Hex(0xD9AE6C);
  fibres.to = Color::Hex(0x9A6B37);
  fibres.life = {0.4f, 0.75f};
  fibres.speed = {1.5f, 3.8f};
  fibres.size = {0.08f, 0.16f};
  fibres.gravity = 0.9f;
  fibres.drag = 1;
  fibres.sizeOverLife = 0.6f;
  fibres.count = 12;
  fibres.playOnAwake = true;
  AddEmitter(go, fibres);
  Emit dust;
  dust.from = Color{1, 1, 1, 0.9f};
  dust.to = Color::Hex(0xE9DCC3, 0.5f);
  dust.life = {0.25f, 0.45f};
  dust.speed = {0.6f, 1.6f};
  dust.size = {0.18f, 0.32f};
  dust.drag = 3;
  dust.sizeOverLife = 1.6f;
  dust.count = 5;
  dust.playOnAwake = true;
  // Drawn behind the fibres, which keep the default kBits.
  dust.order = kSmoke;
  AddEmitter(Child(s, go, "Dust"), dust);
  return go;
}

// An explosion: a hot flash, sparks, smoke and, for the big one, embers and splinters.
template <typename T>
GameObject* MakeBlast(eng::Scene& s, GameObject* holder, const char* name, float k, bool debris) {
  // T must have the flash fields set below. k scales the flash, the spark and smoke speeds and the
  // size of the smoke, but no lifetime, so a stronger blast reaches further in the same time.
  // Splinters and embers ignore k.
  GameObject* go = Child(s, holder, name);
  auto* fx = go->AddComponent<T>();
  // For k = 1.4 the sprite has size 2.24 and grows to flashTo, 1.7 times that, about 3.8.
  fx->flash = AddSprite(s, go, "Flash", "puff", 1.6f * k, Color::Hex(0xFFD98A), kFlash);
  fx->flashFrom = 0.35f;
  fx->flashTo = 1.7f;
  fx->flashTime = 0.34f;
  Emit sparks;
  sparks.shape = ParticleShape::Spark;
  sparks.from = Color::Hex(0xFFF2B0);
  sparks.to = Color::Hex(0xFF6A2A);
  sparks.life = {0.3f, 0.6f};
  sparks.speed = {5 * k, 10 * k};
  sparks.size = {0.25f, 0.45f};
  sparks.gravity = 0.35f;
  sparks.drag = 2.5f;
  sparks.count = debris ? 40 : 26;
  sparks.order = kSparks;
  // On the root object, where EmitterOf finds it with a null child name.
  AddEmitter(go, sparks);
  Emit smoke;
  smoke.from = Color::Hex(0xD8D2EA, 0.85f);
  smoke.to = Color::Hex(0x7E7798, 0.6f);
  smoke.life = {0.55f, 0.95f};
  smoke.speed = {0.8f * k, 2.4f * k};
  smoke.size = {0.5f * k, 0.95f * k};
  smoke.sizeOverLife = 1.7f;
  smoke.gravity = -0.05f;
  smoke.drag = 2;
  smoke.radius = 0.25f * k;
  smoke.count = debris ? 18 : 12;
  smoke.order = kSmoke;
  // The explosion makers look up this child by name, so a new name has to be changed there too.
  // The same goes for Splinters and Embers.
  AddEmitter(Child(s, go, "Smoke"), smoke);
  if (debris) {
    Emit bits;
    bits.shape = ParticleShape::Square;
    bits.from = Color::Hex(0xB97A3E);
    bits.to = Color::Hex(0x6E4220);
    bits.life = {0.6f, 1.0f};
    bits.speed = {4, 8};
    bits.size = {0.14f, 0.28f};
    bits.gravity = 1.4f;
    bits.drag = 0.6f;
    bits.sizeOverLife = 0.8f;
    bits.count = 14;
    AddEmitter(Child(s, go, "Splinters"), bits);
    Emit embers;
    embers.shape = ParticleShape::Star;
    embers.from = Color::Hex(0xFFE27A);
    embers.to = Color::Hex(0xFF7B2E);
    embers.life = {0.5f, 0.9f};
    embers.speed = {2, 5};
    embers.size = {0.18f, 0.3f};
    embers.gravity = 0.6f;
    embers.drag = 1.5f;
    embers.count = 12;
    embers.order = kSparks;
    AddEmitter(Child(s, go, "Embers"), embers);
  }
  return go;
}

// A null child means the emitter on go itself. An unknown name gives null instead of failing.
ParticleSystem* EmitterOf(GameObject* go, const char* child) {
  GameObject* c = child ? go->Find(child) : go;
  return c ? c->GetComponent<ParticleSystem>() : nullptr;
}

// The scene's blast: rings of fire sized by the blast's force over the sparks and smoke.
GameObject* MakeExplosion(eng::Scene& s, GameObject* holder, const char* name, float k) {
  // Needs the debris: without it the lookups of Splinters and Embers below would give null.
  GameObject* go = MakeBlast<Explosion>(s, holder, name, k, true);
  auto* fx = go->GetComponent<Explosion>();
  Emit ring;
  ring.shape = ParticleShape::Circle;
  ring.from = Color::Hex(0xFFE08A);
  ring.to = Color::Hex(0xFF5A1F, 0.0f);
  ring.life = {0.18f, 0.3f};
  // Nearly equal speeds and a burst of only 0.02 seconds keep the particles together as a widening
  // ring.
  ring.speed = {7 * k, 8 * k};
  ring.size = {0.3f, 0.4f};
  ring.drag = 4;
  ring.count = 28;
  ring.burstTime = 0.02f;
  ring.order = kSparks;
  fx->Main = EmitterOf(go, "Smoke");
  fx->Sparks = EmitterOf(go, nullptr);
  fx->Ring = {AddEmitter(Child(s, go, "Ring"), ring)};
  fx->Debris = {EmitterOf(go, "Splinters"), EmitterOf(go, "Embers")};
  return go;
}

// A puff of smoke and a scorch mark that lingers where it went off.
GameObject* MakeExplodeFX(eng::Scene& s, GameObject* holder, const char* name, float k) {
  GameObject* go = MakeBlast<ExplodeFX>(s, holder, name, k, false);
  auto* fx = go->GetComponent<ExplodeFX>();
  Emit scorch;
  scorch.from = Color::Hex(0x1A1420, 0.7f);
  scorch.to = Color::Hex(0x1A1420, 0.0f);
  // Outlasts the smoke, which is gone after 0.95 seconds at most, and hardly moves.
  scorch.life = {1.0f, 1.4f};
  scorch.speed = {0, 0.2f};
  scorch.size = {0.5f * k, 0.8f * k};
  scorch.sizeOverLife = 1.1f;
  scorch.count = 4;
  // One step below the smoke, so the mark shows only where the smoke has thinned.
  scorch.order = kSmoke - 1;
  fx->ps = EmitterOf(go, "Smoke");
  fx->blackPS = AddEmitter(Child(s, go, "Scorch"), scorch);
  return go;
}

// Splinters thrown in the colour they are given.
GameObject* MakeExplodeEffect(eng::Scene& s, GameObject* holder, const char* name, float k) {
  GameObject* go = MakeBlast<ExplodeEffect>(s, holder, name, k, false);
  // The sparks and the smoke, the two emitters MakeBlast adds even without debris.
  go->GetComponent<ExplodeEffect>()->debrisPs = {EmitterOf(go, nullptr), EmitterOf(go, "Smoke")};
  return go;
}

GameObject* MakeImpactPin(eng::Scene& s, GameObject* holder) {
  GameObject* go = Child(s, holder, "ImpactPin");
  Emit e;
  e.from = Color::Hex(0xFFF4DA);
  e.to = Color::Hex(0xF2B98A);
  e.life = {0.35f, 0.7f};
  e.speed = {2.5f, 6};
  e.size = {0.12f, 0.28f};
  e.gravity = 0.8f;
  e.drag = 1.2f;
  // Leaves room for 72 live particles, so callers can ask for bursts well above the default 12.
  e.count = 24;
  auto* ps = AddEmitter(go, e);
  // Its burst is emitted at once on activation, not by rate.
  ps->emissionRate = 0;
  ps->duration = 0.1f;
  // Added after the emitter, so the effect can find it as soon as it wakes.
  auto* fx = go->AddComponent<ImpactPinEffect>();
  fx->ps = ps;
  fx->burstCount = 12;
  return go;
}

GameObject* MakeCoin(eng::Scene& s, GameObject* holder) {
  GameObject* go = Child(s, holder, "Coin");
  auto* fx = go->AddComponent<BurstEffect>();
  // The coin itself serves as the flash: it grows from 0.6 to full size while rising 1 unit.
  fx->flash = AddSprite(s, go, "CoinPop", "coin", 0.8f, Color{1, 1, 1, 1}, kPopup);
  fx->flashFrom = 0.6f;
  fx->flashTo = 1.0f;
  fx->flashRise = 1.0f;
  fx->flashTime = 0.55f;
  // Solid for 55% of 0.55 seconds, about 0.3, and fading after that.
  fx->fadeFrom = 0.55f;
  fx->randomTurn = false;
  Emit e;
  e.shape = ParticleShape::Star;
  e.from = Color::Hex(0xFFF1A0);
  e.to = Color::Hex(0xFFB000);
  e.life = {0.3f, 0.6f};
  e.speed = {1.5f, 3.5f};
  e.size = {0.16f, 0.3f};
  e.drag = 2.5f;
  e.count = 10;
  e.order = kSparks;
  AddEmitter(go, e);
  // No field of the effect refers to this sprite, so it neither grows nor fades and is seen until
  // the whole object hides.
  AddSprite(s, go, "Glint", "spark", 0.9f, Color{1, 1, 1, 0.9f}, kSparks);
  return go;
}

GameObject* MakeStar(eng::Scene& s, GameObject* holder) {
  GameObject* go = Child(s, holder, "StarFly");
  go->AddComponent<StarEffect>();
  AddSprite(s, go, "Star", "star", 0.9f, Color{1, 1, 1, 1}, kPopup);
  Emit trail;
  trail.shape = ParticleShape::Star;
  trail.from = Color::Hex(0xFFF3B0);
  trail.to = Color::Hex(0xFFB52E);
  trail.life = {0.25f, 0.45f};
  trail.speed = {0.2f, 0.8f};
  trail.size = {0.14f, 0.24f};
  trail.sizeOverLife = 0.2f;
  trail.loop = true;
  trail.rate = 45;
  // StarEffect does not touch the trail, so it has to start by itself when the star is shown.
  trail.playOnAwake = true;
  // Only sets the particle limit, 90 here. At 45 a second and lives of at most 0.45 seconds, about
  // 20 are alive at once.
  trail.count = 30;
  trail.order = kSparks;
  AddEmitter(Child(s, go, "Trail"), trail);
  return go;
}

GameObject* MakeDust(eng::Scene& s, GameObject* holder) {
  GameObject* go = Child(s, holder, "Dust");
  auto* fx = go->AddComponent<BurstEffect>();
  fx->flash = AddSprite(s, go, "Puff", "puff", 1.0f, Color::Hex(0xE6D9BF, 0.9f), kFlash);
  fx->flashFrom = 0.3f;
  fx->flashTo = 1.15f;
  fx->flashTime = 0.5f;
  fx->flashRise = 0.3f;
  Emit e;
  e.from = Color::Hex(0xEDE2CB, 0.9f);
  e.to = Color::Hex(0xB7A88C, 0.5f);
  e.life = {0.5f, 0.9f};
  e.speed = {0.6f, 1.8f};
  e.size = {0.25f, 0.45f};
  e.sizeOverLife = 1.5f;
  // Slightly negative, so the dust drifts up instead of falling.
  e.gravity = -0.05f;
  e.drag = 1.5f;
  e.cone = 160;
  e.count = 10;
  e.order = kSmoke;
  AddEmitter(go, e);
  return go;
}

// ---- fireworks ----

ParticleSystem* MakeFirework(eng::Scene& s, GameObject* parent, const char* name, Vec3 at, ParticleShape shape,
                             float firstDelay) {
  GameObject* go = Child(s, parent, name, at);
  Emit e;
  e.shape = shape;
  e.from = Color::Hex(0xFFF3C0);
  e.to = Color::Hex(0xFF8F3C);
  e.life = {0.8f, 1.2f};
  e.speed = {3.5f, 5.5f};
  e.size = shape == ParticleShape::Spark ? Vec2{0.3f, 0.45f} : Vec2{0.16f, 0.28f};
  e.gravity = 0.35f;
  e.drag = 1.8f;
  e.sizeOverLife = 0.2f;
  // Looping without a rate keeps the emitter playing while it emits nothing itself. FireworkShell
  // fires only while it is playing, so a one-shot emitter would soon end the show.
  e.loop = true;
  e.rate = 0;  // shells only
  // Not a shell's size, only the limit of 210 live particles: room for four shells of
  // FireworkShell's default 46.
  e.count = 70;
  e.order = kSparks;
  auto* ps = AddEmitter(go, e);
  auto* shell = go->AddComponent<FireworkShell>();
  shell->ps = ps;
  shell->firstDelay = firstDelay;
  // FireworkShell varies this by a factor of 0.85 to 1.2, so neighbouring fireworks drift out of
  // step.
  shell->interval = 1.0f;
  return ps;
}

ParticleSystem* MakeConfettiRain(eng::Scene& s, GameObject* parent, const char* name, Vec3 at) {
  GameObject* go = Child(s, parent, name, at);
  Emit e;
  e.shape = ParticleShape::Confetti;
  e.life = {2.5f, 3.5f};
  e.speed = {2, 5};
  e.size = {0.25f, 0.4f};
  e.gravity = 0.25f;
  e.drag = 0.6f;
  e.sizeOverLife = 1;
  e.direction = -90;
  e.cone = 60;
  e.radius = 1.5f;
  e.count = 60;
  // 60 pieces over 1.5 seconds, 40 a second. Being a one-shot, the shower ends without being
  // stopped.
  e.burstTime = 1.5f;
  e.order = kPopup;
  return AddEmitter(go, e);
}

}  // namespace

void BuildEffects(eng::GameObject* parent) {
  RegisterEffectTypes();
  (void)EffectController::Type();
  (void)ParticleController::Type();
  eng::Scene& s = parent && parent->scene() ? *parent->scene() : eng::CurrentScene();
  // A repeated call ends here once the controller exists and the pools are filled, so no second
  // set of emitters is made.
  if (EffectController::Instance && EffectManager::Instance && EffectManager::Instance->poolsBuilt()) return;

  EffectManager* manager = EffectManager::Instance;
  // An existing manager is kept and only gets its templates and fireworks set.
  if (!manager) manager = s.CreateObject("EffectManager", parent)->AddComponent<EffectManager>();
  // The level fireworks and panel bursts follow the camera rig when there is one.
  GameObject* rig = CameraShake::Instance ? CameraShake::Instance->gameObject() : parent;

  // Templates stay hidden; the pools copy them.
  GameObject* holder = s.CreateObject("EffectTemplates", parent);
  // Hidden before anything is built under it, so the templates are not seen while they are put
  // together.
  holder->SetActive(false);
  std::vector<eng::Handle<GameObject>> templates(kEffectTypeCount);
  auto put = [&](EffectType t, GameObject* go) {
    go->SetActive(false);
    // Filed by enum value, because AddInstance uses that value as the index; the order of the
    // calls below does not matter.
    templates[static_cast<size_t>(t)] = go;
  };
  put(EffectType::Explode, MakeExplodeEffect(s, holder, "Explode", 1.0f));
  put(EffectType::Impact, MakeImpact(s, holder));
  put(EffectType::Rope, MakeRopeCut(s, holder));
  put(EffectType::TNTExplode, MakeExplosion(s, holder, "TNTExplode", 1.4f));
  put(EffectType::Impact2, MakeImpactPin(s, holder));
  put(EffectType::Coin, MakeCoin(s, holder));
  put(EffectType::Star, MakeStar(s, holder));
  put(EffectType::DUst, MakeDust(s, holder));
  // Must come before BuildPools, which returns without doing anything while the list is empty.
  manager->effectTemplates = templates;

  // Level fireworks: moved above the rig before they play.
  GameObject* fw = s.CreateObject("Firework", parent);
  manager->firework = fw;
  // The first shells are staggered at 0, 0.35 and 0.7 seconds, so the three do not go off
  // together.
  manager->fireworks = {MakeFirework(s, fw, "FireworkLeft", {-2.6f, 0.4f}, ParticleShape::Spark, 0),
                        MakeFirework(s, fw, "FireworkMid", {0, 1.6f}, ParticleShape::Star, 0.35f),
                        MakeFirework(s, fw, "FireworkRight", {2.6f, 0.2f}, ParticleShape::Circle, 0.7f)};
  // When there is a rig these are its children and move along with it, so FireWorkTop need not
  // place them as FireWork places its holder.
  manager->fireworksTop = {MakeConfettiRain(s, rig, "ConfettiLeft", {-2.8f, 11}),
                           MakeConfettiRain(s, rig, "ConfettiRight", {2.8f, 11})};
  // Filled here rather than left to Start, so effects can be had as soon as this function returns.
  // The later call from Start finds them built.
  manager->BuildPools();

  GameObject* ctrlObj = s.CreateObject("EffectController", parent);
  auto* ctrl = ctrlObj->AddComponent<EffectController>();
  GameObject* endFw = Child(s, rig, "EndFireworks");
  // Six places, matching EffectController::kHiddenFireworks. Adding one means raising that
  // constant and the loop bound below as well.
  const Vec3 spots[] = {{-3.2f, 4.5f}, {3.2f, 4.0f}, {-1.4f, 6.6f}, {1.6f, 6.2f}, {-3.4f, 1.2f}, {3.4f, 1.6f}};
  const ParticleShape shapes[] = {ParticleShape::Spark, ParticleShape::Star, ParticleShape::Circle};
  for (int i = 0; i < 6; ++i) {
    // The shapes repeat after three, so number 3 is a Spark again. The first shells follow each
    // other by 0.25 seconds, the last at 1.25.
    ParticleSystem* ps = MakeFirework(s, endFw, "EndFirework", spots[i], shapes[i % 3], 0.25f * static_cast<float>(i));
    ps->gameObject()->SetActive(false);
    ctrl->fireWorks.emplace_back(ps->gameObject());
  }
  {
    Emit e;
    e.from = Color::Hex(0xBDEBFF);
    e.to = Color::Hex(0x3C9BE0, 0.7f);
    e.life = {0.5f, 0.9f};
    e.speed = {3, 6};
    e.size = {0.12f, 0.26f};
    e.gravity = 1.2f;
    e.cone = 70;
    e.radius = 0.3f;
    e.count = 30;
    // 30 drops over 0.06 seconds, a rate of 500 a second, in a narrow cone around the default
    // upward direction.
    e.burstTime = 0.06f;
    ctrl->waterSplash = AddEmitter(Child(s, ctrlObj, "WaterSplash"), e);
  }
  {
    Emit e;
    e.from = Color::Hex(0xFFFFFF);
    e.to = Color::Hex(0xC9D1FF);
    e.life = {0.6f, 1.0f};
    e.speed = {3, 7};
    e.size = {0.2f, 0.32f};
    e.gravity = 1;
    e.drag = 0.5f;
    e.count = 20;
    ctrl->miniBall = AddEmitter(Child(s, ctrlObj, "MiniBall"), e);
  }
  // This flash and the explosion below belong to the controller, not to the pools: there is one of
  // each, and it stays hidden until activated.
  GameObject* tnt = MakeExplodeFX(s, ctrlObj, "TNTFlash", 1.8f);
  tnt->SetActive(false);
  // Found through the base class, so the controller need not know which kind of blast it holds.
  ctrl->TNTEffect = tnt->GetComponent<EffectAbstract>();
  GameObject* blast = MakeExplosion(s, ctrlObj, "Explosion", 1.3f);
  blast->SetActive(false);
  ctrl->explosion = blast->GetComponent<EffectAbstract>();

  auto* pc = s.CreateObject("ParticleController", parent)->AddComponent<ParticleController>();
  {
    Emit e;
    e.shape = ParticleShape::Star;
    e.from = Color::Hex(0xFFF1A0);
    e.to = Color::Hex(0xFFB000);
    e.life = {0.35f, 0.6f};
    e.speed = {1.5f, 3.5f};
    e.size = {0.14f, 0.26f};
    e.drag = 2;
    e.count = 14;
    e.order = kPopup;
    // By the coin counter at the top left of the screen.
    pc->coinParticle = AddEmitter(Child(s, rig, "CoinParticle", {-3.6f, 8.6f}), e);
    // Changing e no longer affects the coin emitter, which has its own copy of the settings. The
    // star burst keeps the shape, colours, lifetime, drag and order set above.
    e.count = 26;
    e.speed = {2.5f, 5.5f};
    e.size = {0.2f, 0.38f};
    e.gravity = 0.4f;
    pc->starParticle = AddEmitter(Child(s, pc->gameObject(), "StarParticle"), e);
  }
}

}  // namespace game
