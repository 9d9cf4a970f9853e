#pragma once
// Notices about chapters and the end of the content: the premium chapter with its clock, the
// next chapter, coming soon, and the special-level offer.
#include <functional>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/panel.hpp"
#include "game/level/catalogue.hpp"
#include "game/progress/pref_info.hpp"

namespace eng {
class Text;
}

namespace game {

// The wall clock the premium clocks read; replaceable so a run can be moved through time.
struct MenuClock {
  static TimePoint Now();
  static void Set(std::function<TimePoint()> now);  // null: the system clock
};

// Waiting times of the premium chapters in minutes, from "noti_time_premiumchapter".
std::vector<double> PremiumWaitMinutes();
// Seconds premium chapter `chap` waits, or a negative number when it has no waiting time.
double PremiumWaitSeconds(int chap);
// "<color=#F05F0C>HH:MM:SS</color>" of whole seconds.
std::string CountdownText(float seconds);

class NotiBuyChapter : public PanelInterface {
  SF_COMPONENT(NotiBuyChapter)
 public:
  static inline NotiBuyChapter* Instance = nullptr;
  int chap = 0;
  std::vector<double> timeDelay{1, 2, 5, 10, 15, 30, 45, 60, 120, 240, 480, 1200};
  int chapter_premium_start = 1000;
  float totalTime = 0;
  eng::Handle<eng::Text> welcomeChapterTxt, nextChapter, watchTxt, countDownText;

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void DisplayOutGame();
  void DisplayInGame();
  void OnClickWatch();
  void OnReward();
  void OnClickBuy();
  void OnReward1();
  void ClosePanel() override;
  void Close() { Hide(); }
  // The device left the app or came back to it.
  void OnApplicationPause(bool paused);
  void OnApplicationFocus(bool focused);
  bool countingDown() const { return countdown_.running(); }

 private:
  void Reload();
  void StartClock(const std::string& place);
  void StartCountdown();
  void SaveClock();
  void Unlock();
  eng::Routine Countdown();
  eng::RoutineHandle countdown_;
  bool clockStarted_ = false;
  // Remaining seconds when the app was paused, and when (real pauses only).
  bool paused_ = false;
  float totalAtPause_ = 0;
  TimePoint pausedAt_{};
};

class NotiNextChapter : public PanelInterface {
  SF_COMPONENT(NotiNextChapter)
 public:
  int chap = 2;
  eng::Handle<eng::Text> currentChapterTxt, nextChapterTxt, starText;

  void OnEnable() override { Display(); }
  void Display();
  void OnClickStartNowBtn();
  void ClosePanel() override;
  void OnClose() override { Hide(); }
  void Close() { Hide(); }
};

class NotiComingSoon : public PanelInterface {
  SF_COMPONENT(NotiComingSoon)
 public:
  GameMode mode = GameMode::Normal;
  eng::Handle<eng::Text> okText, messageText;
  eng::Handle<eng::GameObject> button, playNormalBtn, playRandomBtn;

  void OnEnable() override;
  using PanelInterface::SetUp;
  void SetUp(GameMode m);
  void OnClickOK();
  void OnClickOkButton();
  void ClosePanel() override;
  void ClickWaiting();
  void PlayNormalMode();
  // What the main button does now (depends on the mode of the last SetUp).
  void OnClickMain();
  void Close() { Hide(); }
  void OnClickHome() { ClosePanel(); }
};

class SpecialLevelPanel : public PanelInterface {
  SF_COMPONENT(SpecialLevelPanel)
 public:
  eng::Handle<eng::Text> messageText;
  eng::Handle<eng::GameObject> skipBtn;

  void SetUp() override;
  void OnClickOkButton();
  void SKip();
  void ActiveSkip();
  void ClosePanel() override { Hide(); }
};

}  // namespace game
