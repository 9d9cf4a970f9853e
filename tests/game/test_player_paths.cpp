// What a player meets on the ways into, through and out of a level, driven headless through
// the real main scene: home, the levels that do not ship yet, the back key, the celebration,
// the level list's bars, the pins' numbers, the sounds of a press, the top bar and notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/input/input.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/assets.hpp"
#include "game/flow/controller.hpp"
#include "game/flow/game_loader.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/services/remote/version_update.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/ingame/progress_bars.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/settings/setting_panel.hpp"
#include "game/ui/shop/shop_panel.hpp"
#include "main_scene_test.hpp"

using namespace game;

namespace {

// Drives the main scene in-process, frame by frame, and checks panels, screens and stored progress
// after each step. Start builds the scene over the prefs in store, so whatever it reads while
// starting must be set before. The helpers of Paths then act on it, some through queued input and
// some by calling controllers directly; input, animations and coroutines advance only as Frames
// runs. Prefs, the shipped check, the audio backend and the developer switch are global, so SetUp
// and TearDown put them back between tests.
LevelDataPtr Level(GameMode m, int n) { return SharedCatalogue()[static_cast<size_t>(m)]->Get(n); }
// Takes the whole chain of parents into account, and null counts as not shown.
// EXPECT_FALSE(Shown(x)) therefore also passes for an object that does not exist; tests assert
// that it exists where this matters.
bool Shown(const eng::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
bool Shown(const eng::GameObject* g) { return g && g->activeInHierarchy(); }
// The cast is to a reference, so it throws if another backend is installed instead of handing back
// null.
eng::SilentBackend& Silent() { return dynamic_cast<eng::SilentBackend&>(eng::Audio::Get().Backend()); }
// Counts from the last ClearEffectLog, so a test clears the log just before the press it wants to
// measure.
int Played(const std::string& clip) {
  const auto& log = Silent().EffectLog();
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](auto& e) { return e.clip == clip; }));
}

struct Paths : MainSceneTest {
  void SetUp() override {
    ResetServices();
    eng::Audio::Install(nullptr);
  }
  void Start() { BuildScene(true); }
  void TearDown() override {
    // The runtime goes first, so whatever the scene does while it is destroyed still finds its
    // prefs and the shipped check in place.
    rt.reset();
    SetPrefs(nullptr);
    SetLevelShippedCheck(nullptr);
    Controller::developer = false;
  }
  // Normal levels 1 to `last` ship, nothing of the other modes (whatever files lie there).
  static void ShippedUpTo(int last) {
    SetLevelShippedCheck([last](GameMode m, int n) { return m == GameMode::Normal && n <= last; });
  }
  // Press and release each get a frame of their own, so the game sees a full key stroke. timeBack
  // is zeroed first so that each call starts from the same state.
  void Back() {
    c->timeBack = 0;
    eng::Input::Get().QueueKey(eng::Key::Escape, true);
    Frames(1);
    eng::Input::Get().QueueKey(eng::Key::Escape, false);
    Frames(1);
  }
  // A press and lift on a widget, and the frames its press animation takes.
  void Tap(const std::string& path) {
    // The place is looked up once and used for both press and lift, so a widget that moves under
    // its press animation is still released where it was pressed. A failed lookup ends Tap but not
    // the calling test.
    auto at = eng::UiSystem::Get().LocateWidget(path);
    ASSERT_TRUE(at) << path;
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Down, *at);
    Frames(1);
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Up, *at);
    Frames(40);
  }
  // Ends the level directly, without playing it, and leaves 100 frames for the game over panel to
  // come up.
  void Lose() {
    Frames(20);
    gc->GameOver();
    Frames(100);
  }
  // A won level, stored and with its level-complete panel up.
  void WinOnPanel(GameMode m, int n) {
    // Stands in for a played win: the controller gets the level and its stars by hand, because
    // StoreWin and the panel work from these fields. The win is stored before the panel is opened.
    gc->selectedLevelData = Level(m, n);
    gc->currentLevel = n;
    gc->star = 3;
    gc->StoreWin();
    gc->DisplayWinGame();
    Frames(90);
  }
  LevelDataPtr After(GameMode m, int n) {
    gc->selectedLevelData = Level(m, n);
    gc->currentLevel = n;
    // Cleared so that the result can only come from NextLevel: null then means that no level was
    // chosen, not that an old one was left standing.
    c->levelDataTest = nullptr;
    c->NextLevel();
    return c->levelDataTest;
  }
  bool LevelLive() const {
    // Content without an active map, or an active map without content, still counts as live, so a
    // level is gone only when both are.
    auto* map = gc->levelMap.get();
    return map && (map->content || map->gameObject()->activeInHierarchy());
  }
};

