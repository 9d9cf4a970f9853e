/*
 * Implements bombs, TNT, the saw, the laser, spikes and the crate a tap smashes, with level-wide
 * queries about them. A bomb or TNT crate marks itself spent, switches its colliders off and then
 * calls gadget::Blast, which pushes loose bodies and starts other bombs and crates through delayed
 * calls, so a chain spreads over time and not by recursion. The saw, laser and spikes harm balls
 * through gadget::HarmBall, where a bubble can take the hit in place of the ball. The queries at
 * the end walk the level's components to tell what is still about to happen and whether a tap
 * could still matter.
 */
#include "game/physics/gadgets/hazards.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/clip_library.hpp"
#include "engine/core/random.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/feedback/effect_controllers.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/floaters.hpp"
#include "game/physics/gadgets/glass.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/device/vibration.hpp"

namespace game {

using eng::Vec2;
using eng::Vec3;

namespace gadget {

// Looks on the collider's own object first and then up its parents, so a bubble collider on a
// child object still leads to its ball.
BowlingBall* BallOf(eng::Collider2D* c) {
  if (!c) return nullptr;
  if (auto* b = c->gameObject()->GetComponent<BowlingBall>()) return b;
  return c->gameObject()->GetComponentInParent<BowlingBall>();
}

bool HarmBall(eng::Collider2D* c) {
  BowlingBall* ball = BallOf(c);
  if (!ball || ball->isDead) return false;
  // While the ball is bubbling, a hit on the bubble's collider, or on an object other than the
  // ball's own, only pops the bubble. A hit on the ball's own object through another collider
  // destroys the ball even inside a bubble.
  if (ball->isBubbling && (c == ball->bubbleCol.get() || c->gameObject() != ball->gameObject())) {
    ball->Pop();
    return true;
  }
  ball->Destroy();
  return false;
}

int Blast(const BlastParams& s) {
  // Wide enough that the cap is applied to real targets, not to colliders of walls.
  constexpr int kScan = 128;
  eng::Collider2D* found[kScan];
  const int n = eng::PhysicsWorld::Get().OverlapCircle(s.centre, s.radius, eng::kAllLayers, found, kScan);
  // Targets are gathered in full before one is touched, because the effects below switch colliders
  // and objects off.
  std::vector<eng::Rigidbody2D*> bodies;
  for (int i = 0; i < n && static_cast<int>(bodies.size()) < kBlastCap; ++i) {
    eng::Rigidbody2D* b = found[i]->attachedRigidbody();
    // Glass breaks in a blast even where it stands fixed.
    if (!b || (b->bodyType != eng::RigidbodyType2D::Dynamic && !b->gameObject()->GetComponent<GlassController>())) continue;
    if (s.self && b->gameObject() == s.self) continue;
    if (std::find(bodies.begin(), bodies.end(), b) != bodies.end()) continue;
    bodies.push_back(b);
  }
  for (eng::Rigidbody2D* b : bodies) {
    eng::GameObject* go = b->gameObject();
    // Handling an earlier body may already have switched this one off; it is skipped but still
    // counted in the result.
    if (!go->activeInHierarchy()) continue;
    Vec2 to = b->position() - s.centre;
    const float dist = to.Length();
    Vec2 d = dist > 1e-4f ? to * (1.0f / dist) : Vec2{0, 1};
    // Distance is measured to the body's origin, not its nearest edge. With falloff, radius 2 and
    // force 20, a body 0.5 away gets 0.75 of the force, 15; one whose collider reaches into the
    // circle but whose origin lies beyond the rim gets none.
    const float k = s.falloff ? std::clamp(1.0f - dist / std::max(s.radius, 1e-3f), 0.0f, 1.0f) : 1.0f;
    if (auto* glass = go->GetComponent<GlassController>()) {
      glass->GlassBreak(d);
      continue;
    }
    // The old motion is dropped first, so the speed a body leaves with depends on the impulse and
    // its mass, not on how it was moving. Even a body at the rim that gets no push is stopped.
    b->SetVelocity({0, 0});
    // The first matching kind wins. Balls and plain bodies are pushed, a pin takes the impulse
    // through its own Explode, a direct child of a rope is cut, and bombs and TNT get no push,
    // only a delayed start.
    if (auto* pin = go->GetComponent<Pin>()) {
      pin->Explode({d * (s.force * k), 0});
    } else if (go->GetComponent<BowlingBall>()) {
      b->AddForce(d * (s.force * s.ballFactor * k), eng::ForceMode2D::Impulse);
    } else if (auto* rope = go->GetComponentInParent<Rope>(); rope && go->parent() == rope->gameObject()) {
      // Cut as a swipe cuts, so what hangs below falls instead of staying up by the rope's
      // other joints.
      rope->Slice(b);
    } else if (auto* bomb = go->GetComponent<Bomb>()) {
      bomb->DelayExplode(s.chainDelay);
    } else if (auto* tnt = go->GetComponent<TNT>()) {
      tnt->DelayBlow(s.chainDelay);
    } else {
      b->AddForce(d * (s.force * k), eng::ForceMode2D::Impulse);
    }
  }
  return static_cast<int>(bodies.size());
}

}  // namespace gadget

namespace {
void PlayAt(EffectType type, Vec2 at) { PlayEffect(type, {at, 0}); }
}  // namespace

// ---------------- bomb ----------------

const eng::ComponentType& Bomb::Type() {
  static eng::ComponentType& t = eng::Describe<Bomb>("Bomb")
                                     .Field("radius", &Bomb::radius, 0.1, 20)
                                     .Field("force", &Bomb::force, 0, 10000)
                                     .Field("maxImpactForce", &Bomb::maxImpactForce, 0, 1e6)
                                     .type();
  return t;
}

void Bomb::Awake() {
  rb = GetComponent<eng::Rigidbody2D>();
  if (exlodeSFXs.empty()) exlodeSFXs = {eng::ClipLibrary::Get("bomb")};
  if (impactSFXs.empty()) impactSFXs = {eng::ClipLibrary::Get("impact_1"), eng::ClipLibrary::Get("impact_2")};
  if (auto* s = SoundManager::Instance) s->FuseSFX();
}

void Bomb::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (exploded_ || !rb) return;
  const float v2 = col.relativeVelocity.SqrLength();
  // The thud depends on the bomb's own mass: at mass 2 and speed 20 the energy is 400, above 300,
  // so it sounds; at speed 15 it is 225 and stays silent.
  if (0.5f * rb->mass * v2 > 300) {
    gadget::RandomSfx(impactSFXs, 0.8f);
    PlayAt(EffectType::Impact, col.contacts.empty() ? rb->position() : col.contacts[0].point);
  }
  if (!col.collider || !col.collider->gameObject()->CompareTag("Ball") || !col.rigidbody) return;
  gadget::Shake(0.2f, 0.2f);
  // Here the ball's mass counts instead. At the default limit of 5, a ball of mass 1 at speed 3
  // carries 4.5 and leaves the bomb whole; at speed 4 it carries 8 and sets it off. The shake
  // above comes with either hit.
  if (0.5f * col.rigidbody->mass * v2 > maxImpactForce) Explode();
}

