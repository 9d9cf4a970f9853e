#pragma once
// The settings rows of the play switches (tap to cut), each an on/off button on its stored key.
#include <functional>
#include <string>

#include "engine/core/registry.hpp"

namespace eng {
class Text;
}

namespace game {

// One switch row's button: a tap flips the stored value; the caption shows it ("ON", "OFF").
class PlaySwitch : public eng::Component {
  SF_COMPONENT(PlaySwitch)
 public:
  std::function<bool()> read;
  std::function<void(bool)> write;
  eng::Handle<eng::Text> caption;
  void OnEnable() override { Refresh(); }
  void Flip();
  void Refresh();
};

// Adds the rows to a settings page, the first centred at `top` (logical pixels from the page's
// centre), each kPlaySwitchRowStep below the last; returns the height below `top` they took.
constexpr float kPlaySwitchRowStep = 180;
float BuildPlaySwitches(eng::GameObject* page, float top);

}  // namespace game
