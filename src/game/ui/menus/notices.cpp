/*
 * Runs the notices that come up between chapters and levels, above all the premium chapter with
 * its waiting clock. StartClock marks a chapter's clock as started, StartCountdown works out what
 * is left, and the Countdown coroutine ticks until Unlock opens the chapter. Closing the notice or
 * pausing the app stores the seconds left with a time stamp, so the wait goes on while the notice
 * is away. The chap fields must be set before a notice is displayed. The other notices mostly fill
 * in their texts, then hide themselves and pass control to the home, application or game
 * controller.
 */
#include "game/ui/menus/notices.hpp"

#include <charconv>
#include <cmath>

#include "engine/app/app.hpp"
#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/effect_controllers.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/menus/chapter_menu.hpp"
#include "game/ui/menus/home_controller.hpp"

namespace game {

namespace {

const char* kWaitList = "noti_time_premiumchapter";
const char* kWaitDefault = "1,2,5,10,15,30,45,60,120,240,480,1200";
// This key and the next are one pair shared by all chapters: the moment of the last save and the
// seconds left at that moment. Neither means anything without the other, so they are written
// together.
const char* kStamp = "noti_time_premiumchapter_countdown";
const char* kRemaining = "noti_time_premiumchapter_countdown_time";
// One key per chapter. The code here tests only whether it exists, which tells that the chapter's
// clock has been started.
std::string ClockKey(int chap) { return "AutoUnlockPremiumChapter" + std::to_string(chap); }

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
std::function<TimePoint()>& ClockFn() {
  static std::function<TimePoint()> f;
  return f;
}

void SetText(const eng::Handle<eng::Text>& h, const std::string& s) {
  if (auto* t = h.get()) t->text = s;
}
void SetShown(const eng::Handle<eng::GameObject>& h, bool on) {
  if (auto* g = h.get()) g->SetActive(on);
}
std::string Orange(const std::string& s) { return "<color=#F05F0C>" + s + "</color>"; }

void StopEffects() {
  if (auto* s = SoundManager::Instance) {
    // The order matters: stopping the effects after the click would cut the click off too.
    s->StopSFX();
    s->ButtonSfx();
  }
  if (auto* e = EffectController::Instance) e->ClearFireWorkEndChapter();
}

// One bad item rejects the whole list. "1, 2,5" gives 1, 2 and 5, while "1,,2", "1,2," and an
// empty text give nullopt, so a returned list is never empty.
std::optional<std::vector<double>> ParseMinutes(const std::string& text) {
  std::vector<double> out;
  size_t at = 0;
  // Using <= gives the empty item after a trailing comma its turn, so it is rejected. Reading
  // stops at 256 values and ignores the rest.
  while (at <= text.size() && out.size() < 256) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string_view item(text.data() + at, comma - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    double v = 0;
    // from_chars does not depend on the locale and stops at the first character it cannot use, so
    // the pointer test below rejects "5min". It also accepts "inf" and "nan", which the finiteness
    // test turns away.
    auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    if (item.empty() || ec != std::errc() || p != item.data() + item.size() || !std::isfinite(v) || v < 0)
      return std::nullopt;
    out.push_back(v);
    at = comma + 1;
  }
  return out;
}

// Leaves the player on the chapter menu again when a notice opened from it closes.
void BackToChapters() {
  auto* c = Controller::Instance;
  if (!c) return;
  // With the in-game screen up the notice came from a level, and the menu must not open over it.
  if (c->gameUI && c->gameUI->visible()) return;
  c->PrepareMenu(false);
}

}  // namespace

TimePoint MenuClock::Now() {
  if (auto& f = ClockFn()) return f();
  return std::chrono::system_clock::now();
}
// An empty function puts the system clock back, since Now tests the stored function before calling
// it.
void MenuClock::Set(std::function<TimePoint()> now) { ClockFn() = std::move(now); }

std::vector<double> PremiumWaitMinutes() {
  const std::string text = Prefs().GetString(kWaitList, kWaitDefault);
  if (auto v = ParseMinutes(text)) return *v;
  eng::log::Warn("premium chapters: '{}' is not a list of minutes; the default applies", text);
  // Dereferenced without a test, so kWaitDefault must remain a list that ParseMinutes accepts.
  return *ParseMinutes(kWaitDefault);
}

// Returns -1 when the chapter has no waiting time, either before the first premium chapter or past
// the end of the list. With the default list and premium starting at chapter 5, chapter 7 has
// index 2, so 5 minutes or 300 seconds.
double PremiumWaitSeconds(int chap) {
  const std::vector<double> minutes = PremiumWaitMinutes();
  const int index = chap - PremiumStartChapter();
  if (index < 0 || index >= static_cast<int>(minutes.size())) return -1;
  return minutes[static_cast<size_t>(index)] * 60.0;
}

std::string CountdownText(float seconds) {
  // Fractions are dropped and negative times show as zero: 3725.9 becomes 3725 and reads 01:02:05.
  const int s = std::max(0, static_cast<int>(seconds));
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const int h = s / 3600, m = (s - h * 3600) / 60;
  return Orange(two(h) + ":" + two(m) + ":" + two(s % 60));
}

// ---------------- NotiBuyChapter ----------------

const eng::ComponentType& NotiBuyChapter::Type() {
  static eng::ComponentType& t = eng::Describe<NotiBuyChapter>("NotiBuyChapter")
                                     .Field("chap", &NotiBuyChapter::chap)
                                     .Field("timeDelay", &NotiBuyChapter::timeDelay)
                                     .Field("chapter_premium_start", &NotiBuyChapter::chapter_premium_start)
                                     .Field("totalTime", &NotiBuyChapter::totalTime)
                                     .Field("welcomeChapterTxt", &NotiBuyChapter::welcomeChapterTxt)
                                     .Field("nextChapter", &NotiBuyChapter::nextChapter)
                                     .Field("watchTxt", &NotiBuyChapter::watchTxt)
                                     .Field("countDownText", &NotiBuyChapter::countDownText)
                                     .type();
  return t;
}

void NotiBuyChapter::Awake() {
  Instance = this;
  // The device's pause and focus reach the notice that is up; other listeners keep theirs.
  if (auto* app = eng::App::Current()) {
    // Remembers which app has been hooked, so another notice waking up does not wrap the handlers
    // a second time and deliver each event twice.
    static eng::App* hooked = nullptr;
    if (hooked != app) {
      hooked = app;
      auto pause = app->onPause;
      // The earlier handler is captured by value and called first. The notice is looked up through
      // Instance at call time, so the handler may outlive the one that installed it.
      app->onPause = [pause](bool paused) {
        if (pause) pause(paused);
        if (auto* n = NotiBuyChapter::Instance; n && n->isActiveAndEnabled()) n->OnApplicationPause(paused);
      };
      auto focus = app->onFocus;
      app->onFocus = [focus](bool focused) {
        if (focus) focus(focused);
        if (auto* n = NotiBuyChapter::Instance; n && n->isActiveAndEnabled()) n->OnApplicationFocus(focused);
      };
    }
  }
}

void NotiBuyChapter::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void NotiBuyChapter::Reload() {
  timeDelay = PremiumWaitMinutes();
  chapter_premium_start = PremiumStartChapter();
}

void NotiBuyChapter::OnEnable() {
  if (auto* c = Controller::Instance) c->current = screen::endchapter;
  AnalyticsManager::LogEvent("premium_show");
  paused_ = false;
  clockStarted_ = false;
  // A chapter whose clock has not started yet gets it from DisplayOutGame, which comes next;
  // reading the shared keys now would take another chapter's remaining time.
  if (Prefs().HasKey(ClockKey(chap))) StartCountdown();
}

void NotiBuyChapter::OnDisable() {
  // Must come before the flag is cleared, because SaveClock does nothing once clockStarted_ is
  // false.
  SaveClock();
  clockStarted_ = false;
}

void NotiBuyChapter::SaveClock() {
  // Without a running countdown totalTime may be left over from another chapter, and saving it
  // would overwrite the shared pair.
  if (!clockStarted_) return;
  PrefInfo::SetDate(kStamp, MenuClock::Now());
  Prefs().SetFloat(kRemaining, totalTime);
}

void NotiBuyChapter::StartClock(const std::string& place) {
  Reload();
  auto* c = Controller::Instance;
  if (c) {
    c->current = screen::endchapter;
    c->SetTopBar(true);
    // An empty place, as passed by DisplayOutGame, keeps the one recorded earlier; the analytics
    // events use it.
    if (!place.empty()) c->placePremium = place;
  }
  SetText(watchTxt, "UNLOCK CHAPTER " + std::to_string(chap) + " NOW!");
  const std::string key = ClockKey(chap);
  // Only the first showing for a chapter sets up the wait; later showings find the key and let the
  // clock run on.
  if (!Prefs().HasKey(key)) {
    const TimePoint now = MenuClock::Now();
    PrefInfo::SetDate(key, now);
    const double wait = PremiumWaitSeconds(chap);
    if (wait >= 0) {
      // Stamping the same moment makes the elapsed time in StartCountdown practically zero, so the
      // full wait is shown.
      PrefInfo::SetDate(kStamp, now);
      totalTime = static_cast<float>(wait);
      Prefs().SetFloat(kRemaining, totalTime);
    }
  }
  // OnEnable skipped the countdown if the key was missing, so it is started here now that the key
  // exists. If it already runs, StartCountdown replaces it.
  if (isActiveAndEnabled()) StartCountdown();
}

void NotiBuyChapter::DisplayOutGame() {
  SetText(welcomeChapterTxt, "Welcome to " + Orange("CHAPTER " + std::to_string(chap)));
  SetText(nextChapter, "This chapter is PREMIUM!");
  StartClock("");
}

void NotiBuyChapter::DisplayInGame() {
  // chap is the chapter being offered, so the finished one is the one before: 5 on offer reads
  // CHAPTER 4.
  SetText(welcomeChapterTxt, "You're completed " + Orange("CHAPTER " + std::to_string(chap - 1)));
  SetText(nextChapter, "Next chapter is PREMIUM!");
  StartClock("end");
}

void NotiBuyChapter::StartCountdown() {
  Reload();
  // Two routines running at once would take two seconds off for every second.
  StopCoroutine(countdown_);
  const double wait = PremiumWaitSeconds(chap);
  if (wait < 0) {
    // No waiting time: only the buttons open this chapter.
    if (auto* t = countDownText.get()) t->gameObject()->SetActive(false);
    clockStarted_ = false;
    return;
  }
  if (auto* t = countDownText.get()) t->gameObject()->SetActive(true);
  const TimePoint now = MenuClock::Now();
  double elapsed = 0;
  if (Prefs().HasKey(kStamp)) {
    elapsed = std::chrono::duration<double>(now - PrefInfo::GetDate(kStamp, now)).count();
    // A clock set back does not give time back.
    elapsed = std::max(0.0, elapsed);
  }
  // A missing value means the full wait. With 300 stored and a stamp 120 seconds old, 180 seconds
  // remain.
  double remaining = Prefs().GetFloat(kRemaining, static_cast<float>(wait));
  // The stored time can exceed the wait when the list has been shortened or the pair belongs to a
  // chapter with a longer wait.
  if (!std::isfinite(remaining) || remaining > wait) {
    eng::log::Warn("premium chapter {}: stored remaining time {} is not usable", chap, remaining);
    remaining = wait;
  }
  // The result may be zero or less, in which case Countdown unlocks at once. The stored pair is
  // left as it was, so a second start in the same showing does not subtract the elapsed time
  // twice.
  totalTime = static_cast<float>(remaining - elapsed);
  clockStarted_ = true;
  countdown_ = StartCoroutine(Countdown());
}

eng::Routine NotiBuyChapter::Countdown() {
  while (true) {
    if (auto* t = countDownText.get()) t->text = CountdownText(totalTime);
    if (totalTime <= 0) {
      // Not from inside the showing itself: the notice closes on the next frame.
      co_await eng::Wait::NextFrame();
      Unlock();
      co_return;
    }
    // The test comes before the wait, so the text is shown at zero before the chapter unlocks.
    co_await eng::Wait::RealSeconds(1);
    totalTime -= 1;
  }
}

void NotiBuyChapter::Unlock() {
  UnlockChapter(chap);
  // Brought to zero or below before hiding, so a save made while the notice closes stores no time
  // left.
  totalTime = std::min(totalTime, 0.0f);
  Hide();
  BackToChapters();
}

void NotiBuyChapter::OnApplicationPause(bool paused) {
  // Only going away is handled here; coming back is settled in OnApplicationFocus.
  if (!paused || !clockStarted_) return;
  paused_ = true;
  pausedAt_ = MenuClock::Now();
  // The time left is frozen here because a tick may still slip in before focus returns. Working
  // from this value keeps that tick from being counted as well.
  totalAtPause_ = totalTime;
  // Stored as well, so a run ended while away still counts the time.
  SaveClock();
}

void NotiBuyChapter::OnApplicationFocus(bool focused) {
  // A change of focus without a pause before it is ignored, as the countdown has kept ticking.
  if (!focused || !paused_ || !clockStarted_) return;
  paused_ = false;
  // With 100 seconds left at the pause and 30 away, 70 remain. A clock set back counts as no time
  // away.
  const double away = std::max(0.0, std::chrono::duration<double>(MenuClock::Now() - pausedAt_).count());
  totalTime = static_cast<float>(totalAtPause_ - away);
  if (totalTime <= 0) Unlock();
  else if (auto* t = countDownText.get()) t->text = CountdownText(totalTime);
}

void NotiBuyChapter::OnClickWatch() {
  StopEffects();
  auto* c = Controller::Instance;
  // The test switch grants the reward without showing an advertisement.
  if (c && c->isTest) {
    OnReward();
    return;
  }
  // The unlock is earned by watching a rewarded advertisement.
  eng::Handle<NotiBuyChapter> self(this);
  // The answer may arrive after the notice is gone, so the handle is tested first. An offline
  // answer earns nothing even when it reports success.
  MasterControl::ShowRewardedAd([self](bool success, bool offline) {
    if (auto* n = self.get(); n && success && !offline) n->OnReward();
  });
}

void NotiBuyChapter::OnReward() {
  UnlockChapter(chap);
  const std::string place = Controller::Instance ? Controller::Instance->placePremium : "";
  AnalyticsManager::LogEvent("premium_unlock_chapter_ads_" + place + "_" + Controller::convertLv(chap));
  Hide();
  BackToChapters();
}

void NotiBuyChapter::OnClickBuy() {
  StopEffects();
  OnReward1();
}

// Opens all chapters, unlike OnReward, which opens only chap. Without a controller the number of
// chapters comes from PrefInfo1.
void NotiBuyChapter::OnReward1() {
  auto* c = Controller::Instance;
  PrefInfo1::Get().OnBuyAllChapter(c ? c->chapterTotal : PrefInfo1::ChapterTotal());
  AnalyticsManager::LogEvent("premium_unlock_all_" + (c ? c->placePremium : std::string()));
  Hide();
  BackToChapters();
}

// Leaves without unlocking anything; the chapter's clock goes on from what was saved.
void NotiBuyChapter::ClosePanel() {
  Hide();
  if (auto* h = HomeController::Instance) h->ActiveLevel();
}

// ---------------- NotiNextChapter ----------------

const eng::ComponentType& NotiNextChapter::Type() {
  static eng::ComponentType& t = eng::Describe<NotiNextChapter>("NotiNextChapter")
                                     .Field("chap", &NotiNextChapter::chap)
                                     .Field("currentChapterTxt", &NotiNextChapter::currentChapterTxt)
                                     .Field("nextChapterTxt", &NotiNextChapter::nextChapterTxt)
                                     .Field("starText", &NotiNextChapter::starText)
                                     .type();
  return t;
}

void NotiNextChapter::Display() {
  // The chapter opens as soon as the notice is displayed, so it makes no difference which button
  // closes it.
  UnlockChapter(chap);
  auto* c = Controller::Instance;
  if (c) c->current = screen::endchapter;
  const int level = GameController::Instance ? GameController::Instance->currentLevel : 1;
  // Taking 1 off keeps a chapter's last level in its own chapter. With 20 levels to a chapter,
  // level 20 gives 0 and reads as chapter 1 finished, while level 21 would give 1.
  const int a = std::max(0, level - 1) / kLevelsPerChapter;
  SetText(currentChapterTxt, "You've finished " + Orange("CHAPTER " + std::to_string(a + 1)));
  SetText(nextChapterTxt, "Welcome to " + Orange("CHAPTER " + std::to_string(a + 2)));
  // The stars are those of the chapter just finished, the one before chap; without a controller or
  // such a chapter the count is 0.
  const int stars = c && chap > 1 ? c->GetStarInChaper(chap - 1) : 0;
  SetText(starText, std::to_string(stars) + "/" + std::to_string(kStarsPerChapter));
}

void NotiNextChapter::OnClickStartNowBtn() {
  if (auto* e = EffectController::Instance) e->ClearFireWorkEndChapter();
  Hide();
  if (auto* h = HomeController::Instance) h->ActiveLevel();
}

void NotiNextChapter::ClosePanel() {
  Hide();
  if (auto* h = HomeController::Instance) h->ActiveLevel();
}

// ---------------- NotiComingSoon ----------------

const eng::ComponentType& NotiComingSoon::Type() {
  static eng::ComponentType& t = eng::Describe<NotiComingSoon>("NotiComingSoon")
                                     .Field("mode", &NotiComingSoon::mode, 0, 3)
                                     .Field("okText", &NotiComingSoon::okText)
                                     .Field("messageText", &NotiComingSoon::messageText)
                                     .Field("button", &NotiComingSoon::button)
                                     .Field("playNormalBtn", &NotiComingSoon::playNormalBtn)
                                     .Field("playRandomBtn", &NotiComingSoon::playRandomBtn)
                                     .type();
  return t;
}

void NotiComingSoon::OnEnable() {
  if (auto* c = Controller::Instance) c->current = screen::endchapter;
}

void NotiComingSoon::SetUp(GameMode m) {
  mode = m;
  const bool normal = m == GameMode::Normal;
  SetText(okText, normal ? "MORE GAMES" : "OK");
  // Exactly one of the two play buttons is offered: random levels after the normal mode, the
  // normal mode after any other.
  SetShown(playNormalBtn, !normal);
  SetShown(playRandomBtn, normal);
  // What the player has finished: the notice also comes after the last level that ships yet.
  const int finished = std::min(PrefInfo1::Get().GetCurrentLevel(m), Controller::GetTotalLevel(m));
  SetText(messageText, "You've just finished " + std::to_string(finished) +
                           " levels!\n<size=10>Thank you for playing this game </size>\n<size=8>(We will update more "
                           "level everyweek.Stay tuned)</size>");
  Active();
  if (auto* c = Controller::Instance) c->current = screen::endchapter;
}

void NotiComingSoon::OnClickMain() {
  // After another mode's last level asking for the next level would bring this notice back.
  if (mode == GameMode::Normal) ClickWaiting();
  else ClosePanel();
}

void NotiComingSoon::OnClickOK() {
  Hide();
  if (auto* c = Controller::Instance) c->NextLevel();
}

void NotiComingSoon::OnClickOkButton() {
  Hide();
  if (auto* c = Controller::Instance) c->PlayRandom();
}

void NotiComingSoon::ClosePanel() {
  Hide();
  if (auto* c = Controller::Instance) c->OnClickButtonHome();
}

void NotiComingSoon::ClickWaiting() {
  AnalyticsManager::LogEvent("Click_Waiting_EndGame");
  // No other screen is opened here, so whatever lay under the notice is in view again.
  Hide();
}

void NotiComingSoon::PlayNormalMode() {
  Hide();
  AnalyticsManager::LogEvent("Click_PlayNormalMode");
  if (auto* h = HomeController::Instance) h->OnClickPlayNowBtn();
}

// ---------------- SpecialLevelPanel ----------------

const eng::ComponentType& SpecialLevelPanel::Type() {
  static eng::ComponentType& t = eng::Describe<SpecialLevelPanel>("SpecialLevelPanel")
                                     .Field("messageText", &SpecialLevelPanel::messageText)
                                     .Field("skipBtn", &SpecialLevelPanel::skipBtn)
                                     .type();
  return t;
}

void SpecialLevelPanel::SetUp() {
  if (auto* c = Controller::Instance) c->current = screen::specialpanel;
  const int a = std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal), Controller::GetTotalLevel(GameMode::Normal));
  SetText(messageText, "You've completed " + std::to_string(a) + " levels");
  Active();
  // Hidden on every showing, since an earlier one may have left the button on.
  SetShown(skipBtn, false);
  // Read before the next line sets it, so the very first showing has no skip button; later ones
  // get it after a delay of 2.
  if (Prefs().GetInt("FirstSpecialLevel", 0) == 1) Invoke([this] { ActiveSkip(); }, 2);
  Prefs().SetInt("FirstSpecialLevel", 1);
  AnalyticsManager::LogEvent("SpecialLevelPanel_Show");
}