void Bomb::Explode() {
  // Two blasts may reach the same bomb in one step: it goes off once.
  if (exploded_) return;
  // Set before the blast. A delayed start still waiting in Invoke comes back to this function
  // later and stops at the check above; clearing pending_ lets HazardsBusy stop counting the bomb.
  exploded_ = true;
  pending_ = false;
  const Vec2 c = rb ? rb->position() : transform()->position().xy();
  Deactive();
  gadget::BlastParams s;
  s.centre = c;
  s.radius = radius;
  s.force = force;
  s.self = gameObject();
  gadget::Blast(s);
  gadget::RandomSfx(exlodeSFXs, 0.4f);
  gadget::Shake(0.3f, 0.25f);
  Vibrate(60);
  // The blast's picture grows with its force.
  if (auto* m = EffectManager::Instance)
    if (auto* e = m->GetEffect(EffectType::TNTExplode)) e->Active({c, 0}, force);
}

// Repeated calls don't restart the countdown: the first one fixes the moment, though a direct
// Explode can still come before it.
void Bomb::DelayExplode(float delay) {
  if (exploded_ || pending_) return;
  pending_ = true;
  Invoke([this] { Explode(); }, delay);
}

void Bomb::Deactive() {
  for (auto* c : gameObject()->GetComponents<eng::Collider2D>()) c->SetEnabled(false);
  for (auto* r : gameObject()->GetComponentsInChildren<eng::Renderer>(true)) r->SetEnabled(false);
  // With its colliders off, a dynamic body would fall through the level; turned kinematic with no
  // velocity, the spent bomb stays where it is.
  if (rb) {
    rb->SetVelocity({0, 0});
    rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
  }
}