TEST_F(Paths, HomeOnTheGameOverPanelClosesEveryPanelAndTheLevelHoweverItStarted) {
  // Pairs a way into a level with the screen the home button must lead back to. Three of them
  // return to the home screen; the one started from a level list returns to the list.
  struct Case {
    const char* how;
    std::function<void(Paths&)> start;
    screen after;
  };
  const std::vector<Case> cases = {
      {"the home screen's play button", [](Paths& t) { t.c->homeController->OnClickPlayNowBtn(); }, screen::home},
      {"straight from the command line", [](Paths&) { StartLevel(GameMode::Normal, 2); }, screen::home},
      {"a random replay", [](Paths& t) { t.c->PlayRandom(); }, screen::home},
      {"a level list", [](Paths&) { PlayLevel(Level(GameMode::Normal, 3), screen::menulevel); }, screen::menulevel},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    // Builds a fresh scene for each case, so panels left by one way in cannot affect the next.
    Start();
    k.start(*this);
    Lose();
    ASSERT_TRUE(Shown(c->gameOverPanel.get()));
    c->OnClickButtonHome();  // the panel's home button
    Frames(2);
    EXPECT_FALSE(Shown(c->gameOverPanel.get()));
    EXPECT_FALSE(Shown(c->gameUI.get()));
    EXPECT_FALSE(Shown(c->pausePanel.get()));
    EXPECT_FALSE(LevelLive());
    EXPECT_EQ(c->current, k.after);
    if (k.after == screen::home) {
      EXPECT_TRUE(Shown(c->homeController.get()));
    }
  }
}

TEST_F(Paths, LevelsWithoutAFileAreNeverStarted) {
  ShippedUpTo(36);
  // With this set, the request for a rating does not take the place of the notice.
  store.SetInt("Rate", 1);
  store.SetInt("CurrentLevel", 36);
  // State 2 is a won level, so PLAY has to look past 36 to level 37, for which the check says no.
  PrefInfo1::Get().SaveStateLevel(36, GameMode::Normal, 2);
  Start();
  c->homeController->OnClickPlayNowBtn();
  Frames(5);
  EXPECT_TRUE(Shown(c->notiComingSoon.get())) << "PLAY after the last shipped level";
  EXPECT_EQ(c->notiComingSoon->mode, GameMode::Normal);
  // rfind with position 0 tests that the text starts this way; what follows the line break is left
  // open.
  EXPECT_EQ(c->notiComingSoon->messageText->text.rfind("You've just finished 36 levels!\n", 0), 0u);
  EXPECT_FALSE(Shown(c->gameUI.get()));
  EXPECT_EQ(c->levelDataTest, nullptr);
  Back();
  EXPECT_FALSE(Shown(c->notiComingSoon.get()));

  EXPECT_EQ(After(GameMode::Normal, 36), nullptr) << "next after 36";
  EXPECT_TRUE(Shown(c->notiComingSoon.get()));
  EXPECT_EQ(c->current, screen::endchapter);
  Back();

  // A bonus level that does not ship is passed over for the next normal level.
  for (int n : {15, 30}) {
    store.SetInt("CurrentLevel", n);
    // From 15 the next level must be 16 and from 30 it must be 31, where a shipped bonus level
    // would come in between.
    LevelDataPtr next = After(GameMode::Normal, n);
    ASSERT_TRUE(next) << n;
    EXPECT_EQ(next->mode, GameMode::Normal) << n;
    EXPECT_EQ(next->level, n + 1);
  }
  c->levelDataTest = nullptr;
  // The loop's last round left 30 as the current level, so asking for the coin level must give
  // normal level 31 in its place.
  PlayLevel(Level(GameMode::Coin, 1), screen::home);
  ASSERT_TRUE(c->levelDataTest);
  EXPECT_EQ(c->levelDataTest->mode, GameMode::Normal);
  EXPECT_EQ(c->levelDataTest->level, 31);

  // Random replays draw only levels that ship.
  for (int i = 0; i < 20; ++i) {
    gc->isReplaying = true;
    LevelDataPtr r = After(GameMode::Normal, 36);
    ASSERT_TRUE(r);
    EXPECT_GE(r->level, 30);
    EXPECT_LE(r->level, 36);
  }
}

