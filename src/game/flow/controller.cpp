/*
 * Decides which screen is open and moves the player between home, the level lists, a level and the
 * panels over it. current names the open screen and prev the one a level was started from;
 * HandleBack, GameToLevel and OnClickButtonHome choose their way by them. PlayLevel, PlayRandom
 * and Retry hand a level to ActiveGame, which refuses one that cannot be played yet and has
 * PrepareGame build the rest. NextLevel picks what follows a win: a replay, the rate prompt, a
 * bonus level or the next in order. Going home runs through DelayHomeMenu, which takes the level
 * down before PrepareHome shows the menu.
 */
#include "game/flow/controller.hpp"

#include <charconv>
#include <chrono>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/input/input.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/text.hpp"
#include "game/feedback/background_manager.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/panel.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/services/services.hpp"
#include "engine/platform/device.hpp"
#include "game/level/map_views.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/settings/setting_panel.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

namespace {
bool Visible(const eng::Component* c) { return c && c->gameObject() && c->gameObject()->activeInHierarchy(); }
void Hide(eng::Component* c) {
  if (c && c->gameObject()) c->gameObject()->SetActive(false);
}
eng::KeyValueStore& S() { return Prefs(); }
// The mode's number is the index into the catalogue, so the catalogue must be laid out in the
// order of GameMode.
LevelDataPtr Level(GameMode mode, int n) { return SharedCatalogue()[static_cast<size_t>(mode)]->Get(n); }
// The round a special level resumes from, as its map holds it when the level is started.
int ResumeRound(const LevelData& d) {
  // Other modes, and maps that do not count rounds, start from round 0.
  if (d.mode != GameMode::Special || !GameController::Instance) return 0;
  auto* rounds = dynamic_cast<IRoundMap*>(GameController::Instance->levelMap.get());
  return rounds ? std::max(0, rounds->Round()) : 0;
}
}  // namespace

// The table is indexed by the enum's number, so a new screen needs its name at the same position.
// Numbers outside the table give a question mark.
const char* ScreenName(screen s) {
  static const char* names[] = {"shop",     "home",        "menuchap",  "menulevel",  "game",    "pause",     "gameover",
                                "win",      "quit",        "endchapter", "message",   "get3star", "adsOffLine", "setting",
                                "adpanel",  "comingsoon",  "wifi",      "specialpanel", "skip",  "gift",      "challengemenu"};
  auto i = static_cast<size_t>(s);
  return i < std::size(names) ? names[i] : "?";
}

// The range 0 to 20 of current and prev matches the 21 names in ScreenName; a new screen has to
// widen it.
const eng::ComponentType& Controller::Type() {
  static eng::ComponentType& t = eng::Describe<Controller>("Controller")
                                     .Field("topUI", &Controller::topUI)
                                     .Field("isTest", &Controller::isTest)
                                     .Field("current", &Controller::current, 0, 20)
                                     .Field("prev", &Controller::prev, 0, 20)
                                     .Field("delayBack", &Controller::delayBack, 0, 10)
                                     .Field("timeBack", &Controller::timeBack)
                                     .Field("canBack", &Controller::canBack)
                                     .Field("isPausing", &Controller::isPausing)
                                     .Field("specialLevel", &Controller::specialLevel)
                                     .Field("firstBonusLevel", &Controller::firstBonusLevel, 1, 402)
                                     .Field("canShowUpdate", &Controller::canShowUpdate)
                                     .Field("chapterTotal", &Controller::chapterTotal, 1, 1000)
                                     .Field("currentPremiumChapter", &Controller::currentPremiumChapter)
                                     .type();
  return t;
}

// Pads to three digits: 7 gives 007, 42 gives 042 and 402 stays as it is.
std::string Controller::convertLv(int level) {
  if (level <= 9) return "00" + std::to_string(level);
  if (level <= 99) return "0" + std::to_string(level);
  return std::to_string(level);
}

// Splits at commas, strips spaces and keeps whole integers: "11, 25,x" gives 11 and 25 and a
// warning about x. Empty items are dropped silently, so an empty text gives an empty list.
std::vector<int> ParseLevelList(const std::string& text) {
  std::vector<int> out;
  size_t at = 0;
  // Equality lets the empty piece after a trailing comma be read. After the last item, at is size
  // + 1, which ends the loop.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string_view item(text.data() + at, comma - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    // The parse must reach the end of the item, or 12a would pass as 12. A number too large for an
    // int fails through ec.
    if (!item.empty() && ec == std::errc() && p == item.data() + item.size()) out.push_back(v);
    else if (!item.empty()) eng::log::Warn("level list: '{}' is not a level number", std::string(item));
    at = comma + 1;
  }
  return out;
}