// ---------------- TNT ----------------

const eng::ComponentType& TNT::Type() {
  static eng::ComponentType& t = eng::Describe<TNT>("TNT")
                                     .Field("isExploded", &TNT::isExploded)
                                     .Field("radius", &TNT::radius, 0.1, 20)
                                     .Field("maxForce", &TNT::maxForce, 0, 10000)
                                     .Field("fuseTime", &TNT::fuseTime, 0, 10)
                                     .Field("tntSPrite", &TNT::tntSPrite)
                                     .Field("handGrip", &TNT::handGrip)
                                     .Field("fuse", &TNT::fuse)
                                     .Field("bc", &TNT::bc)
                                     .Field("fuseLook", &TNT::fuseLook)
                                     .type();
  return t;
}

void TNT::Awake() {
  if (!bc) bc = GetComponent<eng::BoxCollider2D>();
  if (fuseLook) fuseLook->SetEnabled(false);
}

void TNT::OnTriggerEnter2D(eng::Collider2D* other) {
  if (isExploded || blown_ || !other || other->isTrigger) return;
  // Only a loose body lights it: the ground or fixed crate it stands on touches it from the
  // first step.
  eng::Rigidbody2D* b = other->attachedRigidbody();
  if (!b || b->bodyType != eng::RigidbodyType2D::Dynamic) return;
  if (b->gameObject() == gameObject()) return;
  Light();
}

// isExploded goes up when the fuse is lit and blown_ when the crate actually blows; the time
// between them is part of what busy() reports.
void TNT::Light() {
  if (isExploded || blown_) return;
  isExploded = true;
  if (fuseLook) fuseLook->SetEnabled(true);
  if (auto* s = SoundManager::Instance) s->FuseSFX();
  Invoke([this] { Active(); }, fuseTime);
}

void TNT::Blow() {
  if (blown_) return;
  // Set first, since the fuse and a chain may both have a call waiting: whichever comes first does
  // the work and the other returns.
  blown_ = true;
  const Vec2 c = transform()->position().xy();
  if (auto* s = SoundManager::Instance) s->Boom();
  if (auto* fx = EffectController::Instance) fx->ExplosionEffect({c, 0});
  PlayEffect(EffectType::TNTExplode, {c, 0});
  if (tntSPrite) tntSPrite->SetActive(false);
  if (handGrip) handGrip->SetActive(false);
  if (fuseLook) fuseLook->SetEnabled(false);
  Deactive();
  if (fuse) fuse->SetEnabled(false);
  // Crates beside it go off a moment later, whatever their fuse.
  eng::Collider2D* near[32];
  const int n = eng::PhysicsWorld::Get().OverlapCircle(c, radius, eng::kAllLayers, near, 32);
  // Running before Blast, this gives neighbouring crates their 0.1 s delay; when Blast then calls
  // DelayBlow with 0.25 s, chained_ is already set and the call is ignored. It also finds crates
  // on fixed bodies, which Blast passes over.
  for (int i = 0; i < n; ++i) {
    auto* other = near[i]->gameObject()->GetComponentInParent<TNT>();
    if (other && other != this) other->DelayBlow(0.1f);
  }
  gadget::BlastParams s;
  s.centre = c;
  s.radius = radius;
  s.force = maxForce;
  s.falloff = true;
  s.ballFactor = 1;
  s.self = gameObject();
  gadget::Blast(s);
  gadget::Shake(0.35f, 0.3f);
  Vibrate(80);
}

// Doesn't look at isExploded, so a crate whose fuse is already burning can be set off sooner by a
// neighbour.
void TNT::DelayBlow(float time) {
  if (blown_ || chained_) return;
  chained_ = true;
  Invoke([this] { Blow(); }, time);
}

void TNT::Deactive() {
  if (bc) bc->SetEnabled(false);
  // Hides only the renderers on the crate's own object; Blow switches off the separate picture,
  // grip and fuse itself.
  for (auto* r : gameObject()->GetComponents<eng::Renderer>()) r->SetEnabled(false);
}

