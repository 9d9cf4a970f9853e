/*
 * Runs the gadgets that throw bodies: a cannon that catches and fires one, a pad, a bar and a
 * glove that knock them away, and a coil drawn to match its plate. In the first four a trigger
 * callback starts a coroutine and a flag blocks further starts, so a second body cannot restart a
 * gadget in the middle of its run. The pad, bar and glove apply no force to the target; they move
 * a body of their own step by step and leave the push to the physics contact. The cannon's barrel
 * turns per frame, while those three wait for physics steps.
 */
#include "game/physics/gadgets/launchers.hpp"

#include <cmath>
#include <string>

#include "engine/audio/clip_library.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/animator.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"

namespace game {

using eng::Vec2;
using eng::Vec3;

namespace {
// An empty handle is allowed, so a gadget without an animator still works.
void Trigger(eng::Handle<eng::Animator>& ani, const char* name) {
  if (ani) ani->SetTrigger(name);
}
}  // namespace

// ---------------- cannon ----------------

const eng::ComponentType& Cannon::Type() {
  static eng::ComponentType& t = eng::Describe<Cannon>("Cannon")
                                     .Field("shootAngle", &Cannon::shootAngle, -999, 999)
                                     .Field("ani", &Cannon::ani)
                                     .Field("force", &Cannon::force, 0, 10000)
                                     .Field("ps", &Cannon::ps)
                                     .Field("canShoot", &Cannon::canShoot)
                                     .type();
  return t;
}

void Cannon::Awake() {
  // 999 stands for no fixed angle: the cannon then tilts 10 to 30 degrees to a random side.
  if (shootAngle == 999) {
    auto& r = eng::Runtime::Get().random;
    shootAngle = r.Value() > 0.5f ? r.Range(-30, -10) : r.Range(10, 30);
  }
  if (explodeSFXs.empty()) explodeSFXs = {eng::ClipLibrary::Get("cannon")};
  if (!chargeSFX) chargeSFX = eng::ClipLibrary::Get("cannon_charge");
  if (!gearSFX) gearSFX = eng::ClipLibrary::Get("gear");
}

void Cannon::OnTriggerEnter2D(eng::Collider2D* other) {
  if (!canShoot) return;
  if (eng::Rigidbody2D* rb = gadget::ThrowableBody(other)) Shoot(rb);
}

void Cannon::Shoot(eng::Rigidbody2D* rb) {
  if (!rb || !canShoot) return;
  // Stays false until Rearm, so nothing else is caught while this body is held, fired and cleared.
  canShoot = false;
  body_ = rb;
  // Held from the catch: a ball left dynamic would fall out while the barrel turns.
  gadget::ReleaseFromJoints(*rb);
  rb->SetVelocity({0, 0});
  rb->SetAngularVelocity(0);
  rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
  StartCoroutine(Fire());
}

// Each way out of Fire ends here, early or complete. Setting the rotation to zero outright removes
// what the stepped turns leave over.
void Cannon::Rearm() {
  transform()->SetLocalRotation(0);
  body_.reset();
  canShoot = true;
}

eng::Routine Cannon::Fire() {
  gadget::Sfx(chargeSFX, 1);
  co_await eng::Wait::Seconds(0.2f);
  // The barrel turns 2 degrees a frame whatever the frame time, and the last step may overshoot:
  // an angle of 25 takes 13 steps and reaches 26. g only times the gear sound.
  float a = std::fabs(shootAngle), d = shootAngle > 0 ? 1.0f : -1.0f, g = 0;
  while (a > 0) {
    g += eng::Time::deltaTime();
    if (g > 0.5f) {
      gadget::Sfx(gearSFX, 1);
      g = 0;
    }
    a -= 2;
    transform()->SetLocalRotation(transform()->localRotation() + 2 * d);
    if (eng::Rigidbody2D* b = body_.get()) b->MovePosition(MuzzleOf());
    co_await eng::Wait::NextFrame();
  }
  // Looked up again after each wait, because the held body may have gone meanwhile; the cannon
  // then rearms without firing.
  eng::Rigidbody2D* b = body_.get();
  if (!b) co_return Rearm();
  b->SetVelocity({0, 0});
  Trigger(ani, "Ready");
  b->MovePosition(MuzzleOf());
  co_await eng::Wait::Seconds(0.25f);
  b = body_.get();
  if (!b) co_return Rearm();
  // An impulse doesn't move a kinematic body, so it has to be dynamic again before the push below.
  b->SetBodyType(eng::RigidbodyType2D::Dynamic);
  b->SetVelocity({0, 0});
  gadget::RandomSfx(explodeSFXs, 1);
  gadget::Shake(0.1f, 0.1f);
  Trigger(ani, "Shoot");
  if (ps) ps->Play();
  gadget::Impact(MuzzleOf());
  // A loaded bomb goes off at the muzzle instead of flying out.
  if (IExplodable* bomb = b->gameObject()->CompareTag("Bomb") ? gadget::ExplodableOn(b->gameObject()) : nullptr) {
    bomb->Explode();
  } else {
    b->AddForce(transform()->up() * force, eng::ForceMode2D::Impulse);
  }
  // The body is let go here, but canShoot stays false through the pause and the swing back, so the
  // shot is not caught again on its way out.
  body_.reset();
  co_await eng::Wait::Seconds(0.7f);
  co_await SwingBack(std::fabs(shootAngle), -d);
  Rearm();
}

// Turns twice as fast as the aiming loop and overshoots in its own way: 25 takes 7 steps and turns
// 28 degrees, a difference Rearm clears.
eng::Routine Cannon::SwingBack(float a, float d) {
  while (a > 0) {
    a -= 4;
    transform()->SetLocalRotation(transform()->localRotation() + 4 * d);
    co_await eng::Wait::NextFrame();
  }
}

// The muzzle lies two thirds of a unit from the pivot along the barrel, so it moves as the barrel
// turns.
Vec2 Cannon::MuzzleOf() const { return transform()->position().xy() + transform()->up() / 1.5f; }

// ---------------- spring pad ----------------

const eng::ComponentType& SpringPad::Type() {
  static eng::ComponentType& t = eng::Describe<SpringPad>("SpringPad")
                                     .Field("ani", &SpringPad::ani)
                                     .Field("force", &SpringPad::force, 0.005, 5)
                                     .Field("padRB", &SpringPad::padRB)
                                     .Field("canLaunch", &SpringPad::canLaunch)
                                     .type();
  return t;
}

void SpringPad::Awake() {
  if (bounceSFXs.empty()) bounceSFXs = {eng::ClipLibrary::Get("spring")};
}

// Using stay and not enter means a body still lying on the pad is launched again once canLaunch
// returns. The pad's own plate is left out by the body check.
void SpringPad::OnTriggerStay2D(eng::Collider2D* other) {
  if (!canLaunch || !padRB) return;
  eng::Rigidbody2D* rb = other ? other->attachedRigidbody() : nullptr;
  if (!rb || rb == padRB.get() || other->gameObject()->CompareTag("Respawn")) return;
  if (rb->bodyType != eng::RigidbodyType2D::Dynamic) return;
  canLaunch = false;
  Launch(rb);
}

// The body only sets where the impact effect appears; what throws it is the plate driven up by
// Punch.
void SpringPad::Launch(eng::Rigidbody2D* rb) {
  Trigger(ani, "Launch");
  StartCoroutine(Punch());
  gadget::RandomSfx(bounceSFXs, 0.8f);
  gadget::Impact(rb ? rb->position() : (padRB ? padRB->position() : transform()->position().xy()));
}

eng::Routine SpringPad::Punch() {
  eng::Rigidbody2D* plate = padRB.get();
  if (!plate) co_return;
  const Vec2 rest = plate->position(), up = transform()->up();
  // A speed of zero or less would never arrive: the load range keeps it positive.
  const float speed = std::max(force, 0.005f);
  // Makes one step towards the target and returns true once within 0.04 of it. A plate that has
  // gone also counts as arrived, so the loop below ends instead of waiting for ever.
  auto approach = [&](Vec2 target, bool linear) -> bool {
    eng::Rigidbody2D* p = padRB.get();
    if (!p) return true;
    Vec2 at = p->position();
    if ((at - target).Length() <= 0.04f) return true;
    p->MovePosition(linear ? gadget::MoveTowards(at, target, speed) : Vec2::Lerp(at, target, 0.4f));
    return false;
  };
  // Up at constant speed, then eased back to rest, slightly under it and to rest again. With force
  // 0.1 the rise of 0.739 ends after 7 steps at 0.7; easing covers 40% of what is left each step,
  // so the way back takes 6 more.
  for (auto [target, linear] : {std::pair{rest + up * 0.739f, true}, std::pair{rest, false},
                                std::pair{rest - up * 0.2f, false}, std::pair{rest, false}})
    while (!approach(target, linear)) co_await eng::Wait::PhysicsStep();
  // Easing stops just short of its target, so the plate is put exactly at rest and given a step to
  // get there before canLaunch returns. The next Punch reads rest from the plate's position, and
  // the pad would creep otherwise.
  if (eng::Rigidbody2D* p = padRB.get()) p->MovePosition(rest);
  co_await eng::Wait::PhysicsStep();
  canLaunch = true;
}

// ---------------- spring bar ----------------

const eng::ComponentType& SpringBar::Type() {
  static eng::ComponentType& t = eng::Describe<SpringBar>("SpringBar")
                                     .Field("rb", &SpringBar::rb)
                                     .Field("toAngle", &SpringBar::toAngle, -180, 180)
                                     .Field("rotateVel", &SpringBar::rotateVel, 0.01, 45)
                                     .type();
  return t;
}

// A mirrored bar swings the other way: toAngle 45 becomes -45.
void SpringBar::Awake() { flip = transform()->localScale().x > 0 ? 1 : -1; }

void SpringBar::OnTriggerEnter2D(eng::Collider2D* other) {
  eng::Rigidbody2D* body = other ? other->attachedRigidbody() : nullptr;
  if (isPushing || !rb || !body || !body->gameObject()->CompareTag("Ball")) return;
  StartCoroutine(Push());
}

eng::Routine SpringBar::Push() {
  isPushing = true;
  float target = toAngle * static_cast<float>(flip), current = 0;
  if (rb) rb->MoveRotation(0);
  // With toAngle 45 and rotateVel 10 the bar passes 10, 20, 30 and 40 and ends at 45 after five
  // steps. These angles are absolute, counted from 0 and not from the rotation the bar was placed
  // with.
  while (std::fabs(current) < std::fabs(target) - 0.1f) {
    current = gadget::MoveTowards(current, target, rotateVel);
    if (!rb) break;
    rb->MoveRotation(current);
    co_await eng::Wait::PhysicsStep();
  }
  // The bar returns in a single move, and the extra step lets that happen before another ball can
  // set it off.
  if (rb) rb->MoveRotation(0);
  co_await eng::Wait::PhysicsStep();
  isPushing = false;
}

}  // namespace game