// Compares part by part as numbers, so 1.10 is newer than 1.9 and 1.2 equals 1.2.0.0. The result
// is -1, 0 or 1 for a older than, equal to or newer than b, and empty when either text cannot be
// read as a version.
std::optional<int> CompareVersions(const std::string& a, const std::string& b) {
  auto parse = [](const std::string& s) -> std::optional<std::vector<int>> {
    std::vector<int> parts;
    size_t at = 0;
    while (true) {
      size_t dot = s.find('.', at);
      if (dot == std::string::npos) dot = s.size();
      int v = 0;
      auto [p, ec] = std::from_chars(s.data() + at, s.data() + dot, v);
      // Refuses an empty part, as in 1..2 or 1.2. with its trailing dot, and also letters and
      // negative numbers.
      if (dot == at || ec != std::errc() || p != s.data() + dot || v < 0) return std::nullopt;
      parts.push_back(v);
      if (dot == s.size()) break;
      at = dot + 1;
    }
    if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
    // Missing parts count as 0, which lets the comparison below run over four parts without
    // checking lengths.
    parts.resize(4, 0);
    return parts;
  };
  auto x = parse(a), y = parse(b);
  if (!x || !y) return std::nullopt;
  for (size_t i = 0; i < 4; ++i)
    if ((*x)[i] != (*y)[i]) return (*x)[i] < (*y)[i] ? -1 : 1;
  return 0;
}

void Controller::Awake() {
  Instance = this;
  if (developer) isTest = true;
  // The seed is one draw from the run's random source; after that, replay picks have their own
  // sequence and do not advance the shared one.
  replayPicks.Seed(eng::Runtime::Get().random.Next());
}

void Controller::RefreshCoins() {
  if (coinText) coinText->SetText(std::to_string(PrefInfo::GetCoin()));
}

void Controller::StartRun() {
  Instance = this;
  MasterControl::Start();
  RefreshCoins();
  // 60 frames a second and a long screen sleep are the platform's business on the desktop.
  DelayHomeMenu();
  // A missing key counts as on. BonusLevelAfter offers no bonus level while this is false.
  specialLevel = S().GetInt("ActiveSpecialLevel", 1) == 1;
  // Premium chapters whose waiting time ran out while the app was closed open now.
  SetUpPremiumChapter();
  // The player sees their progress but must know that none of this run's will be kept.
  if (S().IsReadOnly() && notiNoAdsAvail)
    notiNoAdsAvail->SetUp("PROGRESS NOT SAVED", "SAVING IS BLOCKED\nNEW PROGRESS\nWILL NOT BE KEPT", {});
}

void Controller::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Controller::Update() {
  if (!eng::Input::GetKeyDown(eng::Key::Escape)) return;
  // After a handled Escape, further ones are ignored for delayBack seconds: with 0.5 and a press
  // at 10.0, the next one counts after 10.5. canBack blocks the key altogether.
  if (eng::Time::time() <= timeBack || !canBack) return;
  HandleBack();
  timeBack = static_cast<float>(eng::Time::time()) + delayBack;
}

