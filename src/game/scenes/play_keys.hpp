#pragma once
#include "engine/core/registry.hpp"

namespace game {

// Desktop keys for play: Space or Return goes on after a level ends, R retries it.
class PlayKeys : public eng::Component {
  SF_COMPONENT(PlayKeys)
 public:
  void Update() override;
};

}  // namespace game
