#pragma once
// The home screen's scenery: a ball on a rope over a few pins, live physics the player may
// cut; it builds itself again a moment after each cut.
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace game {

class LevelMap;

class MenuObjects : public eng::Component {
  SF_COMPONENT(MenuObjects)
 public:
  eng::Handle<eng::GameObject> scenery;  // the template (kept inactive)
  eng::Handle<eng::GameObject> current;  // the live copy
  eng::Handle<eng::Rigidbody2D> ball;
  std::vector<eng::Handle<eng::Rigidbody2D>> pins;
  bool isReseting = false;
  float resetDelay = 1;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;
  void ChangeSkin();
  void OnSlice();
  void DoReset();
  int rebuilds() const { return rebuilds_; }

 private:
  void MakeCopy();
  int rebuilds_ = 0;
  bool hooked_ = false;
};

// Builds the scenery template under `parent`: an anchor, a rope, the ball and three pins on a
// wooden shelf, in world units.
eng::GameObject* BuildHomeScenery(eng::GameObject* parent);

}  // namespace game
