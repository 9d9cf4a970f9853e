/*
 * Closes the normal mode at set milestones until the player watches a rewarded ad or waits out a
 * timer, and shows a notice about a missing connection. Check gathers the stored progress,
 * DecideGate picks the answer, and a closed gate keeps the caller's action and opens the panel
 * through SetUp. From there Update, on a finished wait, or WatchAd, on a successful ad, stores the
 * next milestone, hides the panel and runs that action. The wait's end, the next milestone and the
 * wording live in the preferences, not in the panel.
 */
#include "game/services/ads/ad_panels.hpp"

#include <ctime>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/platform/device.hpp"
#include "engine/ui/text.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_rule.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/menus/menu_build.hpp"

namespace game {

namespace {
constexpr const char* kNoWait = "1999-01-01 00:00:00";

TimePoint NoWait() {
  static const TimePoint t = *ParseDate(kNoWait);
  return t;
}
// Compares only the UTC year, so any date in 1999 counts as no wait.
bool IsNoWait(TimePoint t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return tm.tm_year + 1900 == 1999;
}
// The first and second numbers of a "a,b" text, each with its default.
std::pair<int, int> Pair(const std::string& key, int a, int b) {
  auto v = ParseIntList(Prefs().GetString(key, std::to_string(a) + "," + std::to_string(b)));
  // A text that does not read gives both defaults; one number alone keeps the second default, so
  // "8" with defaults 12 and 1 gives {8, 1}.
  if (!v || v->empty()) return {a, b};
  return {(*v)[0], v->size() > 1 ? (*v)[1] : b};
}
int OpenLevels() { return Prefs().GetInt("free_user_setting_open_level", 50); }
int Finished() { return PrefInfo1::Get().GetLevelFinished(GameMode::Normal); }
void SetText(const eng::Handle<eng::Text>& t, const std::string& s) {
  if (t) t->SetText(s);
}
}  // namespace

GateLists ReadGateLists(const std::string& levelCheck, const std::string& interRequire) {
  GateLists g;
  auto levels = ParseIntList(levelCheck);
  auto counts = ParseIntList(interRequire);
  if (!levels || !counts) return g;
  // The default texts hold four levels and five counts, so n is 4 and the count 25 is left out.
  const size_t n = std::min(levels->size(), counts->size());
  g.levelChecks.assign(levels->begin(), levels->begin() + static_cast<long>(n));
  g.countChecks.assign(counts->begin(), counts->begin() + static_cast<long>(n));
  return g;
}

GateAnswer DecideGate(const GateAsk& ask, const GateLists& lists) {
  if (ask.nextCheck == ask.finished) return GateAnswer::ClosedAgain;
  if (ask.waitRunning) return GateAnswer::Waiting;
  // Once a first closing has stored a milestone, the lists no longer matter: with nextCheck 150,
  // 120 levels finished and no wait, the gate is open.
  if (ask.nextCheck != -1) return GateAnswer::Open;
  const int at = ask.fromHome ? ask.currentLevel + 1 : ask.finished;
  // With the default lists, level 120 closes the gate at up to 10 interstitials shown; at 11 it
  // stays open.
  for (size_t i = 0; i < lists.levelChecks.size(); ++i)
    if (lists.levelChecks[i] == at && lists.countChecks[i] >= ask.interShowCount) return GateAnswer::FirstClosing;
  return GateAnswer::Open;
}

const eng::ComponentType& WatchAdPanel::Type() {
  static eng::ComponentType& t = eng::Describe<WatchAdPanel>("WatchAdPanel")
                                     .Field("messageText", &WatchAdPanel::messageText)
                                     .Field("messageText2", &WatchAdPanel::messageText2)
                                     .Field("btnText", &WatchAdPanel::btnText)
                                     .Field("timeText", &WatchAdPanel::timeText)
                                     .type();
  return t;
}
const eng::ComponentType& WifiPanel::Type() {
  static eng::ComponentType& t = eng::Describe<WifiPanel>("WifiPanel").type();
  return t;
}

void WatchAdPanel::Init() {
  GateLists g = ReadGateLists(Prefs().GetString("free_user_setting_level_check", "100,120,140,160"),
                              Prefs().GetString("free_user_setting_ads_inter_require", "6,10,15,20,25"));
  levelChecks = std::move(g.levelChecks);
  countChecks = std::move(g.countChecks);
}

// On false, `proceed` was not taken and the caller goes on by itself. On true it may already have
// run, since SetUp ends a stored wait whose time has passed.
bool WatchAdPanel::Check(bool fromHome, bool skip, std::function<void()> proceed) {
  auto& kv = Prefs();
  if (kv.GetInt("CheckAdEnable", 1) == 0) return false;
  Init();
  GateAsk ask;
  ask.finished = Finished();
  ask.interShowCount = PrefInfo::GetInterShowCount();
  ask.nextCheck = kv.GetInt("NextLevelCheckAd", -1);
  ask.waitRunning = !IsNoWait(PrefInfo::GetDate("NextUnlockTime", NoWait()));
  ask.currentLevel = PrefInfo1::Get().GetCurrentLevel(GameMode::Normal);
  ask.fromHome = fromHome;
  eng::log::Info("->>> {} {} {}", ask.nextCheck, ask.finished, ask.interShowCount);
  const GateAnswer answer = DecideGate(ask, {levelChecks, countChecks});
  if (answer == GateAnswer::Open) return false;
  isFromHome = fromHome;
  isSkip = skip;
  proceed_ = std::move(proceed);
  if (answer == GateAnswer::FirstClosing) {
    // A first closing at 100 finished levels with the default step of 50 sets the next milestone
    // at 150.
    kv.SetInt("NextLevelCheckAd", ask.finished + OpenLevels());
    AnalyticsManager::LogEventAdCount("WATCHAD_POPUP_INTERCOUNT", ask.interShowCount);
  }
  SetUp();
  return true;
}

void WatchAdPanel::DrawChoice() {
  auto& kv = Prefs();
  if (kv.GetInt("ChoiceOptions", -1) != -1) return;
  const int percent = Pair("free_user_setting_option", 50, 50).first;
  // Looks, not play: which wording this install reads.
  const float r = eng::Runtime::Exists() ? eng::Runtime::Get().cosmeticRandom.Value() : 0.5f;
  // Stored once and then kept. With 50 percent, a draw of 0.3 stores 0, the unlock wording; 0.5,
  // also the value without a runtime, stores 1.
  kv.SetInt("ChoiceOptions", r < percent / 100.0f ? 0 : 1);
}

void WatchAdPanel::SetUp() {
  if (auto* c = Controller::Instance) c->current = screen::adpanel;
  auto& kv = Prefs();
  // The default "12,1" means a wait of 12 hours, offered once; with WaitCount at 1 only the ad is
  // left.
  const int waits = Pair("free_user_waiting", 12, 1).second;
  kv.SetInt("FreeAdUser", 1);
  Active();
  // Makes the first Update after opening write the texts even if the seconds match those last
  // shown.
  shownSeconds_ = -1;
  if (kv.GetInt("WaitCount", 0) < waits) {
    // A wait already stored keeps its end, so reopening the panel does not start the hours afresh.
    if (IsNoWait(PrefInfo::GetDate("NextUnlockTime", NoWait()))) {
      const int hours = Pair("free_user_waiting", 12, 1).first;
      PrefInfo::SetDate("NextUnlockTime", eng::Device().Now() + std::chrono::hours(hours));
    }
    Update();
  } else {
    DrawChoice();
    Fill(-1);
  }
  AnalyticsManager::LogEvent("AD_UNLOCK_LEVEL_SHOW_" + std::to_string(kv.GetInt("ChoiceOptions", -1)));
}

int WatchAdPanel::SecondsLeft() const {
  const TimePoint end = PrefInfo::GetDate("NextUnlockTime", NoWait());
  if (IsNoWait(end)) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - eng::Device().Now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 1'000'000'000)) : 0;
}

// Counts down from the stored end time, so a wait that ended while the app was closed ends
// at the first look.
void WatchAdPanel::Update() {
  if (IsNoWait(PrefInfo::GetDate("NextUnlockTime", NoWait()))) return;
  const int s = SecondsLeft();
  if (s <= 0) {
    auto& kv = Prefs();
    // The three writes belong together: a cleared end without a raised WaitCount would give the
    // player another wait.
    eng::KeyValueStore::Transaction tx(kv);
    PrefInfo::SetDate("NextUnlockTime", NoWait());
    kv.SetInt("WaitCount", kv.GetInt("WaitCount", 0) + 1);
    kv.SetInt("NextLevelCheckAd", Finished() + OpenLevels());
    tx.Commit();
    // Hiding and the action come after the commit, so a Check made from the action finds the new
    // milestone and no wait.
    Hide();
    Proceed();
    return;
  }
  if (s == shownSeconds_) return;
  shownSeconds_ = s;
  // Fill reads ChoiceOptions, so the wording must be drawn first.
  DrawChoice();
  Fill(s);
}

void WatchAdPanel::Fill(int secondsLeft) {
  const int open = OpenLevels();
  const bool unlock = Prefs().GetInt("ChoiceOptions", -1) == 0;
  SetText(messageText, "You've played " + std::to_string(Finished()) + " levels");
  if (unlock) {
    SetText(messageText2, "Please watch an ad\nto unlock " + std::string(secondsLeft < 0 ? "next " : "") +
                              std::to_string(open) + " levels");
    SetText(btnText, "UNLOCK\n<size=40>" + std::to_string(open) + " LEVELS</size>");
  } else {
    SetText(messageText2, "Please watch an ad\nto continue playing");
    SetText(btnText, "CONTINUE PLAYING");
  }
  if (secondsLeft < 0) {
    SetText(timeText, "");
    return;
  }
  const int s = secondsLeft;
  // For example, 45296 seconds show as 12:34:56.
  SetText(timeText, "Or wait for\n" + std::to_string(s / 3600) + ":" + std::to_string(s % 3600 / 60) + ":" +
                        std::to_string(s % 60));
}

void WatchAdPanel::Proceed() {
  // Emptied before the call so that the action runs once, and so that a new one stored by a Check
  // inside it is not wiped afterwards.
  auto proceed = std::move(proceed_);
  proceed_ = nullptr;
  if (proceed) proceed();
}

void WatchAdPanel::WatchAd() {
  // The answer may come after the panel is destroyed, which a plain pointer would not show; the
  // callback tests the handle first.
  eng::Handle<WatchAdPanel> self(this);
  MasterControl::ShowRewardedAd([self](bool success, bool isOffline) {
    // A failed or cancelled advertisement leaves the panel open.
    if (!success || !self || !self->visible()) return;
    auto& kv = Prefs();
    {
      // WaitCount is left alone, so watching an ad uses up none of the waits.
      eng::KeyValueStore::Transaction tx(kv);
      kv.SetInt("NextLevelCheckAd", Finished() + OpenLevels());
      PrefInfo::SetDate("NextUnlockTime", NoWait());
      tx.Commit();
    }
    const std::string choice = std::to_string(kv.GetInt("ChoiceOptions", -1));
    AnalyticsManager::LogEvent((isOffline ? "AD_UNLOCK_LEVEL_OFFLINE_" : "AD_UNLOCK_LEVEL_ONLINE_") + choice);
    self->Hide();
    self->Proceed();
  });
}

void WatchAdPanel::ToHome() {
  Hide();
  // The player gave up the action, so a later wait or ad must not run it; the stored wait goes on.
  proceed_ = nullptr;
  if (auto* c = Controller::Instance) {
    c->OnClickButtonHome();
    c->current = screen::home;
  }
}

void WifiPanel::OnEnable() {
  auto* c = Controller::Instance;
  if (!c) return;
  // If the notice is already the current screen, home is kept instead, so closing cannot lead back
  // to the notice itself.
  under_ = c->current == screen::wifi ? static_cast<int>(screen::home) : static_cast<int>(c->current);
  c->current = screen::wifi;
}
void WifiPanel::ClosePanel() {
  Hide();
  // Restores the old screen only if the current one was not changed while the notice was up.
  if (auto* c = Controller::Instance; c && c->current == screen::wifi)
    c->current = under_ >= 0 ? static_cast<screen>(under_) : screen::home;
}

WatchAdPanel* BuildWatchAdPanel(eng::GameObject* popups) {
  using namespace ui;
  Popup p = MakePopup(popups, "WatchAdPanel", {880, 1040}, "KEEP PLAYING");
  auto* w = p.root->AddComponent<WatchAdPanel>();
  w->messageText = Label(p.card, "MessageText", "", {0, 330}, {800, 90}, 54, pal::Gold);
  w->messageText2 = Label(p.card, "MessageText2", "", {0, 180}, {800, 170}, 52);
  w->timeText = Label(p.card, "TimeText", "", {0, 10}, {800, 150}, 50);
  GameObject* watch = ChunkyButton(p.card, "WatchButton", "CONTINUE PLAYING", {0, -200}, {640, 190}, pal::Go, "icon_video");
  // Fill replaces this caption; without a label the handle stays empty and SetText skips it.
  if (GameObject* label = watch->Find("Label")) w->btnText = label->GetComponent<eng::Text>();
  menu_build::OnPress(watch, [w] { w->WatchAd(); });
  menu_build::OnPress(ChunkyButton(p.card, "HomeButton", "HOME", {0, -400}, {420, 140}, pal::Sky, "icon_home"), [w] { w->ToHome(); });
  p.root->SetActive(false);
  return w;
}

WifiPanel* BuildWifiPanel(eng::GameObject* popups) {
  using namespace ui;
  Popup p = MakePopup(popups, "WifiPanel", {840, 700}, "NO CONNECTION");
  auto* w = p.root->AddComponent<WifiPanel>();
  Label(p.card, "Message", "This needs an internet\nconnection. Please connect\nand try again.", {0, 90}, {760, 250}, 52);
  menu_build::OnPress(ChunkyButton(p.card, "OkButton", "OK", {0, -190}, {420, 160}, pal::Go), [w] { w->OnClickOK(); });
  p.root->SetActive(false);
  return w;
}

}  // namespace game
