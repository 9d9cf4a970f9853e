#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/time/routine.hpp"
#include "game/feedback/sound_manager.hpp"

#include "engine/render/renderers.hpp"
#include "engine/ui/animator.hpp"

namespace game {

// Catches a ball, sphere or bomb in its trigger, swings its barrel by `shootAngle` degrees
// (2 a frame), fires the body along its up axis and swings back (4 a frame). One body per
// cycle; a body destroyed during the cycle re-arms the cannon. A bomb explodes at the muzzle.
class Cannon : public eng::Component {
  SF_COMPONENT(Cannon)
 public:
  float shootAngle = 0;  // degrees; 999 draws a random one at creation, 10..30 to either side
  eng::Handle<eng::Animator> ani;  // optional: triggers "Ready" and "Shoot"
  float force = 10;  // impulse in N·s along the barrel; authored for the level's ball masses
  eng::Handle<eng::ParticleSystem> ps;  // optional muzzle burst
  std::vector<Clip> explodeSFXs;
  Clip chargeSFX = nullptr;
  Clip gearSFX = nullptr;
  bool canShoot = true;

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  void Shoot(eng::Rigidbody2D* rb);
  void ResetShoot() { canShoot = true; }
  bool firing() const { return !canShoot; }

 private:
  eng::Routine Fire();
  eng::Routine SwingBack(float a, float d);
  void Rearm();
  eng::Vec2 MuzzleOf() const;
  eng::Handle<eng::Rigidbody2D> body_;
};

// A plate that punches what rests in its trigger along the pad's up axis, then settles back.
// `force` is the plate's speed in world units per physics step on the way out.
class SpringPad : public eng::Component {
  SF_COMPONENT(SpringPad)
 public:
  std::vector<Clip> bounceSFXs;
  eng::Handle<eng::Animator> ani;
  float force = 1;
  eng::Handle<eng::Rigidbody2D> padRB;  // kinematic plate, moved through its body
  bool canLaunch = true;

  void Awake() override;
  void OnTriggerStay2D(eng::Collider2D* other) override;
  void Launch(eng::Rigidbody2D* rb);
  void ResetLaunch() { canLaunch = true; }

 private:
  eng::Routine Punch();
};

// A paddle that winds up slowly when a ball enters (`rotateVel` degrees per physics step up
// to `toAngle`) and snaps back in one step.
class SpringBar : public eng::Component {
  SF_COMPONENT(SpringBar)
 public:
  eng::Handle<eng::Rigidbody2D> rb;  // kinematic paddle
  float toAngle = 30;
  float rotateVel = 0.4f;
  int flip = 1;
  bool isPushing = false;

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;

 private:
  eng::Routine Push();
};

// A glove on an arm that punches a ball entering its trigger along the gadget's up axis
// (`force` world units per physics step on the way out) and stays out 0.1 short of full
// reach. It re-arms only through the "ResetLaunch" event of its animator's launch clip, which
// its builder always gives it.
class BoxingHand : public eng::Component, public eng::IAnimationEventReceiver {
  SF_COMPONENT(BoxingHand)
 public:
  std::vector<Clip> bounceSFXs;
  eng::Handle<eng::Animator> ani;  // trigger "Launch"
  float force = 1;
  eng::Handle<eng::Rigidbody2D> handRB;  // kinematic glove
  std::string disableMaterial = "boxing_glove_off";
  std::string enableMaterial = "boxing_glove";
  eng::Handle<eng::SpriteRenderer> renderer;  // the glove's picture: its first slot blinks
  bool canLaunch = true;
  eng::Rigidbody2D* currentRB = nullptr;  // only during the trigger call

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  void OnAnimationEvent(const std::string& function) override;
  void Launch();
  void ResetLaunch() { canLaunch = true; }
  bool punching() const { return punching_; }

 private:
  eng::Routine Punch();
  bool punching_ = false;
};

// Keeps a spring's coil stretched between its foot and the plate `ground` rides on.
class SpringCompress : public eng::Component {
  SF_COMPONENT(SpringCompress)
 public:
  eng::Handle<eng::GameObject> spring, ground;
  float distanceScale = 0.7f;
  float distancePos = 1.5f;
  float currentPos = 0, currentScale = 0, percent = 0;

  void Awake() override;
  void Update() override;

 private:
  float baseX_ = 1;  // the coil's own width scale, kept
};

// A spring's plate: every contact that begins on it sounds the spring and sets "Active" on
// the animator of its parent.
class SpringController : public eng::Component {
  SF_COMPONENT(SpringController)
 public:
  eng::Handle<eng::Animator> ani;

  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  int rings() const { return rings_; }

 private:
  int rings_ = 0;
};

}  // namespace game