// Runs the leaving step of the open screen. Where a case assigns current after its call, that
// value wins over whatever the call set; home, game, message, get3star and gift leave it to the
// code they call. The last three screens ignore the key.
void Controller::HandleBack() {
  GameController* gc = gameController.get();
  switch (current) {
    case screen::shop:
      // A shop opened over a running game closes back to that game; otherwise back leads home.
      if (Visible(gameUI.get())) {
        if (shopPanel) shopPanel->Deactive();
        current = screen::game;
      } else {
        OnClickButtonHome();
        current = screen::home;
      }
      break;
    case screen::home:
      if (quitPanel) quitPanel->SetUp();
      break;
    case screen::menulevel:
    case screen::challengemenu:
    case screen::setting:
      OnClickButtonHome();
      current = screen::home;
      break;
    case screen::game: GameToLevel(); break;
    case screen::pause:
      if (pausePanel) pausePanel->ReturnGame();
      current = screen::game;
      break;
    case screen::gameover:
      Hide(gameOverPanel.get());
      Retry();
      current = screen::game;
      break;
    case screen::win:
      if (winGamePanel) {
        winGamePanel->OnNextLevelButton();
        // Comes after the button's own handler, so that what is left of the panel's routines
        // cannot act on the level that follows.
        winGamePanel->StopAllCoroutines();
      }
      // The next level, the rate prompt, the coming-soon notice or a failed switch each set
      // the screen they open.
      if (current == screen::win) current = screen::game;
      break;
    case screen::quit:
      if (quitPanel) quitPanel->Deactive();
      current = screen::home;
      break;
    case screen::endchapter:
      OnClickButtonHome();
      Hide(messagePanel.get());
      Hide(notiBuyChapter.get());
      Hide(notiNextChapter.get());
      Hide(notiComingSoon.get());
      Hide(ratePanel.get());
      current = screen::home;
      break;
    case screen::message:
      if (Visible(notiNoAdsAvail.get())) notiNoAdsAvail->Deactive();
      if (Visible(restoreSuccess.get())) restoreSuccess->Deactive();
      break;
    case screen::get3star:
      if (get3StarPanel) get3StarPanel->Deactive();
      break;
    case screen::adpanel:
      if (watchAdPanel) watchAdPanel->ToHome();
      current = screen::home;
      break;
    case screen::comingsoon:
      // The notice can stand over a level that is still active, which has to be taken down before
      // home appears.
      if (gc && Visible(gc)) {
        Hide(gameUI.get());
        gc->StopCorou();
        gc->ResetGame();
        if (gc->levelMap) gc->levelMap->HideLevel();
      }
      PrepareHome(false);
      if (notiComingSoon) notiComingSoon->Close();
      current = screen::home;
      break;
    case screen::wifi:
      if (wifiPanel) wifiPanel->ClosePanel();
      current = screen::home;
      break;
    case screen::skip:
      if (skipConfirm) skipConfirm->Deactive();
      current = screen::game;
      break;
    case screen::gift:
      if (giftPanel) giftPanel->Deactive();
      break;
    case screen::menuchap:
    case screen::adsOffLine:
    case screen::specialpanel: break;
  }
}

// Shows one of two bars, found by position: topUI's first child for the menus, its second for
// home. Reordering those children would swap them.
void Controller::SetTopBar(bool menu) {
  if (!topUI) return;
  if (auto* m = topUI->GetChild(0)) m->SetActive(menu);
  if (auto* h = topUI->GetChild(1)) h->SetActive(!menu);
}

void Controller::ShowTopUI(bool menu) {
  SetTopBar(menu);
  if (topUI) topUI->SetActive(true);
}

// With setCurrent, the next Escape is handled by the comingsoon case of HandleBack; without it,
// current is left alone here.
void Controller::ComingSoon(GameMode mode, bool setCurrent) {
  ShowTopUI(true);
  if (setCurrent) current = screen::comingsoon;
  if (notiComingSoon) notiComingSoon->SetUp(mode);
}

// ---- level start ----

void Controller::ActiveGame(LevelDataPtr levelData) {
  eng::log::Info("ACIVE: {} {}", levelData->level, ModeName(levelData->mode));
  // Tested before the new level is built, so a refused one changes no play counts and sends no
  // level event.
  if (!LevelIsShipped(levelData->mode, levelData->level)) {
    eng::log::Warn("{} level {} cannot be played yet", ModeName(levelData->mode), levelData->level);
    LeaveLevel();
    Hide(gameUI.get());
    // A bonus level is passed over; anything else is not there yet.
    if (levelData->mode == GameMode::Coin) {
      // The stored level plus one, capped at the total: 40 of 60 gives 41, and 60 stays 60. The
      // second request is for a normal level, so this branch does not repeat.
      PlayLevel(Level(GameMode::Normal, std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1,
                                                 GetTotalLevel(GameMode::Normal))),
                prev);
    } else {
      ComingSoon(levelData->mode, true);
    }
    return;
  }
  if (snowPS) snowPS->Stop();
  if (auto* s = SoundManager::Instance) {
    if (levelData->mode == GameMode::Coin) {
      // Clears the mark of a dimmed theme, since PlayBonusTheme would otherwise resume that theme
      // instead of starting its own.
      s->UnPauseGameTheme();
      s->PlayBonusTheme();
    } else {
      s->PlayGameTheme(false);
    }
  }
  levelDataTest = levelData;
  StartCoroutine(ActiveGameRoutine(levelData));
}

// The views are switched before PrepareGame, so the level is built with the menu gone and the
// game's own objects shown.
eng::Routine Controller::ActiveGameRoutine(LevelDataPtr levelData) {
  if (menuController) menuController->Hide();
  if (gameController) gameController->Show();
  if (gameUI) gameUI->Show();
  PrepareGame(levelData);
  co_await eng::Wait::NextFrame();
}

