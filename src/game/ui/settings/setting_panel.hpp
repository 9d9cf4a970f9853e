#pragma once
// The settings page (music, sound and vibration switches, language, version, the test tools
// of a --dev run) and the star-rating prompt.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/ui/pointer_events.hpp"
#include "game/flow/panel.hpp"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace game {

class AnimatedButton;

// Texts of the switches: "MUSIC: ON", "SOUND: OFF", "VIBRATION: ON"...
enum class Switch { Music = 0, Sound = 1, Vibration = 2 };
std::string SwitchText(Switch s, bool on);
// The test level jump: the typed text as a normal level, 1 to the normal mode's level count,
// or nothing (signs, spaces, other characters, out of range).
std::optional<int> ParseLevelJump(std::string_view typed);

// A one-line field for digits: once tapped, it takes the number keys and Backspace (at most
// kMaxDigits). Used by the test level jump.
class DigitField : public eng::Component, public eng::IPointerDownHandler {
  SF_COMPONENT(DigitField)
 public:
  static constexpr size_t kMaxDigits = 6;
  eng::Handle<eng::Text> text;
  std::string value;
  bool focused = false;

  void OnPointerDown(eng::Vec2) override { focused = true; }
  void Update() override;
  void SetValue(std::string v);
};

class SettingPanel : public Panel {
  SF_COMPONENT(SettingPanel)
 public:
  static inline SettingPanel* Instance = nullptr;
  // Per switch: the button shown while it is on, the one shown while off, and its text.
  std::array<eng::Handle<eng::GameObject>, 3> onButton, offButton;
  std::array<eng::Handle<eng::Text>, 3> switchText;
  eng::Handle<eng::Text> versionTxt, dateTxt, languageTxt;
  eng::Handle<DigitField> input;
  eng::Handle<eng::Image> testBtn;
  eng::Handle<eng::GameObject> devTools;  // shown only in a --dev run
  std::string dateVersion;
  int last = -1;

  void Awake() override { Instance = this; }
  void OnDestroy() override;
  void Init() override;
  void Active() override;
  void SetUp() override;
  void Close() override { Deactive(); }
  void DisplayButton();
  void OnClickMusicOffButton() { SetSwitch(Switch::Music, true); }
  void OnClickMusicOnButton() { SetSwitch(Switch::Music, false); }
  void OnClickSoundOffButton() { SetSwitch(Switch::Sound, true); }
  void OnClickSoundOnButton() { SetSwitch(Switch::Sound, false); }
  void OnClickVibrationOffButton() { SetSwitch(Switch::Vibration, true); }
  void OnClickVibrationOnButton() { SetSwitch(Switch::Vibration, false); }
  void OnClickFanpageButton();
  void OnClickRateButton();
  // The next language of the list, applied to every label at once.
  void OnClickLanguageButton();
  void OnClickTestBtn();
  // Stores the typed level - 1 as the normal mode's current level; nothing when it is not
  // a level. False when nothing was stored.
  bool Set();

 private:
  void SetSwitch(Switch s, bool on);
  void ShowSwitch(Switch s, bool on);
  void ShowLanguage();
};

// The rate prompt offered after chosen levels: 1 to 5 stars, then "Rate"; five stars open the
// store page. The rating is stored under "Rate" so the prompt is not offered again.
class RatePanel : public PanelInterface {
  SF_COMPONENT(RatePanel)
 public:
  int timesShown = 0;
  std::array<eng::Handle<eng::Image>, 5> listStar;
  eng::Handle<eng::Image> okImage;
  eng::Handle<AnimatedButton> okButton;
  eng::Handle<eng::GameObject> rateCard, thankPanel;
  int numberRate = 0;
  // Closing goes on to the next level, as after the level that offered it; opened from the
  // settings it only closes.
  bool playOnClose = true;

  void resetState();
  void SetUp() override;
  void OnClickStar(int id);
  void OnClickRate();
  void ClosePanel() override;
};

}  // namespace game