TEST_F(Paths, NoPanelOffersABonusLevelThatCannotStart) {
  ShippedUpTo(36);
  store.SetInt("CurrentLevel", 15);
  Start();
  WinOnPanel(GameMode::Normal, 15);
  EXPECT_TRUE(Shown(c->winGamePanel->nextLevelButton.get()));
  EXPECT_FALSE(Shown(c->winGamePanel->specialLevelButton.get()));
  EXPECT_FALSE(Shown(c->winGamePanel->specialProgresObj.get()));
  // Once the bonus level ships it is offered.
  c->winGamePanel->Deactive();
  // Keeps the normal levels as they were and adds level 1 of the other modes, so the bonus level
  // is the one thing that changes.
  SetLevelShippedCheck([](GameMode m, int n) { return m == GameMode::Normal ? n <= 36 : n == 1; });
  WinOnPanel(GameMode::Normal, 15);
  EXPECT_TRUE(Shown(c->winGamePanel->specialLevelButton.get()));
  EXPECT_TRUE(Shown(c->winGamePanel->specialProgresObj.get()));
}

TEST_F(Paths, SkippingTheLastShippedLevelShowsTheNotice) {
  ShippedUpTo(36);
  store.SetInt("Rate", 1);
  store.SetInt("CurrentLevel", 35);
  Start();
  StartLevel(GameMode::Normal, 36);
  Lose();
  // Calls the skip step itself, so the test does not depend on a button or an advertisement.
  c->gameOverPanel->OnRewardedSkip();
  Frames(2);
  EXPECT_TRUE(Shown(c->notiComingSoon.get()));
  // State 1 marks a level that was skipped, as against 2 for one that was won.
  EXPECT_EQ(PrefInfo1::Get().GetStateLevel(36, GameMode::Normal), 1);
}

TEST_F(Paths, PlayAfterTheLastLevelFileShowsTheNotice) {
  // Counts upward from level 1 and stops at the first gap: with files for 1 to 36 and 38 the
  // result is 36. No check is installed yet, so the count goes by the game's own.
  int last = 0;
  while (last < Controller::GetTotalLevel(GameMode::Normal) && LevelIsShipped(GameMode::Normal, last + 1)) ++last;
  ASSERT_GE(last, 36);
  if (last == Controller::GetTotalLevel(GameMode::Normal)) GTEST_SKIP() << "every normal level ships";
  // A shipped coin level would be offered instead of the notice.
  ShippedUpTo(last);
  store.SetInt("CurrentLevel", last);
  // A won last level makes PLAY look for the one after it, which the check installed above rules
  // out.
  PrefInfo1::Get().SaveStateLevel(last, GameMode::Normal, 2);
  Start();
  c->homeController->OnClickPlayNowBtn();
  Frames(2);
  EXPECT_TRUE(Shown(c->notiComingSoon.get()));
  EXPECT_EQ(c->levelDataTest, nullptr);
}

TEST_F(Paths, TheNextLevelStartsOnceItsFileShips) {
  store.SetInt("CurrentLevel", 36);
  PrefInfo1::Get().SaveStateLevel(36, GameMode::Normal, 2);
  SetLevelShippedCheck([](GameMode m, int n) { return m == GameMode::Normal && n <= 37; });
  Start();
  // No frame is run after the click, so level 37 must be chosen within the call itself.
  c->homeController->OnClickPlayNowBtn();
  ASSERT_TRUE(c->levelDataTest);
  EXPECT_EQ(c->levelDataTest->level, 37);
}

