#pragma once
// The panels that interrupt or end a level besides the level-complete panel.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

// Opens when every ball is lost: replay, a skip paid for with an advertisement, home.
class GameOverPanel : public Panel {
  SF_COMPONENT(GameOverPanel)
 public:
  static inline GameOverPanel* Instance = nullptr;
  eng::Handle<eng::GameObject> replayButton, skipButton;
  eng::Handle<eng::Text> levelText;
  eng::Handle<eng::Image> bg;

  void Awake() override { Instance = this; }
  void OnDestroy() override;
  void Init() override;
  void SetUp() override;
  void Active() override;
  void Deactive() override;
  void OnClickReplayButton();
  void OnClickSkipButton();
  void OnClickNextButton() { OnRewardedSkip(); }
  void OnRewardedSkip();
};

// Stops game time while open; the back key is ignored meanwhile.
class PausePanel : public Panel, public eng::IAnimationEventReceiver {
  SF_COMPONENT(PausePanel)
 public:
  static inline PausePanel* Instance = nullptr;
  eng::Handle<eng::Text> levelText;
  eng::Handle<eng::Animator> anim;
  eng::Handle<eng::GameObject> SoundOn, soundOff, sfxOn, sfxOff;

  void Awake() override { Instance = this; }
  void Start() override;
  void OnDestroy() override;
  void Init() override;
  void SetUp() override;
  void Active() override;
  void Deactive() override;
  void DisplayButtonPause();
  void OnClickSoundOn();
  void OnClickSoundOff();
  void OnClickSfxOn();
  void OnClickSfxOff();
  void OnClickContinueButton();
  // Back to the level: time runs again, the HUD and the sound come back.
  void ReturnGame();
  void MoveToHome();
  void Hide();
  void Close() override;
  void OnAnimationEvent(const std::string& function) override;
};

// Asks before skipping the level in play.
class SkipConfirm : public PanelInterface {
  SF_COMPONENT(SkipConfirm)
 public:
  void OnEnable() override;
  void SetUp() override { Active(); }
  void OnClickOK() { Hide(); }
  void ClosePanel() override { Hide(); }
  void OnClickOkButton();
};

// The offer of three stars for an advertisement, counted down in physics steps; every way it
// ends opens the level-complete panel.
class Get3StarController : public PanelInterface {
  SF_COMPONENT(Get3StarController)
 public:
  int star = 1;
  eng::Handle<eng::Text> subText;
  std::vector<eng::Handle<eng::GameObject>> listStar;
  float time = 5;
  float timing = 0;
  eng::Handle<eng::Image> progressImg;
  bool isCountDown = false;
  bool success = false;

  void FixedUpdate() override;
  void Active() override;
  void OnClickBackBtn();
  void OnClickWatch();
  void Deactive() override;
  void ClosePanel() override;

 private:
  int steps_ = 0;
  bool closing_ = false;
};

}  // namespace game