namespace game {

// ---------------- boxing glove ----------------

const eng::ComponentType& BoxingHand::Type() {
  static eng::ComponentType& t = eng::Describe<BoxingHand>("BoxingHand")
                                     .Field("ani", &BoxingHand::ani)
                                     .Field("force", &BoxingHand::force, 0.005, 5)
                                     .Field("handRB", &BoxingHand::handRB)
                                     .Field("disableMaterial", &BoxingHand::disableMaterial)
                                     .Field("enableMaterial", &BoxingHand::enableMaterial)
                                     .Field("renderer", &BoxingHand::renderer)
                                     .Field("canLaunch", &BoxingHand::canLaunch)
                                     .type();
  return t;
}

void BoxingHand::Awake() {
  if (bounceSFXs.empty()) bounceSFXs = {eng::ClipLibrary::Get("punch")};
  if (!ani) ani = GetComponent<eng::Animator>();
}

void BoxingHand::OnTriggerEnter2D(eng::Collider2D* other) {
  eng::Rigidbody2D* body = other ? other->attachedRigidbody() : nullptr;
  if (!canLaunch || !body || !body->gameObject()->CompareTag("Ball")) return;
  canLaunch = false;
  Trigger(ani, "Launch");
  // Held only for the call: Launch uses it to stop the ball and place the effect, and Punch
  // doesn't read it.
  currentRB = body;
  Launch();
  currentRB = nullptr;
}

// Unlike the spring pad's, this Punch doesn't raise canLaunch when it ends; the reset is tied to
// the animation's event.
void BoxingHand::OnAnimationEvent(const std::string& function) {
  if (function == "ResetLaunch") ResetLaunch();
}

void BoxingHand::Launch() {
  // The ball is stopped first, so its own speed neither weakens nor adds to the punch.
  if (currentRB) currentRB->SetVelocity({0, 0});
  gadget::RandomSfx(bounceSFXs, 0.8f);
  gadget::Impact(currentRB ? currentRB->position() : transform()->position().xy());
  StartCoroutine(Punch());
}

eng::Routine BoxingHand::Punch() {
  punching_ = true;
  const Vec2 up = transform()->up();
  const Vec2 start = transform()->position().xy() + up * 0.87f;
  const float speed = std::max(force, 0.005f);
  if (eng::Rigidbody2D* g = handRB.get()) g->MovePosition(start);
  co_await eng::Wait::PhysicsStep();
  // Out by 1.03 at constant speed, then eased back only to 0.93, so the glove stays extended until
  // the next punch brings it to start.
  for (auto [target, linear] : {std::pair{start + up * 1.03f, true}, std::pair{start + up * 0.93f, false}}) {
    for (;;) {
      eng::Rigidbody2D* g = handRB.get();
      if (!g || (g->position() - target).Length() <= 0.04f) break;
      g->MovePosition(linear ? gadget::MoveTowards(g->position(), target, speed) : Vec2::Lerp(g->position(), target, 0.4f));
      co_await eng::Wait::PhysicsStep();
    }
  }
  // Cleared before the blink, so the 0.3 s of picture changes don't count as punching.
  punching_ = false;
  // Blink: only the glove's own picture changes.
  for (auto [sprite, wait] : {std::pair{&disableMaterial, 0.1f}, std::pair{&enableMaterial, 0.2f}}) {
    if (renderer) renderer->sprite = *sprite;
    co_await eng::Wait::Seconds(wait);
  }
  if (renderer) renderer->sprite = disableMaterial;
}

// ---------------- spring coil and plate ----------------

const eng::ComponentType& SpringCompress::Type() {
  static eng::ComponentType& t = eng::Describe<SpringCompress>("SpringCompress")
                                     .Field("spring", &SpringCompress::spring)
                                     .Field("ground", &SpringCompress::ground)
                                     .Field("distanceScale", &SpringCompress::distanceScale, 0, 100)
                                     .Field("distancePos", &SpringCompress::distancePos, 0.01, 100)
                                     .type();
  return t;
}

void SpringCompress::Awake() {
  // The coil's own width is kept because Update rewrites the whole scale. Calling Update here sets
  // the height before the first frame.
  if (spring) baseX_ = spring->transform().localScale().x;
  Update();
}

void SpringCompress::Update() {
  if (!spring || !ground) return;
  currentPos = ground->transform().localPosition().y;
  // With distancePos 1, distanceScale 0.8 and the plate at height 0.5, the coil's scale is 0.2 +
  // 0.4 = 0.6. The lower bound of 0.01 on the loaded distancePos keeps this division away from
  // zero.
  percent = currentPos / distancePos;
  currentScale = 0.2f + percent * distanceScale;
  spring->transform().SetLocalScale({baseX_, currentScale, 1});
}

const eng::ComponentType& SpringController::Type() {
  static eng::ComponentType& t = eng::Describe<SpringController>("SpringController").Field("ani", &SpringController::ani).type();
  return t;
}

void SpringController::Awake() {
  // Without an animator set, the one on the parent object is used, if there is one.
  if (!ani && gameObject()->parent()) ani = gameObject()->parent()->GetComponent<eng::Animator>();
}

void SpringController::OnCollisionEnter2D(const eng::Collision2D&) {
  ++rings_;
  if (auto* s = SoundManager::Instance) s->Spring();
  Trigger(ani, "Active");
}

}  // namespace game
