#pragma once
#include "engine/core/registry.hpp"

namespace game {

// Desktop keys for play: Space or Return presses the open end-of-level panel's main button,
// R retries the level in play.
class PlayKeys : public eng::Component {
  SF_COMPONENT(PlayKeys)
 public:
  void Update() override;
};

}  // namespace game
