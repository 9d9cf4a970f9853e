#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/time/routine.hpp"
#include "game/feedback/sound_manager.hpp"

namespace eng {
class Animator;
}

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

}  // namespace game