// ---------------- saw ----------------

const eng::ComponentType& Saw::Type() {
  static eng::ComponentType& t = eng::Describe<Saw>("Saw")
                                     .Field("rb", &Saw::rb)
                                     .Field("speed", &Saw::speed, -90, 90)
                                     .Field("angle", &Saw::angle)
                                     .type();
  return t;
}

void Saw::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
  if (!sawSFX) sawSFX = eng::ClipLibrary::Get("saw");
}

void Saw::FixedUpdate() {
  if (!rb) return;
  rb->MoveRotation(angle);
  // The blade turns by speed once per physics step, with no time factor. The remainder keeps the
  // angle within one turn either way: 358 plus 5 gives 3, and -358 minus 5 gives -3.
  angle = std::fmod(angle + speed, 360.0f);
}

void Saw::OnCollisionEnter2D(const eng::Collision2D& col) {
  // Something already switched off by another hazard gets neither sound nor harm.
  if (!col.collider || !col.collider->isActiveAndEnabled()) return;
  gadget::Sfx(sawSFX, 1);
  if (col.collider->gameObject()->CompareTag("Ball")) {
    gadget::HarmBall(col.collider);
  } else if (col.collider->gameObject()->CompareTag("Balloon")) {
    if (auto* b = col.collider->gameObject()->GetComponent<Balloon>()) b->Explode();
  }
}

// ---------------- laser ----------------

const eng::ComponentType& Laser::Type() {
  static eng::ComponentType& t = eng::Describe<Laser>("Laser")
                                     .Field("lr", &Laser::lr)
                                     .Field("mask", &Laser::mask)
                                     .Field("isShooting", &Laser::isShooting)
                                     .Field("idleLength", &Laser::idleLength, 0, 100)
                                     .type();
  return t;
}

void Laser::Awake() {
  if (!laserSFX) laserSFX = eng::ClipLibrary::Get("laser");
  // The beam is switched on here whatever isShooting was loaded with.
  Shoot();
}

void Laser::FixedUpdate() {
  if (!isShooting) return;
  const Vec2 from = transform()->position().xy(), up = transform()->up();
  eng::RaycastHit2D hits[8];
  const int n = eng::PhysicsWorld::Get().Raycast(from, up, reach, static_cast<uint32_t>(mask), hits, 8, false);
  float length = idleLength;
  for (int i = 0; i < n; ++i) {
    eng::Collider2D* c = hits[i].collider;
    // The laser's own colliders and those on its direct children are passed over. The first hit
    // left decides the beam, so the loop relies on hits arriving nearest first, and what stands
    // behind that hit is untouched.
    if (!c || c->gameObject() == gameObject() || c->gameObject()->parent() == gameObject()) continue;
    length = hits[i].distance;
    if (c->gameObject()->CompareTag("Ball") || gadget::BallOf(c)) {
      // HarmBall returns true for a popped bubble, so the laser's sound is left out then.
      if (!gadget::HarmBall(c)) gadget::Sfx(laserSFX, 0.6f);
    }
    break;
  }
  pos.y = length;
  if (eng::SpriteRenderer* beam = lr.get()) {
    beam->size.y = std::max(length, 0.01f);
    // The sprite is stretched about its middle, so it sits half its length out: a beam of 6 is 6
    // tall and centred at 3, which puts its near end at the muzzle.
    beam->transform()->SetLocalPosition({pos.x, length * 0.5f, 0});
  }
}

// ---------------- spike trap ----------------

const eng::ComponentType& SpikeTrap::Type() {
  static eng::ComponentType& t = eng::Describe<SpikeTrap>("SpikeTrap").type();
  return t;
}

void SpikeTrap::Awake() {
  if (!impactSFX) impactSFX = eng::ClipLibrary::Get("destroy_2");
}

void SpikeTrap::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (!col.collider || !col.collider->isActiveAndEnabled()) return;
  // The tag is read from the collider that struck, not from its parents.
  if (!col.collider->gameObject()->CompareTag("Ball")) return;
  gadget::Sfx(impactSFX, 1);
  gadget::HarmBall(col.collider);
}

// ---------------- wooden crate ----------------