void Controller::PrepareGame(LevelDataPtr levelData) {
  isPausing = false;
  PrefInfo::SetSelectedLevel(levelData->level, GameMode::Normal);
  if (auto* gc = gameController.get()) {
    // The previous level is cleaned away before the new one is set up in the same controller.
    gc->Clean();
    gc->SetUp(levelData);
    // A level that could not be built was never started: no ad count, event or play time.
    if (gc->setUpFailed) return;
  }
  ++MasterControl::countGame;
  // The round is read from the map the controller holds after set-up; a level that is not special
  // logs round 0.
  AnalyticsManager::LogLevel(levelData->level, levelData->mode, ResumeRound(*levelData));
  PrefInfo::SetLastTimePlay(eng::Device().Now());
  PrefInfo::SetTotalPlayTime(PrefInfo::GetTotalPlayTime() + 1);
  lastSelectedLevelData = levelData;
}

// Starts the selected level over. LeftInPlay is called while the abandoned attempt is still in
// place, before its routines stop and its map is activated again. offerAd set to false skips the
// interstitial.
void Controller::Retry(bool offerAd) {
  auto* gc = gameController.get();
  if (!gc) return;
  if (topUI && topUI->activeSelf()) topUI->SetActive(false);
  if (offerAd) MasterControl::ShowInterstitialAd(false);
  gc->LeftInPlay("retried");
  gc->StopCorou();
  // When no map comes back, the present one is kept instead of being replaced by null.
  if (auto* gen = gc->levelHolder.get())
    if (auto* map = gen->ActivateMap(gc->selectedLevelData->mode, gc->currentLevel)) gc->levelMap = map;
  gc->isWon = false;
  gc->isClicked = false;
  gc->canPress = true;
  if (gc->selectedLevelData->mode != GameMode::Normal)
    if (auto* s = SoundManager::Instance) s->OpenGame();
  ActiveGame(gc->selectedLevelData);
}

// More than a lookup: a hit is recorded in the store, so the same value answers true once. With 11
// in the list, the first call for 11 writes Rate_In_11 and returns true, and the next returns
// false.
bool Controller::IsExistInArray(int value, const std::vector<int>& array) {
  if (std::find(array.begin(), array.end(), value) == array.end()) return false;
  const std::string key = "Rate_In_" + std::to_string(value);
  if (S().GetInt(key, 0) != 0) return false;
  S().SetInt(key, 1);
  return true;
}

// Clears the finished level because the prompt takes its place: NextLevel returns right after this
// without starting another level.
void Controller::RatePrompt() {
  if (gameController) gameController->ClearLevel();
  Hide(gameUI.get());
  if (ratePanel) {
    ratePanel->resetState();
    ratePanel->SetUp();
  }
}

// Gives the coin level due after normal level n, or 0 for none. If the first bonus were at 10 with
// one every 5 levels after it, 10, 15 and 20 would be due. firstBonusLevel is a divisor here and
// must not be 0.
int Controller::BonusLevelAfter(int n) const {
  const bool due = (n <= firstBonusLevel && n % firstBonusLevel == 0) ||
                   (n > firstBonusLevel && (n - firstBonusLevel) % kBonusEvery == 0);
  if (!specialLevel || !due) return 0;
  // The choice follows the stored progress and not n, so replaying an early level still offers the
  // bonus that fits how far the player has come.
  const int coin = CoinLevelReachedAt(std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal), GetTotalLevel(GameMode::Normal)));
  return LevelIsShipped(GameMode::Coin, coin) ? coin : 0;
}

int Controller::CoinLevelReachedAt(int reached) const {
  // With a first bonus at 10 and a step of 5, levels up to 14 give coin level 1, 15 gives 2 and 22
  // gives 12 / 5 + 1 = 3.
  return reached <= firstBonusLevel ? 1 : (reached - firstBonusLevel) / kBonusEvery + 1;
}

// The reverse of CoinLevelReachedAt, giving the lowest normal level of that step: with 10 and 5,
// coin level 3 gives 10 + 5 * 2 = 20. Numbers below 1 count as 1.
int Controller::LevelReachingCoinLevel(int coin) const { return firstBonusLevel + kBonusEvery * (std::max(1, coin) - 1); }

