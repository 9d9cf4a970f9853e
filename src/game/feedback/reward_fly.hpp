#pragma once
// Coins that pop out where they were earned and fly along curves into a coin counter.
#include <functional>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"

namespace game {

class RewardFly : public eng::Component {
  SF_COMPONENT(RewardFly)
 public:
  static inline RewardFly* Instance = nullptr;
  // Logical pixels per world unit of the flight's random offsets.
  static constexpr float kUnit = 96;

  eng::Handle<eng::GameObject> holder;        // parent of every coin picture
  eng::Handle<eng::GameObject> coinTemplate;  // copied when the pool grows
  std::vector<eng::Handle<eng::GameObject>> listTransform;
  std::vector<eng::Handle<eng::GameObject>> targets;
  bool isActive = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Flies `amount` coins from `from` to `to`; dropped while a burst is still being sent out.
  // `onArrive` runs as each coin lands (counters count up with it). False when dropped.
  bool SetUp(int amount, eng::GameObject* from, eng::GameObject* to, bool quick, float delay,
             std::function<void()> onArrive = {});
  bool SetUp(int amount, eng::GameObject* from, bool quick, int target, float delay);
  void Clean();
  // The pool's picture i, growing the pool by one copy of the template when needed.
  eng::GameObject* Get(int i);
  static eng::Vec2 CalculatePoint(float t, eng::Vec2 a, eng::Vec2 b, eng::Vec2 o);
  int poolSize() const { return static_cast<int>(listTransform.size()); }
  int flying() const { return flying_; }

 private:
  eng::Routine Generate(int amount, eng::Handle<eng::GameObject> from, eng::Handle<eng::GameObject> to, bool quick,
                        float delay, std::function<void()> onArrive);
  eng::Routine Fly(eng::Handle<eng::GameObject> coin, eng::Vec2 from, eng::Handle<eng::GameObject> to,
                   eng::Vec2 lastTo, std::function<void()> onArrive);
  void FillPool();
  int flying_ = 0;
};

// A screen overlay with a pool of coin pictures, drawn above `parent`'s other canvases.
RewardFly* BuildRewardFly(eng::GameObject* parent, int order, int poolSize = 20);

}  // namespace game