const eng::ComponentType& WoodBox::Type() {
  static eng::ComponentType& t = eng::Describe<WoodBox>("WoodBox")
                                     .Field("handTut", &WoodBox::handTut)
                                     .Field("color", &WoodBox::color)
                                     .type();
  return t;
}

void WoodBox::Awake() {
  eng::WorldPointer::Get();
  if (!explodeSFX) explodeSFX = eng::ClipLibrary::Get("destroy_1");
  // The hint keeps appearing until a crate is smashed while showing it; Smash then writes the
  // flag.
  if (handTut) handTut->SetActive(Prefs().GetInt("WoodBoxTut", 0) == 0);
}

void WoodBox::OnWorldPointerDown(Vec2) { Smash(); }

void WoodBox::Smash() {
  if (!gameObject()->activeSelf()) return;
  gadget::Sfx(explodeSFX, 1);
  gadget::Shake(0.1f, 0.1f);
  const Vec3 at = transform()->position();
  PlayEffect(EffectType::Impact, at);
  PlayEffect(EffectType::Rope, at);
  if (auto* m = EffectManager::Instance)
    if (auto* e = m->GetEffect(EffectType::Impact2)) e->Active(at, color, 14);
  if (handTut && handTut->activeSelf()) {
    handTut->SetActive(false);
    Prefs().SetInt("WoodBoxTut", 1);
  }
  // The inactive state doubles as the record: CratesOrPumpsUsed takes an inactive crate for a
  // smashed one, so switching a crate off for another reason would count as use.
  gameObject()->SetActive(false);
}

namespace {
// A loose body touches the crate: a tap would let it go.
bool HoldsSomething(const WoodBox& box) {
  auto* rb = box.GetComponent<eng::Rigidbody2D>();
  const b2Body* b = rb ? rb->body() : nullptr;
  if (!b) return false;
  // Box2D lists a contact as soon as the bounding boxes overlap, so IsTouching is needed to keep
  // near misses out. A touch on any side counts, not only from above.
  for (const b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
    if (!e->contact->IsTouching() || e->other->GetType() != b2_dynamicBody) continue;
    if (e->contact->GetFixtureA()->IsSensor() || e->contact->GetFixtureB()->IsSensor()) continue;
    return true;
  }
  return false;
}
}  // namespace

// Smashed crates are inactive and so drop out of this search.
bool CratesHoldSomething(const eng::GameObject& level) {
  for (auto* box : level.GetComponentsInChildren<WoodBox>(false))
    if (HoldsSomething(*box)) return true;
  for (auto* pump : level.GetComponentsInChildren<Pump>(false))
    if (pump->FacesSomething()) return true;
  return false;
}

bool CratesOrPumpsUsed(const eng::GameObject& level) {
  // A smashed crate is switched off, so the search takes in inactive objects.
  for (auto* box : level.GetComponentsInChildren<WoodBox>(true))
    if (!box->gameObject()->activeSelf()) return true;
  for (auto* pump : level.GetComponentsInChildren<Pump>(true))
    if (pump->puffs() > 0) return true;
  return false;
}

// Whatever no longer holds or faces something is stopped here too, so a throb ends at the next
// call after the body has gone.
void BeckonTaps(const eng::GameObject& level, float seconds) {
  for (auto* box : level.GetComponentsInChildren<WoodBox>(false)) {
    auto* look = box->GetComponent<eng::SpriteRenderer>();
    if (seconds >= 0 && HoldsSomething(*box)) box->throb.Show(look, seconds);
    else box->throb.Stop(look);
  }
  for (auto* pump : level.GetComponentsInChildren<Pump>(false)) {
    auto* look = pump->GetComponent<eng::SpriteRenderer>();
    if (seconds >= 0 && pump->FacesSomething()) pump->throb.Show(look, seconds);
    else pump->throb.Stop(look);
  }
}

// Bombs and TNT on inactive objects are searched too, so a pending one is not missed. A live ball
// still in its bubble also counts as busy.
bool HazardsBusy(const eng::GameObject& level) {
  for (auto* b : level.GetComponentsInChildren<Bomb>(true))
    if (b->pending()) return true;
  for (auto* t : level.GetComponentsInChildren<TNT>(true))
    if (t->busy()) return true;
  for (auto* b : level.GetComponentsInChildren<BowlingBall>(false))
    if (b->isBubbling && !b->isDead) return true;
  return false;
}

}  // namespace game