// Moves on to the level after d, or ends at the coming-soon notice when the mode has no further
// level that can be played. d must not be null, and the game controller must exist, which
// NextLevel has checked.
void Controller::Following(const LevelDataPtr& d) {
  auto* gc = gameController.get();
  if (d->level < GetTotalLevel(d->mode) && d->next && LevelIsShipped(d->mode, d->next->level)) {
    if (gameUI) gameUI->Active();
    gc->PrePareNextLevel(d->next);
    return;
  }
  gc->ClearLevel();
  Hide(gameUI.get());
  ComingSoon(d->mode, true);
}

void Controller::NextLevel() {
  auto* gc = gameController.get();
  if (!gc) return;
  // A random replay is followed by another random pick, not by the next level in order.
  if (gc->isReplaying) {
    PlayRandom();
    return;
  }
  gc->isReplaying = false;
  LevelDataPtr l = gc->selectedLevelData;
  const int normalTotal = GetTotalLevel(GameMode::Normal);
  auto rateDue = [&](int level) {
    // The order of the two tests matters: IsExistInArray uses up the level's one prompt, so it
    // must not run once Rate is set. Without a stored list, the levels are 11 and 25.
    return S().GetInt("Rate", 0) == 0 && IsExistInArray(level, ParseLevelList(S().GetString("level_show_rate", "11,25")));
  };
  switch (l->mode) {
    case GameMode::Normal: {
      // Tested before the bonus: where both fall on one level, the prompt wins and this call
      // offers no bonus.
      if (rateDue(gc->currentLevel)) {
        RatePrompt();
        return;
      }
      if (const int coin = BonusLevelAfter(l->level)) {
        lastNormalData = l;
        eng::log::Info("Level : {} {}", l->level, coin);
        gc->PrePareCoinLevel(Level(GameMode::Coin, coin));
        return;
      }
      Following(l);
      return;
    }
    case GameMode::Coin: {
      // A coin level has no place in the normal order, so the level to go on from comes from
      // progress. With 60 levels, a stored 40 gives 41 - 1 = 40, whose follower is 41; a stored 60
      // gives 60 - 1 = 59, whose follower is 60.
      int m = std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1, normalTotal) - 1;
      // Without progress the sum above is 0, which is no level number.
      m = std::max(m, 1);
      eng::log::Info("NEXT LEVEL {}", m);
      LevelDataPtr normal = Level(GameMode::Normal, m);
      // From here on the controller holds normal level m as the selected one, whether the rate
      // prompt or the next level follows.
      gc->selectedLevelData = normal;
      gc->currentLevel = m;
      if (rateDue(m)) {
        RatePrompt();
        return;
      }
      Following(normal);
      return;
    }
    case GameMode::Special:
    case GameMode::Challenge: Following(l); return;
  }
}

// Draws from the playable normal levels between 30 and the total. With fewer than 30 levels just
// the last is considered, so a total of 12 looks at 12 alone. Gathering them first keeps the draw
// from hitting a level that cannot be played; null means there was none.
LevelDataPtr Controller::RandomReplay() {
  const int total = GetTotalLevel(GameMode::Normal);
  std::vector<int> playable;
  for (int n = std::min(30, total); n <= total; ++n)
    if (LevelIsShipped(GameMode::Normal, n)) playable.push_back(n);
  if (playable.empty()) return nullptr;
  const int i = replayPicks.RangeInt(0, static_cast<int>(playable.size()));
  return Level(GameMode::Normal, playable[static_cast<size_t>(i)]);
}

void Controller::PlayRandom() {
  auto* gc = gameController.get();
  LevelDataPtr pick = RandomReplay();
  if (!pick) {
    LeaveLevel();
    Hide(gameUI.get());
    ComingSoon(GameMode::Normal, true);
    return;
  }
  const int n = pick->level;
  // Makes NextLevel draw again after this level. PrepareHome clears it.
  if (gc) gc->isReplaying = true;
  // Leaving this level then leads home, since GameToLevel returns to a list for prev values that
  // name one.
  prev = screen::home;
  HomeController::HideTop();
  if (homeController) {
    homeController->Hide();
    homeController->levelData = MakeLevelData(n, GameMode::Normal);
  }
  if (gc) {
    gc->currentLevel = n;
    if (auto* gen = gc->levelHolder.get())
      if (auto* map = gen->ActivateMap(GameMode::Normal, n)) gc->levelMap = map;
    gc->canPress = true;
    gc->isClicked = false;
  }
  ActiveGame(pick);
  if (auto* s = SoundManager::Instance) {
    s->PlayGameTheme(false);
    s->OpenGame();
  }
}

void Controller::ActiveSpecialLevel() {
  PrepareFirstOf(GameMode::Special);
}