TEST_F(Paths, BackDuringTheLevelFreezeLeavesTimeRunning) {
  Start();
  Frames(30);
  PlayLevel(Level(GameMode::Normal, 1), screen::menulevel);
  // Three frames in, the opening freeze is still on, which the assertion on timeScale confirms
  // before the back key is pressed.
  Frames(3);
  ASSERT_EQ(eng::Time::timeScale(), 0);
  Back();
  EXPECT_EQ(c->current, screen::menulevel);
  // Leaving in the middle of the freeze must give time back, or whatever runs on scaled time would
  // stand still on the level list.
  EXPECT_EQ(eng::Time::timeScale(), 1);
  Frames(30);
  Back();  // the back key still answers
  EXPECT_EQ(c->current, screen::home);
}

TEST_F(Paths, BackOnTheLevelCompletePanelKeepsTheScreenTheNextStepOpened) {
  // Level 11 with no stored rating leads on to the rating panel. The press must not overwrite the
  // screen which that step has set.
  store.SetInt("CurrentLevel", 11);
  Start();
  WinOnPanel(GameMode::Normal, 11);
  ASSERT_EQ(c->current, screen::win);
  Back();  // level 11 asks for a rating
  EXPECT_TRUE(Shown(c->ratePanel.get()));
  EXPECT_EQ(c->current, screen::endchapter);

  // With every level shipped, the notice can only come from reaching the end of the 402 normal
  // levels, not from a level without a file.
  SetLevelShippedCheck([](GameMode, int) { return true; });
  store.SetInt("Rate", 1);
  store.SetInt("CurrentLevel", 402);
  Start();
  WinOnPanel(GameMode::Normal, 402);
  Back();
  EXPECT_TRUE(Shown(c->notiComingSoon.get()));
  EXPECT_EQ(c->current, screen::endchapter);
  Back();
  EXPECT_EQ(c->current, screen::home);
  EXPECT_FALSE(Shown(c->notiComingSoon.get()));
  EXPECT_TRUE(Shown(c->homeController.get()));
}

TEST_F(Paths, AWinIsStoredWhenWonHoweverTheCelebrationIsLeft) {
  enum class Leave { Back, Replay, Skip };
  for (Leave leave : {Leave::Back, Leave::Replay, Leave::Skip}) {
    SCOPED_TRACE(static_cast<int>(leave));
    // Each way out starts from an empty store, so the stars and coins found afterwards were earned
    // in this round.
    store.DeleteAll();
    Start();
    eng::InputScript win;
    ASSERT_EQ(win.LoadFile(AssetPath("levels/normal/001.win.txt")), "");
    // Attached just before the level starts, so that the script's frames run in step with the
    // level's.
    win.Attach(eng::Input::Get());
    StartLevel(GameMode::Normal, 1);
    // Stops on the frame the win is set, or after 400 frames if it never comes. Stopping there
    // puts the ten frames that follow inside the celebration.
    for (int f = 0; f < 400 && gc->outcome != "won"; ++f) Frames(1);
    ASSERT_EQ(gc->outcome, "won");
    Frames(10);  // the celebration runs; no panel yet
    ASSERT_FALSE(Shown(c->winGamePanel.get()));
    if (leave == Leave::Back) Back();
    if (leave == Leave::Replay) c->Retry();
    // Skipping a level that is already won must change nothing: the state stays 2, the skip count
    // stays 0 and the coins stay at 15.
    if (leave == Leave::Skip) c->gameUI->OnRewardedSkip();
    Frames(150);
    auto& p = PrefInfo1::Get();
    EXPECT_EQ(p.GetStateLevel(1, GameMode::Normal), 2);
    EXPECT_EQ(p.GetStar(1, GameMode::Normal), 3);
    EXPECT_EQ(p.GetCurrentLevel(GameMode::Normal), 1);
    EXPECT_EQ(p.GetLevelFinished(GameMode::Normal), 1);
    EXPECT_EQ(p.GetTotalSkipLevel(), 0);
    EXPECT_EQ(PrefInfo::GetCoin(), 15);
    EXPECT_FALSE(Shown(c->winGamePanel.get()));
    // Unhooks the script before win goes out of scope at the end of the round, so no later frame
    // calls into a destroyed object.
    eng::Input::Get().beforeFrame = nullptr;
  }
}