void SpecialLevelPanel::ActiveSkip() { SetShown(skipBtn, true); }

void SpecialLevelPanel::OnClickOkButton() {
  Hide();
  const int a = std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal), Controller::GetTotalLevel(GameMode::Normal));
  const int b = Controller::Instance ? Controller::Instance->firstBonusLevel : 15;
  // One coin level for the first bonus level and one more for each 15 after it. With b at 15, 15
  // gives 1, 30 and 44 give 2, and 45 gives 3.
  const int level = a > b ? (a - b) / 15 + 1 : 1;
  const Catalogue& cat = DataLoader::Instance ? DataLoader::Instance->loadedData : SharedCatalogue();
  // Slot 2 holds the coin levels used here; the shared catalogue steps in when the loader's slot
  // is empty.
  const auto& special = cat[2] ? cat[2] : SharedCatalogue()[2];
  if (auto* gc = GameController::Instance) gc->PrePareCoinLevel(special->Get(level));
}

void SpecialLevelPanel::SKip() {
  Hide();
  auto* gc = GameController::Instance;
  if (!gc || !gc->selectedLevelData) return;
  // Kept before the next level is prepared, which may change selectedLevelData, so that the event
  // names the level that was skipped.
  const int level = gc->selectedLevelData->level;
  // After the last level there is no next one, so the panel just closes and the skip is still
  // logged.
  if (gc->selectedLevelData->next) gc->PrePareNextLevel(gc->selectedLevelData->next);
  AnalyticsManager::LogEvent("SpecialLevelPanel_Skip_" + Controller::convertLv(level));
}

}  // namespace game
