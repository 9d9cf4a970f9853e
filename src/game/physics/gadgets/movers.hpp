#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "game/physics/gadgets/switches.hpp"

namespace game {

// Level furniture that moves on its own. Each drives its kinematic body through MovePosition
// and MoveRotation when it has one (so what rests on it is carried, not left floating), and
// its transform otherwise; all run per physics step, in world units and degrees per second
// unless a field says per step. Rotations are in one space: the object's world rotation.

// Spins about its own position at `speed` degrees per second.
class RotateMySelf : public eng::Component {
  SF_COMPONENT(RotateMySelf)
 public:
  float speed = 120;
  eng::Handle<eng::GameObject> rotateTrans;  // shown only when it spins
  float angle = 0;

  void Awake() override;
  void FixedUpdate() override;
};

// Orbits `targetPos` at `speed` degrees per second, keeping its distance.
class RotateAroundObj : public eng::Component {
  SF_COMPONENT(RotateAroundObj)
 public:
  float speed = 30;
  eng::Handle<eng::GameObject> targetPos;

  void FixedUpdate() override;
};

// Swings between `angle1` and `angle2` degrees at `speed` degrees per second, starting at
// `angle1` and heading towards `angle2`.
class RotateLimitAngle : public eng::Component {
  SF_COMPONENT(RotateLimitAngle)
 public:
  float angle1 = 0, angle2 = 0;
  float speed = 3;
  float angle = 0;
  bool dir = true;

  void Awake() override;
  void FixedUpdate() override;

 private:
  float lo_ = 0, hi_ = 0;
};

// Rocks between -30 and 30 degrees, 0.8 degrees per physics step, pausing `deadFrames` + 1
// steps at the start and at each end.
class BalancingMovement : public eng::Component {
  SF_COMPONENT(BalancingMovement)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  float angle = 0;
  float wise = 1;
  int deadFrames = 10;
  int deadFramesCount = 0;

  void Awake() override;
  void FixedUpdate() override;
};

// Travels from stop to stop of `poss` at `speed` world units per second: round in a loop,
// or back and forth.
class MoveTrackingPoint : public eng::Component {
  SF_COMPONENT(MoveTrackingPoint)
 public:
  std::vector<eng::Handle<eng::GameObject>> poss;
  float speed = 1.5f;
  float archorRadius = 0.1f;
  int curretPosIndex = 0;
  bool loop = true;
  bool dir = true;

  void Awake() override;
  void FixedUpdate() override;
  const std::vector<eng::Vec2>& stops() const { return stops_; }

 private:
  std::vector<eng::Vec2> stops_;  // world positions taken at creation
};

// Tilts its body from 0 to 140 degrees and back, 0.8 degrees per physics step with a pause
// of `deadFrames` + 1 steps before each way, once per StartRotation(). A remote button can
// start it.
class SimpleRotation : public eng::Component, public IOnButtonActivated {
  SF_COMPONENT(SimpleRotation)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  float angle = 0;
  float wise = 1;
  int deadFrames = 10;
  int deadFramesCount = 0;
  bool canRotate = false;

  void Awake() override;
  void FixedUpdate() override;
  void StartRotation();
  void Active() override { StartRotation(); }

 private:
  float home_ = 1;  // the way it tilts first
};

}  // namespace game