TEST_F(Paths, TheLevelListShowsTheProgressBarsOfItsMode) {
  // The two modes get different numbers, 4 and 7, so a caption shows which mode its bar has read.
  store.SetInt("CurrentLevelChallenge", 4);
  store.SetInt("LevelFinishedChallenge", 4);
  store.SetInt("LevelFinished", 7);
  store.SetInt("KnockedPinChallenge", 11);
  store.SetInt("FirstTimeCheckKnockPinChallenge", 1);
  Start();
  auto* list = c->menuLevelController.get();
  auto bar = [&](const eng::Handle<eng::GameObject>& panel) -> ProgressBarBase* {
    return panel ? panel->GetComponent<ProgressBarBase>() : nullptr;
  };
  auto caption = [&](const eng::Handle<eng::GameObject>& panel) {
    auto* b = bar(panel);
    return b && b->progressText ? b->progressText->text : std::string("<none>");
  };
  list->SetUp(SharedCatalogue()[1], GameMode::Challenge);
  Frames(2);
  ASSERT_TRUE(bar(list->levelProgressPanel) && bar(list->pinProgressPanel) && bar(list->starProgressPanel));
  EXPECT_TRUE(Shown(list->levelProgressPanel.get()));
  EXPECT_TRUE(Shown(list->pinProgressPanel.get()));
  EXPECT_FALSE(Shown(list->starProgressPanel.get()));
  EXPECT_EQ(bar(list->levelProgressPanel)->mode, GameMode::Challenge);
  EXPECT_EQ(caption(list->levelProgressPanel), "4/10");
  EXPECT_EQ(caption(list->pinProgressPanel), "11/" + std::to_string(bar(list->pinProgressPanel)->Total()));
  list->Hide();
  // The same list is used again for a normal chapter: its bars must change to that mode, with the
  // star bar in place of the pin bar.
  list->ShowChapter(1);
  Frames(200);
  EXPECT_EQ(bar(list->levelProgressPanel)->mode, GameMode::Normal);
  EXPECT_EQ(caption(list->levelProgressPanel), "7/402");
  EXPECT_FALSE(Shown(list->pinProgressPanel.get()));
  EXPECT_TRUE(Shown(list->starProgressPanel.get()));
}

TEST_F(Paths, PinsWithoutNumbersShowNoText) {
  for (int numbers : {0, 1}) {
    SCOPED_TRACE(numbers);
    store.SetInt("PinNumber", numbers);
    Start();
    StartLevel(GameMode::Normal, 1);
    Frames(2);
    std::vector<std::string> texts;
    // Collects the texts a player could see. An inactive object ends its branch, since nothing
    // below it is drawn.
    std::function<void(eng::GameObject&)> walk = [&](eng::GameObject& g) {
      if (!g.activeInHierarchy()) return;
      if (auto* t = g.GetComponent<eng::TextMesh>()) texts.push_back(t->text);
      for (auto& ch : g.children()) walk(*ch);
    };
    ASSERT_TRUE(gc->levelMap && gc->levelMap->content);
    walk(*gc->levelMap->content);
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(texts.empty());
    for (auto& t : texts) {
      // "Text" must not show in either round: numbers switched off means an empty string, not some
      // placeholder.
      EXPECT_NE(t, "Text");
      if (numbers == 0) {
        EXPECT_EQ(t, "");
      } else {
        EXPECT_FALSE(t.empty());
      }
    }
  }
}