void Controller::ActiveCoinLevel() { PrepareFirstOf(GameMode::Coin); }

// Sets up level 1 of a mode directly, without the checks, screen switch and music of ActiveGame or
// the ad count and level event of PrepareGame. A failed set-up leaves the play count and
// lastSelectedLevelData unchanged.
void Controller::PrepareFirstOf(GameMode mode) {
  isPausing = false;
  PrefInfo::SetSelectedLevel(1, mode);
  LevelDataPtr d = Level(mode, 1);
  if (auto* gc = gameController.get()) {
    gc->Clean();
    gc->SetUp(d);
    if (gc->setUpFailed) return;
  }
  PrefInfo::SetTotalPlayTime(PrefInfo::GetTotalPlayTime() + 1);
  lastSelectedLevelData = d;
}

// Chapters count from 1 and hold 12 levels, so chapter 2 adds up the stars of levels 13 to 24.
int Controller::GetStarInChaper(int chapter) {
  int sum = 0;
  for (int i = 12 * chapter - 11; i <= 12 * chapter; ++i) {
    eng::log::Info("Level {}", i);
    sum += PrefInfo1::Get().GetStar(i, GameMode::Normal);
  }
  return sum;
}

// ---- moves between screens ----

void Controller::OnClickButtonHome() {
  // A finished level that was started from a list returns to that list. The panel is closed here
  // because GameToLevel does not do it. With prev at menulevel, GameToLevel ends in one of its two
  // lists, so it does not call back into this method.
  if (prev == screen::menulevel && current == screen::gameover) {
    if (gameOverPanel) gameOverPanel->Deactive();
    GameToLevel();
  } else if (prev == screen::menulevel && current == screen::win) {
    if (winGamePanel) winGamePanel->Deactive();
    GameToLevel();
  } else {
    DelayHomeMenu();
  }
}

void Controller::LeaveLevel() {
  auto* gc = gameController.get();
  if (!gc) return;
  // Reported before the reset below, and just when the map holds content, so going home with no
  // level built reports nothing.
  if (gc->levelMap && gc->levelMap->content) gc->LeftInPlay("left");
  gc->StopCorou();
  gc->ResetGame();
  if (gc->sliceController) gc->sliceController->Deactive();
  if (gc->levelMap) gc->levelMap->HideLevel();
}

void Controller::DelayHomeMenu() {
  Hide(notiBuyChapter.get());
  Hide(notiNextChapter.get());
  // Home closes the level and every panel over it, however the level was started.
  LeaveLevel();
  if (Visible(gameOverPanel.get())) gameOverPanel->Deactive();
  if (Visible(pausePanel.get())) pausePanel->Deactive();
  Hide(skipConfirm.get());
  Hide(get3StarPanel.get());
  if (topUI) {
    if (auto* m = topUI->GetChild(0); m && m->activeSelf()) m->SetActive(false);
    if (auto* h = topUI->GetChild(1)) h->SetActive(true);
  }
  // OnClickPauseButton sets the scale to 0, and leaving a paused level must not carry that into
  // the menus.
  if (eng::Time::timeScale() == 0) eng::Time::SetTimeScale(1);
  if (Visible(menuController.get())) menuController->Hide();
  if (Visible(menuLevelController.get())) menuLevelController->Deactive();
  if (Visible(shopPanel.get())) shopPanel->Close();
  if (Visible(gameUI.get())) gameUI->Deactive();
  if (Visible(winGamePanel.get())) winGamePanel->Deactive();
  if (Visible(settingPanel.get())) settingPanel->Deactive();
  if (Visible(ratePanel.get())) Hide(ratePanel.get());
  if (Visible(challengeButtonManager.get())) challengeButtonManager->Deactive();
  PrepareHome(false);

  // The update notice, once a run, for a player who has finished every level.
  const int total = GetTotalLevel(GameMode::Normal);
  // v equals the total from a stored total - 1 upwards, so the state of the last level is tested
  // as well before the player counts as finished.
  const int v = std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1, total);
  auto newer = CompareVersions(S().GetString("Version", "0.0.1"), appVersion);
  // canShowUpdate works as a block: it is raised below on the first way home, whether or not the
  // notice was shown. An unreadable version leaves newer empty and shows nothing.
  if (newer && *newer > 0 && !canShowUpdate && v == total &&
      PrefInfo1::Get().GetStateLevel(total, GameMode::Normal) == 2 && restoreSuccess) {
    restoreSuccess->SetUp("NEW UPDATE", "NEW UPDATE IS AVAILABLE\nPRESS OK TO UPDATE NOW",
                          [] { eng::Device().OpenLink(StorePage()); }, true);
  }
  canShowUpdate = true;
}

