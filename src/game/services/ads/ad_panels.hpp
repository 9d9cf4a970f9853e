#pragma once
// The watch-an-ad-or-wait gate of the normal mode and the no-connection notice.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace eng {
class Text;
}

namespace game {

// The milestones of finished normal levels at which the gate first closes, each with the
// largest count of interstitials shown for which it applies. Only pairs present in both lists
// count; a list that does not read gives none (the gate stays open).
struct GateLists {
  std::vector<int> levelChecks;
  std::vector<int> countChecks;
};
GateLists ReadGateLists(const std::string& levelCheck, const std::string& interRequire);

struct GateAsk {
  int finished = 0;         // F: normal levels finished
  int interShowCount = 0;   // K: interstitials shown so far
  int nextCheck = -1;       // N: "NextLevelCheckAd"; -1 before the first closing
  bool waitRunning = false; // a wait's end time is stored
  int currentLevel = 0;     // C: the normal mode's current level
  bool fromHome = false;    // the home play button asks about level C + 1
};
enum class GateAnswer { Open, ClosedAgain, Waiting, FirstClosing };
GateAnswer DecideGate(const GateAsk& ask, const GateLists& lists);

class WatchAdPanel : public PanelInterface {
  SF_COMPONENT(WatchAdPanel)
 public:
  eng::Handle<eng::Text> messageText, messageText2, btnText, timeText;
  std::vector<int> levelChecks, countChecks;
  bool isFromHome = false;
  bool isSkip = false;

  // Whether the gate is closed now; when it is, the panel is open and will run `proceed` (the
  // caller's own action) once an advertisement was watched or a wait ended.
  bool Check(bool fromHome, bool skip, std::function<void()> proceed);
  void SetUp() override;
  void WatchAd();
  void ToHome();
  void OnClickOkButton() { Hide(); }
  void ClosePanel() override { Hide(); }
  void Init();
  void Update() override;
  // Whole seconds left of the running wait (0 when none runs or it is over).
  int SecondsLeft() const;

 private:
  void Fill(int secondsLeft);
  void Proceed();
  void DrawChoice();
  std::function<void()> proceed_;
  int shownSeconds_ = -1;
};

class WifiPanel : public PanelInterface {
  SF_COMPONENT(WifiPanel)
 public:
  void OnEnable() override;
  void OnClickOK() { ClosePanel(); }
  void OnClickOkButton() { ClosePanel(); }
  // Hides it and goes back to the screen it was opened over.
  void ClosePanel() override;

 private:
  int under_ = -1;  // the screen it opened over
};

// The gate's and the notice's pop-ups, built under `popups`.
WatchAdPanel* BuildWatchAdPanel(eng::GameObject* popups);
WifiPanel* BuildWifiPanel(eng::GameObject* popups);

}  // namespace game