TEST_F(Paths, APressSoundsOnce) {
  Start();
  c->StartCoroutine(c->OnClickChapterBtn());
  Frames(5);
  // Opening the menu and the pause panel can make sounds of its own, so the log is cleared right
  // before each tap.
  Silent().ClearEffectLog();
  Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter1/Card");
  EXPECT_EQ(Played("button"), 1) << "a chapter card";

  StartLevel(GameMode::Normal, 1);
  Frames(30);
  c->OnClickPauseButton();
  Frames(30);
  Silent().ClearEffectLog();
  Tap("Main/InGame/PausePanel/Card/ContinueButton");
  EXPECT_EQ(Played("button"), 1) << "continue on the pause panel";
  EXPECT_FALSE(Shown(c->pausePanel.get()));
}

TEST_F(Paths, SettingsAndShopLeaveTheHomeScreenWhole) {
  Start();
  auto* home = c->homeController.get();
  eng::GameObject* gear = rt->scene.Find("Main/Top/TopUI/HomeTop/SettingButton");
  ASSERT_TRUE(gear);
  Tap("Main/Top/TopUI/HomeTop/SettingButton");
  EXPECT_TRUE(Shown(c->settingPanel.get()));
  EXPECT_EQ(c->current, screen::setting);
  EXPECT_FALSE(Shown(gear)) << "the gear would sit on the settings page's home button";
  EXPECT_FALSE(Shown(home->midPanel.get()));
  c->OnClickButtonHome();  // the settings page's home button
  Frames(2);
  EXPECT_TRUE(Shown(gear));
  EXPECT_FALSE(Shown(home->homeButton.get()));

  // The key and the button are two ways out of the shop, and both must bring back the same home
  // screen, with the middle buttons shown and the home button hidden.
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Escape" : "the shop's home button");
    home->OnClickShopBtn();
    Frames(2);
    ASSERT_EQ(c->current, screen::shop);
    if (byKey) Back();
    else c->OnClickButtonHome();
    Frames(2);
    EXPECT_EQ(c->current, screen::home);
    EXPECT_TRUE(Shown(rt->scene.Find("Main/Pages/Home/Mid/ModeButton")));
    EXPECT_TRUE(Shown(rt->scene.Find("Main/Pages/Home/Mid/ShopButton")));
    EXPECT_FALSE(Shown(home->homeButton.get())) << "no stray home button on the title";
  }
}

TEST_F(Paths, TheHomeScreenShowsTheNoticeOfTheStoredVersion) {
  // A stored 9.0 shows the text for a newer version. With 1.0.0 the weekly switch decides: 1 shows
  // the hint, 0 shows neither text.
  struct Case {
    const char* stored;
    int weekly;
    bool newer, hint;
  };
  for (const Case& k : std::vector<Case>{{"9.0", 1, true, false}, {"1.0.0", 1, false, true}, {"1.0.0", 0, false, false}}) {
    SCOPED_TRACE(k.stored);
    store.DeleteAll();
    store.SetString("Version", k.stored);
    store.SetInt("update_everyweek", k.weekly);
    Start();
    Frames(2);
    auto* v = c->homeController->versionUpdate.get();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->tmpVersion, k.stored);
    EXPECT_EQ(Shown(v->newVersionText.get()), k.newer);
    EXPECT_EQ(Shown(v->updateText.get()), k.hint);
  }
}

TEST_F(Paths, AnOpenChapterMenuShowsAChapterOpenedAtOnce) {
  Start();
  c->StartCoroutine(c->OnClickChapterBtn());
  Frames(5);
  auto* mgr = dynamic_cast<ChapterButtonManager*>(c->menuController->buttonManager.get());
  ASSERT_TRUE(mgr && mgr->Button(5));
  ASSERT_TRUE(mgr->Button(5)->isLock);
  // No frame runs between this call and the check, so the button must be unlocked by the call
  // itself and not by a later update or a reopened menu.
  PrefInfo1::Get().SetChapterState(5);
  EXPECT_FALSE(mgr->Button(5)->isLock);
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(5), 0);
  // Chapters hold 12 levels and a last, partly filled one counts too: for 402 levels, (402 + 11) /
  // 12 gives 34 in whole numbers.
  EXPECT_EQ(PrefInfo1::ChapterTotal(), (Controller::GetTotalLevel(GameMode::Normal) + 11) / 12);
}

