#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/sound_manager.hpp"

namespace game {

enum class SegmentSelectionMode : int32_t { RoundRobin = 0, Random = 1 };
enum class LineOverflowMode : int32_t { Round = 0, Shrink = 1, Extend = 2 };

// A chain of small bodies joined by hinges, from its top anchor down to what hangs below.
// Its children are its segments, top first.
class Rope : public eng::Component {
  SF_COMPONENT(Rope)
 public:
  // How the segments were laid out when the level was built; play does not read them.
  SegmentSelectionMode SegmentsMode = SegmentSelectionMode::RoundRobin;
  LineOverflowMode OverflowMode = LineOverflowMode::Round;
  bool useBendLimit = true;
  int bendLimit = 45;
  float weight = 3;
  bool overideMass = false;
  eng::Vec2 FirstSegmentConnectionAnchor;
  eng::Vec2 LastSegmentConnectionAnchor;
  float overlapFactor = 0;
  std::vector<eng::Vec3> nodes{{-3, 0, 0}, {3, 0, 0}};
  bool WithPhysics = true;

  bool HangFirstSegment = false;
  bool HangLastSegment = false;
  eng::Handle<eng::Rigidbody2D> belowHook;
  eng::Handle<eng::Rigidbody2D> topHook;
  std::vector<eng::Handle<eng::Rigidbody2D>> segmentRBs;
  std::vector<eng::Handle<eng::BoxCollider2D>> bcs;
  std::vector<eng::Handle<eng::HingeJoint2D>> joints;

  void Awake() override;
  void Attach(eng::Rigidbody2D* rb) { belowHook = rb; }
  void Slice(eng::Rigidbody2D* part);
  void Slice();
  bool cut() const { return wasCut_; }

 private:
  enum class Walk { Ended, Cancelled };
  Walk WalkRope(int start, int step, eng::GameObject* anchorSegment, std::vector<eng::GameObject*>& removal);
  void Remove(std::vector<eng::GameObject*>& removal);
  static eng::HingeJoint2D* LastHinge(eng::GameObject* seg);
  bool wasCut_ = false;
};

// Catches a passing ball and hangs it on a fresh rope.
class RopeHanger : public eng::Component {
  SF_COMPONENT(RopeHanger)
 public:
  eng::Handle<eng::GameObject> ropeTemplate;
  Clip clip = nullptr;
  std::vector<eng::Handle<eng::Rigidbody2D>> list;
  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
};

// Grabs a block (for good) or a stick (until the next one) with its hinge.
class Hook : public eng::Component {
  SF_COMPONENT(Hook)
 public:
  std::vector<eng::Handle<eng::HingeJoint2D>> hingeJoint2D;
  bool check = false;
  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
};

// A wheel that turns with its hinge joint's speed.
class RotateHook : public eng::Component {
  SF_COMPONENT(RotateHook)
 public:
  eng::Handle<eng::HingeJoint2D> hingeJoint2D;
  float cos = 1;
  float rotateSpeed = 0;
  void Awake() override;
  void Update() override;
};

// The pooled puff of a cut rope.
class RopeCutEffect : public EffectAbstract {
  SF_COMPONENT(RopeCutEffect)
 public:
  void Active(eng::Vec3 pos) override;
  void Active(eng::Vec3, eng::Color, bool) override {}
  bool IsActive() const override;
};

}  // namespace game
