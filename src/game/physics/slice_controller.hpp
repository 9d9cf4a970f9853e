#pragma once
#include <functional>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/routine.hpp"

namespace eng {
class Animator;
class Camera;
}

namespace game {

// Something a swipe bursts instead of cutting (balloons).
class ISliceBurstable {
 public:
  virtual ~ISliceBurstable() = default;
  virtual void Explode() = 0;
};

// Turns the player's swipe into cuts: a straight line from the press point to the finger,
// one ray on release, and a blade that flies along it.
class SliceController : public eng::Component {
  SF_COMPONENT(SliceController)
 public:
  static inline SliceController* Instance = nullptr;
  eng::Handle<eng::GameObject> pointer;
  eng::Handle<eng::LineRenderer> lr;
  eng::Handle<eng::Animator> ani;
  bool useInstance = true;
  eng::Vec3 from, to;
  uint32_t mask = 0;
  float timer = 0.15f;
  eng::RaycastHit2D hits[10];
  bool canSlice = true;
  std::vector<std::function<void()>> callback;
  // A press lifted within kArmDistance of where it began cuts the rope segment nearest to it,
  // within kTapReach (for players who cannot swipe). Set for each level from the player's switch.
  bool tapToCut = false;
  static constexpr float kTapReach = 0.4f;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Active();
  void Deactive();
  void RegisterSliceEvent(std::function<void()> a) { act = std::move(a); }
  void RegisterSliceEvent(std::function<void(bool)> a) { act2 = std::move(a); }
  void OnSlice();
  int cutsMade() const { return cuts_; }

 private:
  // A press that moves this far (world units) arms the swipe before its hold time is up.
  static constexpr float kArmDistance = 0.5f;
  static eng::Vec3 ToWorld(eng::Vec2 screen);
  eng::Routine BladeFlight();
  // The tap's cut at `at` (world units); true when a rope was cut.
  bool TapCut(eng::Vec2 at);
  std::function<void()> act;
  std::function<void(bool)> act2;
  int cuts_ = 0;
  bool ignoringTouch_ = false;
  bool pressed_ = false;  // a press of this swipe was seen, so its release may cut
  eng::RoutineHandle flight_;
};

}  // namespace game