void Controller::PrepareHome(bool) {
  // A shake that was cut short would leave the camera off its place.
  if (auto* shake = CameraShake::Instance) shake->gameObject()->transform().SetLocalPosition({0, 0, 0});
  // Ends replay mode along with the blocked back key and the pause flag, so that a level started
  // from home begins in the ordinary state.
  if (auto* gc = gameController.get()) gc->isReplaying = false;
  canBack = true;
  if (snowPS) snowPS->Play();
  isPausing = false;
  if (homeController) {
    homeController->Clean();
    homeController->Show();
    homeController->SetUp();
  }
  BackGroundManager::Set(1, GameMode::Normal);
  if (gameUI) gameUI->previousData = MakeLevelData(0, GameMode::Normal);
  if (auto* s = SoundManager::Instance) s->PlayMenuTheme();
}

eng::Routine Controller::OnClickChapterBtn() {
  if (Visible(menuLevelController.get())) menuLevelController->Hide();
  if (eng::Time::timeScale() == 0) eng::Time::SetTimeScale(1);
  if (homeController) homeController->Hide();
  // A visible pause panel means a level still lies under it, and that level is taken down before
  // the menu opens.
  if (Visible(pausePanel.get())) {
    if (auto* gc = gameController.get()) {
      if (gc->levelMap) gc->levelMap->HideLevel();
      gc->ResetGame();
      gc->StopCorou();
    }
    Hide(pausePanel.get());
  }
  PrepareMenu(false);
  co_return;
}

void Controller::PrepareMenu(bool toMenu) {
  lastSelectLevelData = nullptr;
  isPausing = false;
  if (menuController) {
    menuController->Clean();
    menuController->Show();
    menuController->SetUp(toMenu);
  }
  ShowTopUI(true);
}

void Controller::GameToLevel() {
  auto* gc = gameController.get();
  GameMode mode = GameMode::Normal;
  if (gc) {
    gc->LeftInPlay("left");
    gc->StopCorou();
    gc->ResetGame();
    if (gc->levelMap) gc->levelMap->HideLevel();
    // Read before the next line replaces the selection with level 0, because the way back depends
    // on the mode that was played.
    mode = gc->selectedLevelData->mode;
    gc->selectedLevelData = MakeLevelData(0, GameMode::Normal);
  }
  if (topUI) topUI->SetActive(true);
  Hide(gameUI.get());
  // A normal level started from a chapter's list returns to that list.
  if (mode == GameMode::Normal && (prev == screen::menuchap || prev == screen::menulevel)) {
    current = screen::menulevel;
    SetTopBar(true);
    if (menuLevelController) menuLevelController->Active();
    return;
  }
  // A level of another mode that came from a list goes back to the challenge menu.
  if (prev == screen::menulevel) {
    current = screen::challengemenu;
    SetTopBar(true);
    if (challengeButtonManager) challengeButtonManager->Show();
    return;
  }
  // prev is not menulevel here, so this call takes its home branch.
  OnClickButtonHome();
  current = screen::home;
}

void Controller::LevelToChap() {
  if (menuLevelController) menuLevelController->Deactive();
  if (menuController) {
    menuController->Active();
    if (menuController->listChapter) menuController->listChapter->SetActive(true);
  }
}

void Controller::OnClickPauseButton() {
  isPausing = true;
  // Holds the level while the panel is open. Ways out that bypass the panel, such as DelayHomeMenu
  // and OnClickPlusCoin, look for a scale of 0 and set it back to 1.
  eng::Time::SetTimeScale(0);
  if (auto* s = SoundManager::Instance) s->PauseSound();
  if (pausePanel) pausePanel->Active();
}

// Reaches the shop's coin page from a menu, a level or a panel: the screens that could cover it
// are closed, home's own button opens the shop, and the shop then turns to its coin page.
eng::Routine Controller::OnClickPlusCoin() {
  Hide(notiBuyChapter.get());
  Hide(notiNextChapter.get());
  SetTopBar(false);
  if (eng::Time::timeScale() == 0) eng::Time::SetTimeScale(1);
  if (Visible(menuController.get())) menuController->Hide();
  if (Visible(menuLevelController.get())) menuLevelController->Hide();
  if (Visible(shopPanel.get())) shopPanel->Close();
  if (Visible(gameUI.get())) gameUI->Deactive();
  if (Visible(winGamePanel.get())) winGamePanel->Deactive();
  if (Visible(settingPanel.get())) settingPanel->Deactive();
  if (homeController) {
    homeController->displayTop();
    homeController->OnClickShopBtn();
  }
  if (shopPanel) {
    shopPanel->Init();
    shopPanel->OnClickCoinBtn();
  }
  co_return;
}

