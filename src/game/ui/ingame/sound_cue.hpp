#pragma once
// Sounds of play paired with a visible cue: a caption on the HUD names the sound just heard
// (a pin's knock, a cut, a blast), for players who cannot hear it.
#include <string>
#include <string_view>

#include "engine/core/registry.hpp"

namespace eng {
class Text;
}

namespace game {

// The caption for an effect's clip name ("pin_knock_2" -> "KNOCK") and its rank (a caption
// of a lower rank does not replace one still showing); empty for sounds of the interface
// (buttons, the blade's arming), which need none.
struct SoundCaptionText {
  std::string text;
  int rank = 0;
};
SoundCaptionText SoundCaption(std::string_view clip);

// Lives on the HUD, listening to the effects channel while it exists. A caption stays
// kShowSeconds of real time (a cue never touches play), the newest replacing the last unless
// that one ranks higher.
class SoundCue : public eng::Component {
  SF_COMPONENT(SoundCue)
 public:
  static constexpr float kShowSeconds = 0.9f;
  eng::Handle<eng::GameObject> plate;
  eng::Handle<eng::Text> caption;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void Show(const std::string& text, int rank);

 private:
  float left_ = 0;  // real seconds the caption still shows
  int rank_ = 0;    // of the caption showing
};

}  // namespace game
