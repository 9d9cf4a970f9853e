#pragma once
// The level-complete panel: stars, coins and their multiplier, the free-pin bar, the rank of
// the online modes, and the way on.
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/panel.hpp"
#include "game/level/catalogue.hpp"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

class WinGamePanel : public Panel {
  SF_COMPONENT(WinGamePanel)
 public:
  static inline WinGamePanel* Instance = nullptr;
  static inline const std::array<const char*, 7> kCongrats = {"GOOD JOB", "NICE",  "AWESOME", "CONGRATULATION",
                                                              "COMPLETED", "YOU ROCK", "PERFECT"};

  // Layout groups.
  eng::Handle<eng::GameObject> normalObj, specialObj, completedUI, coinUI, specialProgresObj;
  std::vector<eng::Handle<eng::GameObject>> pinObjs, rankObjs, specialObjs;
  // Buttons.
  eng::Handle<eng::GameObject> nextLevelButton, specialLevelButton, replayButton, noThankButton, x2CoinButton,
      freePinBtn;
  // Texts.
  eng::Handle<eng::Text> levelText, level2Text, coinText, coin2Text, claimText, congratText, congrat2Text, rankText,
      thText, nextText, specialProgress, fillText, XCoinText, coinTextTop;
  // Pictures.
  eng::Handle<eng::Image> bg, specialImg, pinFillImg, renderer;
  eng::Handle<eng::GameObject> pinFillTransform, bannerTransform, levelTransform;
  std::vector<std::string> congrats{kCongrats.begin(), kCongrats.end()};
  // The stars of the panel, in order; the first one's appearance starts the chain.
  std::vector<eng::Handle<eng::GameObject>> starImgs;
  eng::Handle<eng::GameObject> fireworks;

  int earnedCoin = 0;
  int extraCoin = 1;
  int currentFreePin = -1;
  std::chrono::system_clock::time_point lastCheckTime = std::chrono::system_clock::now() - std::chrono::hours(1);
  // The rank the rank routine counts to, and the seconds each button waits (for checks).
  int rankTarget = 0;
  float buttonDelay = -1;

  void Awake() override { Instance = this; }
  void OnDestroy() override;
  // While the panel is up its own home button is the only one: the top bar's one steps aside.
  void OnEnable() override { ShowTopHome(false); }
  void OnDisable() override { ShowTopHome(true); }
  void Active() override;
  void Init() override;
  void SetUp() override;
  void Deactive() override;
  void OnNextLevelButton();
  void OnNext();
  void OnClickReplayButton();
  void OnClickX2CoinButton();
  void OnX2Reward();
  void GetFreePin();
  void OnWatchAd();
  void DisplayCoin(int earn);
  void UpdateRankText(std::string status);
  void PlayFireWork();
  void AddCoin();
  int CoinPlus();
  static void ShowTopHome(bool shown);
  void ActiveAnim();
  void ResetState();

  // "SPECIAL LEVEL: 93%", or "PLAY NOW" on a bonus trigger, and the bar's fill.
  static std::string SpecialProgressText(int level, float* fill = nullptr);
  // "ST", "ND", "RD" or "TH" after a rank.
  static const char* OrdinalSuffix(int rank);
  // Font size of the rank: smaller for longer numbers.
  static float RankFontSize(size_t chars);
  // The cache key the level list uses too (LevelCounts::CacheKey).
  static std::string UserPassKey(int level, GameMode mode);

 private:
  eng::Routine ShowButtons(float delay);
  eng::Routine CoinDisplay(int amount);
  eng::Routine MultiplierOffer();
  eng::Routine FreePinFill();
  eng::Routine RankRoutine(int target);
  void ShowPinFill(float a);
  void GrantFreePin();
  void StartStars();
  void HideRewardWidgets();
  // A coin of a burst reached the top counter; `left` are still on their way.
  void CoinLanded(int left);
  bool coinsFlown_ = false;
  eng::RoutineHandle rank_;
  int shownCoins_ = 0;
};

// One star of the panel: its appear animation calls Sound() and Active(), which hands on to
// the next star or, after the last earned one, to the coin display.
class StarImgWinGame : public eng::Component, public eng::IAnimationEventReceiver {
  SF_COMPONENT(StarImgWinGame)
 public:
  int idStar = 0;
  eng::Handle<eng::GameObject> next;
  eng::Handle<eng::Animator> anim;
  eng::Handle<eng::Image> fadedStar;
  // The gold star drawn over the faded one; hidden until this star is earned.
  eng::Handle<eng::GameObject> gold;

  void Active();
  void Sound();
  void HideFadedStar();
  // Hides the gold star again for the next opening.
  void Reset();
  void Appear();
  void OnAnimationEvent(const std::string& function) override;
};

// The double-coins button: its press animation ends in the panel's OnClickX2CoinButton.
class X2Coin : public AnimatedButton {
  SF_COMPONENT(X2Coin)
 protected:
  void Action() override;
};

// A decorative rocket of the panel: it flies, bursts and hides itself.
class FireWorkEndGameController : public eng::Component, public eng::IAnimationEventReceiver {
  SF_COMPONENT(FireWorkEndGameController)
 public:
  eng::Handle<eng::GameObject> par;    // the burst
  eng::Handle<eng::GameObject> trail;
  bool isSound = false;

  void FlySound();
  void Active();
  void Yay();
  void HideObject();
  void OnAnimationEvent(const std::string& function) override;
};

}  // namespace game
