#pragma once
// The settings rows of the play switches (tap to cut, slow motion, larger text), each an
// on/off button on its stored key.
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

// The kit's labels grow by this much under the larger-text switch ("LargeText").
constexpr float kLargeTextScale = 1.25f;
// Sets the text size of the UI from the stored switch (at start and when it is flipped).
void ApplyTextSize();

// Adds the rows to a settings page, the first centred at `top` (logical pixels from the page's
// centre), each kPlaySwitchRowStep below the last; returns the height below `top` they took.
constexpr float kPlaySwitchRowStep = 160;
float BuildPlaySwitches(eng::GameObject* page, float top);

}  // namespace game