void Controller::On3StarRewarded() {
  if (auto* p = get3StarPanel.get()) {
    // Both flags are set before Deactive closes the panel, so the closing runs with the countdown
    // off and the success recorded.
    p->isCountDown = false;
    p->success = true;
  }
  activeCoinEffect = true;
  if (auto* gc = gameController.get()) {
    // StoreStars takes no argument, so the count has to be in place before it runs.
    gc->star = 3;
    gc->StoreStars();
  }
  if (get3StarPanel) get3StarPanel->Deactive();
}

void Controller::LoadChapter() {
  // The waiting times, the clock and the unlock are the chapter notices' own, so a menu on
  // screen shows the change at once.
  const std::vector<double> minutes = PremiumWaitMinutes();
  const int s = PrefInfo::GetRanged("chapter_premium_start2", 11, 1, PrefInfo::kMaxLevel);
  const auto now = MenuClock::Now();
  for (size_t i = 0; i < minutes.size(); ++i) {
    // Entry i is the wait of chapter s + i: with a start of 11, the first entry belongs to chapter
    // 11 and the third to 13.
    const int chapter = s + static_cast<int>(i);
    const std::string key = "AutoUnlockPremiumChapter" + std::to_string(chapter);
    // Without a stored start time the chapter's wait has not begun, and it is passed over.
    if (!S().HasKey(key)) continue;
    // The current time is the fallback, so a missing date would count as a wait that has just
    // begun.
    auto started = PrefInfo::GetDate(key, now);
    // The ratio of 60 turns the duration into minutes with fractions: 90 seconds become 1.5, in
    // the same unit as the list of waits.
    const double elapsed = std::chrono::duration<double, std::ratio<60>>(now - started).count();
    if (elapsed >= minutes[i]) UnlockChapter(chapter);
  }
}

void Controller::SetUpPremiumChapter() {
  eng::log::Info("SET UP PREMIUM CHAPTER {}", S().GetInt("chapter_premium_start2", 11));
  // Unlocks come first, so the current premium chapter is read after they have been applied.
  LoadChapter();
  currentPremiumChapter = PrefInfo1::Get().GetCurrentPremiumChapter();
}

// Opens the notice one frame after the request, so it has to be started as a routine.
// EnableNextChapter works the same way.
eng::Routine Controller::EnableBuyChapter() {
  co_await eng::Wait::NextFrame();
  if (notiBuyChapter) notiBuyChapter->SetUp();
}

eng::Routine Controller::EnableNextChapter() {
  co_await eng::Wait::NextFrame();
  if (notiNextChapter) notiNextChapter->SetUp();
}

// Starts a level on behalf of the screen given as from, which becomes prev and so decides where
// leaving the level leads. Without data or either controller, nothing happens.
void PlayLevel(LevelDataPtr data, screen from) {
  auto* c = Controller::Instance;
  auto* gc = GameController::Instance;
  if (!c || !gc || !data) return;
  if (!LevelIsShipped(data->mode, data->level)) {
    eng::log::Warn("{} level {} cannot be played yet", ModeName(data->mode), data->level);
    if (data->mode == GameMode::Coin) {
      // A bonus level that is not there is passed over for the next normal level.
      const int n = std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1, Controller::GetTotalLevel(GameMode::Normal));
      // Asks again for a normal level; if that one cannot be played either, the call ends at the
      // notice below instead of repeating.
      PlayLevel(Level(GameMode::Normal, n), from);
      return;
    }
    // The screen it was asked from stays behind the notice.
    if (from == screen::home) c->PrepareHome(false);
    c->ShowComingSoon(data->mode);
    return;
  }
  // Map, number and prev are in place before ActiveGame, which builds the level from what the game
  // controller holds.
  if (auto* gen = gc->levelHolder.get())
    if (auto* map = gen->ActivateMap(data->mode, data->level)) gc->levelMap = map;
  gc->currentLevel = data->level;
  c->prev = from;
  // The level takes the whole screen; the top bar comes back with the panels and menus.
  if (c->topUI) c->topUI->SetActive(false);
  c->ActiveGame(data);
}

}  // namespace game
