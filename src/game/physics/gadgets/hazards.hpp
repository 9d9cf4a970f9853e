#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/world_pointer.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"

namespace game {

class BowlingBall;

namespace gadget {

// What a blast does to the bodies around it. Each body is met once however many of its
// colliders lie in range; static and kinematic ones are left out before the cap, so walls and
// movers never crowd real targets out.
struct BlastParams {
  eng::Vec2 centre;
  float radius = 2;
  float force = 5;        // impulse along the way out
  bool falloff = false;   // strongest at the centre, nothing at the rim
  float ballFactor = 4;   // balls are heavy: they get this many times more
  float chainDelay = 0.25f;  // another bomb caught in it goes off this much later
  const eng::GameObject* self = nullptr;
};
inline constexpr int kBlastCap = 20;
// Bodies the blast reached, in the order they were handled.
int Blast(const BlastParams& s);

// The ball whose own body or bubble `c` is, or null.
BowlingBall* BallOf(eng::Collider2D* c);
// A hazard meets a ball: the bubble around it pops, the ball itself is destroyed. Returns
// true when it was the bubble.
bool HarmBall(eng::Collider2D* c);

}  // namespace gadget

// A bomb: a hard hit by a ball sets it off, and then its blast kicks pins, balls and crates
// away, cuts the ropes it reaches and sets other bombs off in turn. `maxImpactForce` is the
// ball's kinetic energy (joules) above which it blows: authored for the level's ball masses.
class Bomb : public eng::Component, public IExplodable {
  SF_COMPONENT(Bomb)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  float radius = 2;
  float force = 5;
  float maxImpactForce = 5;
  std::vector<Clip> exlodeSFXs;
  std::vector<Clip> impactSFXs;

  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  void Explode() override;
  void DelayExplode(float delay);
  void Deactive();
  bool exploded() const { return exploded_; }
  bool pending() const { return pending_; }

 private:
  bool exploded_ = false;
  bool pending_ = false;
};

// A crate of TNT: any loose body that touches its fuse lights it; after `fuseTime` it
// blows, pushing bodies within `radius` away (hardest at the centre, `maxForce` N·s) and
// lighting the crates beside it.
class TNT : public eng::Component, public IExplodable {
  SF_COMPONENT(TNT)
 public:
  bool isExploded = false;  // the fuse is lit
  float radius = 2;
  float maxForce = 20;
  float fuseTime = 1.0f;
  eng::Handle<eng::GameObject> tntSPrite;
  eng::Handle<eng::GameObject> handGrip;
  eng::Handle<eng::Collider2D> fuse;  // trigger around the crate, apart from the blast circle
  eng::Handle<eng::BoxCollider2D> bc;
  eng::Handle<eng::SpriteRenderer> fuseLook;  // shown while the fuse burns

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  void Light();
  void Active() { Blow(); }
  void Blow();
  void DelayBlow(float time);
  void Deactive();
  void Explode() override { Blow(); }
  bool blown() const { return blown_; }
  bool busy() const { return (isExploded || chained_) && !blown_; }

 private:
  bool blown_ = false;
  bool chained_ = false;
};

// A spinning blade on a kinematic body: destroys the balls it touches, pops their bubbles.
class Saw : public eng::Component {
  SF_COMPONENT(Saw)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  float speed = 5;  // degrees a frame
  Clip sawSFX = nullptr;
  float angle = 0;

  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
};

// A beam along the laser's up axis to the first solid thing; a ball it touches is destroyed,
// a bubble popped. With nothing in front the beam is drawn `idleLength` long.
class Laser : public eng::Component {
  SF_COMPONENT(Laser)
 public:
  eng::Handle<eng::SpriteRenderer> lr;  // the beam, stretched from the muzzle
  int mask = -1;
  bool isShooting = false;
  eng::Vec3 pos;  // the beam's far end in local units; y is its length
  float idleLength = 10;
  float reach = 100;
  Clip laserSFX = nullptr;

  void Awake() override;
  void Shoot() { isShooting = true; }
  void FixedUpdate() override;
  float length() const { return pos.y; }
};

// Spikes: whatever ball lands on them is destroyed.
class SpikeTrap : public eng::Component {
  SF_COMPONENT(SpikeTrap)
 public:
  Clip impactSFX = nullptr;
  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
};

// A wooden crate the player taps to smash.
class WoodBox : public eng::Component, public eng::IWorldPointerHandler {
  SF_COMPONENT(WoodBox)
 public:
  eng::Handle<eng::GameObject> handTut;
  eng::Color color = eng::Color::Hex(0xC98B4E);
  Clip explodeSFX = nullptr;

  void Awake() override;
  void OnWorldPointerDown(eng::Vec2 world) override;
  void Smash();
  gadget::Throb throb;
};

// True while a crate still stands under a loose body that a tap would let go, or a pump
// faces one it could push: the level is not over while the player can still do that.
bool CratesHoldSomething(const eng::GameObject& level);

// Whether a crate of the level was smashed or one of its pumps has puffed.
bool CratesOrPumpsUsed(const eng::GameObject& level);

// Every crate and pump of the level that still holds something throbs, `seconds` into the
// beat before a level left to such a tap is lost; a negative `seconds` stops them all.
void BeckonTaps(const eng::GameObject& level, float seconds);

// True while a hazard has something coming: a bomb about to go off, a lit fuse or a chain.
bool HazardsBusy(const eng::GameObject& level);

}  // namespace game