TEST_F(Paths, TheCoinLevelPanelShowsTheSpecialPictures) {
  Start();
  struct Case {
    GameMode mode;
    int level;
    const char* sprite;
  };
  // All four wins are shown in one scene, so each opening has to replace the picture the one
  // before it left.
  for (const Case& k : std::vector<Case>{{GameMode::Coin, 2, "background_9"},
                                         {GameMode::Coin, 5, "background_8"},
                                         {GameMode::Normal, 9, "background_0"},
                                         {GameMode::Normal, 8, "background_7"}}) {
    SCOPED_TRACE(k.sprite);
    WinOnPanel(k.mode, k.level);
    EXPECT_EQ(c->winGamePanel->bg->sprite, k.sprite);
    c->winGamePanel->Deactive();
  }
}

TEST_F(Paths, TheLoadingBarsLastStretchEndsAtTheSameRateItRan) {
  // Builds the runtime by hand instead of through Start, because the test has to begin in the
  // loading scene and watch it hand over.
  rt = std::make_unique<eng::Runtime>();
  PrepareRuntime(*rt);
  ASSERT_TRUE(eng::SceneManager::Get().LoadScene("Loading"));
  float beforeEnd = 0;
  // The controller's instance appears when the main scene takes over, which ends the loop; 600
  // frames is the limit if it never does.
  for (int f = 0; f < 600 && !Controller::Instance; ++f) {
    if (auto* root = rt->scene.Find("Loading"))
      if (auto* l = root->GetComponent<GameLoader>()) {
        const float x = l->lr->GetPosition(1).x;
        // Keeps the furthest point reached before the end. The full length of 450 is left out,
        // since the final jump would hide where the steady run stopped.
        if (x < 450) beforeEnd = std::max(beforeEnd, x);
      }
    rt->Frame(eng::Time::kHeadlessFrame);
  }
  // t runs to 1 at 450 / 1.5 a unit: the bar stands at 300 at most before it jumps to 450.
  EXPECT_GT(beforeEnd, 280);
  // The lower bound shows that the bar came close to 300, the upper one that it did not run past;
  // the small margin takes up float rounding.
  EXPECT_LE(beforeEnd, 300.001f);
}

TEST_F(Paths, TheCaptureToolDrawsItsOwnSizeAndAdvancesWithoutStartingTheLevelAnew) {
  // Set before the scene is built, so it is already on when the tool is looked up. TearDown
  // switches it off again.
  Controller::developer = true;
  Start();
  auto* tool = rt->scene.Find("Main")->GetComponent<GameHandler>();
  ASSERT_TRUE(tool);
  const auto dir = std::filesystem::path(testing::TempDir()) / ("sf_captures_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  GameHandler::previewFolder = dir.string();
  // A size unlike any usual window, so a picture of the right size cannot come from simply copying
  // the screen.
  tool->width = 90;
  tool->height = 160;
  StartLevel(GameMode::Normal, 1);
  Frames(2);
  const std::string path = tool->Capture();
  ASSERT_FALSE(path.empty());
  std::ifstream png(path, std::ios::binary);
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char*>(head), sizeof head);
  // Joins four bytes with the highest first, as PNG stores numbers: 0, 0, 0, 90 gives 90. The
  // width starts at byte 16, after the 8-byte signature and the 4-byte length and 4-byte type of
  // the first chunk; the height follows at 20.
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  EXPECT_EQ(be32(16), 90);
  EXPECT_EQ(be32(20), 160);

  // Started from a level list: the advance prepares the next level in place and leaves the
  // way back alone, where a fresh start from the home screen would reset it.
  c->prev = screen::menulevel;
  eng::Input::Get().QueueKey(eng::Key::F3, true);
  Frames(1);
  eng::Input::Get().QueueKey(eng::Key::F3, false);
  // Runs until the controller moves off level 1, for 400 frames at most. The level number and the
  // way back are then checked on their own.
  for (int f = 0; f < 400 && gc->currentLevel == 1; ++f) Frames(1);
  EXPECT_EQ(gc->currentLevel, 2);
  EXPECT_EQ(c->prev, screen::menulevel);
  std::filesystem::remove_all(dir);
}

}  // namespace
