// The application controller's decisions and the loading screen, driven headless.
#include <gtest/gtest.h>

#include "engine/core/scene_manager.hpp"
#include "engine/input/input.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/time/time.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/controller.hpp"
#include "game/flow/game_loader.hpp"
#include "game/flow/panel.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "main_scene_test.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/settings/setting_panel.hpp"

using namespace game;

namespace {

// The mode's enum value doubles as its index in the shared catalogue, so the catalogue's order
// must follow GameMode. A new mode needs its entry at the matching place.
LevelDataPtr Level(GameMode m, int n) { return SharedCatalogue()[static_cast<size_t>(m)]->Get(n); }

// SetUp resets the services but builds no scene. Each test first writes the stored values it
// needs, then calls Start(), so the controller comes up with those values already in place. Tests
// that run several cases drop rt at the end of each case and Start() again.
struct Flow : MainSceneTest {
  void SetUp() override { ResetServices(); }
  void Start() { BuildScene(false); }
  // The runtime goes first, so the prefs and the shipped check are still installed while the scene
  // is being destroyed. Both are set through global setters, so without the last two calls a check
  // installed by AllShipped would carry over into the next test.
  void TearDown() override {
    rt.reset();
    SetPrefs(nullptr);
    SetLevelShippedCheck(nullptr);
  }
  // Every level counts as shipped: for the flow around levels that have no file yet.
  static void AllShipped() {
    SetLevelShippedCheck([](GameMode, int) { return true; });
  }
  // A won (or skipped) level, as the level-complete panel leaves it for NextLevel.
  LevelDataPtr After(GameMode m, int n) {
    // NextLevel reads the finished level from the game controller and leaves its choice in
    // levelDataTest. Clearing that field first makes a null result mean that no level was started,
    // for instance because a prompt or a notice came up instead.
    gc->selectedLevelData = Level(m, n);
    gc->currentLevel = n;
    c->levelDataTest = nullptr;
    c->NextLevel();
    return c->levelDataTest;
  }
  // One whole key press. The press and the release each get a frame of their own, so the next call
  // is seen as a new press and not as a key still held.
  void Back() {
    eng::Input::Get().QueueKey(eng::Key::Escape, true);
    Frames(1);
    eng::Input::Get().QueueKey(eng::Key::Escape, false);
    Frames(1);
  }
};

TEST_F(Flow, TheRunOpensOnTheHomeScreen) {
  Start();
  EXPECT_EQ(c->current, screen::home);
  EXPECT_TRUE(c->homeController->visible());
  EXPECT_TRUE(c->topUI->activeSelf());
  EXPECT_FALSE(c->topUI->GetChild(0)->activeSelf());
  EXPECT_TRUE(c->topUI->GetChild(1)->activeSelf());
  EXPECT_FALSE(c->gameUI->visible());
}

// Each row stores a player's progress, finishes one level and checks the mode and number of what
// follows. Bonus levels come after every fifteenth normal level: 15 / 15 gives coin level 1, 30 /
// 15 gives 2 and 45 / 15 gives 3. Leaving a bonus level goes by the stored current level, not by
// the bonus level's number, so coin level 2 with 30 stored leads to normal level 31.
TEST_F(Flow, WhatFollowsAWonLevel) {
  struct Case {
    const char* what;
    int activeSpecial;  // stored "ActiveSpecialLevel"; -1 leaves the default
    int storedCurrent;  // stored current normal level
    GameMode mode;
    int level;
    GameMode nextMode;
    int next;
  };
  const std::vector<Case> cases = {
      {"after 15 the first bonus level", -1, 15, GameMode::Normal, 15, GameMode::Coin, 1},
      {"after 30 the second", -1, 30, GameMode::Normal, 30, GameMode::Coin, 2},
      {"after 45 the third", 1, 45, GameMode::Normal, 45, GameMode::Coin, 3},
      {"16 is followed by 17", -1, 16, GameMode::Normal, 16, GameMode::Normal, 17},
      {"no bonus levels when switched off", 0, 15, GameMode::Normal, 15, GameMode::Normal, 16},
      {"a bonus level returns after the furthest level", -1, 30, GameMode::Coin, 2, GameMode::Normal, 31},
      {"and stays on the last one", -1, 402, GameMode::Coin, 27, GameMode::Normal, 402},
      {"challenge goes on in place", -1, 3, GameMode::Challenge, 3, GameMode::Challenge, 4},
  };
  AllShipped();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this the ActiveSpecialLevel of an earlier row would stay in the store, and the rows
    // with -1 would not test the default.
    store.DeleteAll();
    if (k.activeSpecial >= 0) store.SetInt("ActiveSpecialLevel", k.activeSpecial);
    // A player who has rated gets no rate prompt. On a listed level the prompt would make After
    // return null in place of the next level.
    store.SetInt("Rate", 1);
    store.SetInt("CurrentLevel", k.storedCurrent);
    Start();
    LevelDataPtr next = After(k.mode, k.level);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->mode, k.nextMode);
    EXPECT_EQ(next->level, k.next);
    rt.reset();
  }
}

TEST_F(Flow, RatePromptOncePerListedLevel) {
  store.SetInt("CurrentLevel", 11);
  Start();
  auto* rate = c->ratePanel.get();
  ASSERT_NE(rate, nullptr);
  // The first win of a listed level brings up the prompt and starts nothing. Rate_In_11 then
  // records that level 11 has asked, which is what lets the second win through.
  EXPECT_EQ(After(GameMode::Normal, 11), nullptr);
  EXPECT_EQ(rate->timesShown, 1);
  EXPECT_TRUE(rate->visible());
  EXPECT_EQ(store.GetInt("Rate_In_11", 0), 1);
  // The second win of 11 goes on to 12.
  LevelDataPtr next = After(GameMode::Normal, 11);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->level, 12);
  EXPECT_EQ(rate->timesShown, 1);
  // A player who rated is never asked; a damaged list asks for what still reads.
  store.SetString("level_show_rate", "x, 25,,3a");
  // Level 24 is not in the list and passes straight to 25. The entry " 25" still counts in spite
  // of its leading space and the unreadable entries around it.
  EXPECT_EQ(After(GameMode::Normal, 24)->level, 25);
  EXPECT_EQ(After(GameMode::Normal, 25), nullptr);
  EXPECT_EQ(rate->timesShown, 2);
  store.SetInt("Rate", 1);
  // With the mark for level 25 gone, only the Rate value can hold the prompt back here.
  store.DeleteKey("Rate_In_25");
  EXPECT_EQ(After(GameMode::Normal, 25)->level, 26);
}

TEST_F(Flow, ComingSoonAfterTheLastLevelOfAMode) {
  // Keeps the rate prompt from taking the place of the notice this test waits for.
  store.SetInt("Rate", 1);
  for (auto [mode, level] : {std::pair{GameMode::Normal, 402}, std::pair{GameMode::Challenge, 10}}) {
    SCOPED_TRACE(ModeName(mode));
    Start();
    // Puts the controller on the win screen, where a finished level would leave it, so the later
    // check for endchapter proves that the screen really changed.
    c->current = screen::win;
    EXPECT_EQ(After(mode, level), nullptr);
    EXPECT_TRUE(c->notiComingSoon->visible());
    EXPECT_EQ(c->notiComingSoon->mode, mode);
    EXPECT_EQ(c->current, screen::endchapter);
    EXPECT_FALSE(c->gameUI->visible());
    EXPECT_TRUE(c->topUI->GetChild(0)->activeSelf());
    rt.reset();
  }
}

TEST_F(Flow, ReplayingPicksANewRandomLevelFromThirty) {
  AllShipped();
  Start();
  // Every normal level plays the first level's file, so each random pick really starts.
  eng::GameObject* holder = LevelGenerator::Instance->mapholder[0].get();
  for (int i = 0; i < holder->childCount(); ++i)
    holder->GetChild(i)->GetComponent<LevelMap>()->file = LevelFilePath(GameMode::Normal, 1);
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    // Set again on each pass so that every pick starts from the same state. The check further down
    // shows that NextLevel itself leaves the flag on.
    gc->isReplaying = true;
    LevelDataPtr next = After(GameMode::Normal, 100);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->mode, GameMode::Normal);
    EXPECT_GE(next->level, 30);
    EXPECT_LE(next->level, 402);
    EXPECT_TRUE(gc->isReplaying);
    EXPECT_EQ(c->homeController->levelData->level, next->level);
    EXPECT_EQ(c->prev, screen::home);
    seen.insert(next->level);
  }
  // There are 373 levels from 30 to 402, so 40 even picks give about 38 different ones. Asking for
  // more than 20 leaves ample room for chance repeats while still catching a pick that is stuck.
  EXPECT_GT(seen.size(), 20u);  // not one level over and over
}

TEST_F(Flow, BackKeyPerScreen) {
  Start();
  // Home asks before quitting, and the quit panel closes again.
  Back();
  EXPECT_EQ(c->current, screen::quit);
  EXPECT_TRUE(c->quitPanel->visible());
  // The press just handled moved timeBack into the future. Setting it to 0 lets the next press
  // count at once, and the same reset comes before the later presses in this test.
  c->timeBack = 0;
  Back();
  EXPECT_EQ(c->current, screen::home);
  Frames(30);  // the closing animation hides it
  EXPECT_FALSE(c->quitPanel->visible());

  // A level: the back key leaves it for the screen it came from.
  c->timeBack = 0;
  StartLevel(GameMode::Normal, 1);
  Frames(20);
  EXPECT_EQ(c->current, screen::game);
  Back();
  EXPECT_EQ(c->current, screen::home);
  EXPECT_FALSE(c->gameUI->visible());
  EXPECT_TRUE(c->homeController->visible());

  // Pause clears canBack, so the key is ignored until the panel closes.
  c->timeBack = 0;
  StartLevel(GameMode::Normal, 1);
  Frames(20);
  c->OnClickPauseButton();
  EXPECT_EQ(c->current, screen::pause);
  // Pausing stops game time through the time scale, and ReturnGame has to bring it back to 1 or
  // the level would stay frozen.
  EXPECT_EQ(eng::Time::timeScale(), 0);
  // timeBack was set to 0 before the level started, so it cannot be what blocks this press;
  // canBack alone does.
  Back();
  EXPECT_EQ(c->current, screen::pause);
  EXPECT_TRUE(c->pausePanel->visible());
  c->pausePanel->ReturnGame();
  EXPECT_EQ(c->current, screen::game);
  EXPECT_EQ(eng::Time::timeScale(), 1);

  // Presses before timeBack are ignored; one handled press sets the next time.
  c->current = screen::menulevel;
  // Ten seconds ahead is far more than the two frames Back() takes, so the press surely falls
  // inside the blocked time.
  c->timeBack = static_cast<float>(eng::Time::time()) + 10;
  Back();
  EXPECT_EQ(c->current, screen::menulevel);
  c->timeBack = 0;
  Back();
  EXPECT_EQ(c->current, screen::home);
  // The release frame runs after the press was handled, so the clock has already moved on a
  // little. The tolerance covers that.
  EXPECT_NEAR(c->timeBack, eng::Time::time() + c->delayBack, 0.05);

  // The settings page closes to the home screen, as its home button does.
  c->homeController->OnClickSettingButton();
  ASSERT_TRUE(c->settingPanel->visible());
  c->timeBack = 0;
  Back();
  EXPECT_EQ(c->current, screen::home);
  EXPECT_FALSE(c->settingPanel->visible());

  // Screens the key leaves alone.
  for (screen s : {screen::menuchap, screen::specialpanel, screen::adsOffLine}) {
    c->current = s;
    c->timeBack = 0;
    Back();
    EXPECT_EQ(c->current, s) << ScreenName(s);
  }
}

TEST_F(Flow, BackKeyClosesNoticesAndGoesHome) {
  Start();
  // SetUp both shows the notice and moves the controller to endchapter, which is the state the
  // back key acts on.
  c->notiComingSoon->SetUp(GameMode::Challenge);
  ASSERT_EQ(c->current, screen::endchapter);
  Back();
  EXPECT_EQ(c->current, screen::home);
  EXPECT_FALSE(c->notiComingSoon->visible());
  EXPECT_TRUE(c->homeController->visible());
  // A lost level: the key retries it.
  StartLevel(GameMode::Normal, 2);
  Frames(5);
  // The lost state is set by hand instead of by playing badly. levelDataTest is cleared as well,
  // so finding level 2 in it afterwards proves that the retry set it.
  c->current = screen::gameover;
  c->gameOverPanel->gameObject()->SetActive(true);
  c->levelDataTest = nullptr;
  c->timeBack = 0;
  Back();
  ASSERT_TRUE(c->levelDataTest);
  EXPECT_EQ(c->levelDataTest->level, 2);
  EXPECT_FALSE(c->gameOverPanel->visible());
}

// The notice needs two things at once: a stored version newer than the running one, and the last
// level saved as won. "2.0" is newer but fails on the second, even with CurrentLevel at 402. Text
// that does not parse as a version counts as no update.
TEST_F(Flow, UpdateNoticeOnlyForAPlayerWhoFinishedEverything) {
  struct Case {
    const char* stored;
    bool finished;
    bool shown;
  };
  for (const Case& k : std::vector<Case>{{"1.0.1", true, true},
                                         {"1.0.0", true, false},
                                         {"2.0", false, false},
                                         {"not a version", true, false}}) {
    SCOPED_TRACE(k.stored);
    store.DeleteAll();
    store.SetString("Version", k.stored);
    store.SetInt("CurrentLevel", 402);
    // State 2 is the state a won level is stored with. CurrentLevel alone only says that the
    // player has reached level 402.
    if (k.finished) PrefInfo1::Get().SaveStateLevel(402, GameMode::Normal, 2);
    Start();
    EXPECT_EQ(c->restoreSuccess->visible(), k.shown);
    EXPECT_TRUE(c->canShowUpdate);
    rt.reset();
  }
}

TEST(Versions, Compare) {
  EXPECT_EQ(CompareVersions("1.0.1", "1.0.0"), 1);
  EXPECT_EQ(CompareVersions("1.2", "1.2.0.0"), 0);
  EXPECT_EQ(CompareVersions("0.9.9", "1.0"), -1);
  for (const char* bad : {"1", "1.2.3.4.5", "1..2", "a.b", "1.-2", ""}) EXPECT_EQ(CompareVersions(bad, "1.0"), std::nullopt) << bad;
}

TEST_F(Flow, PremiumChaptersUnlockAfterTheirMinutes) {
  Start();
  // Stores a start time that many minutes in the past. The check runs a moment later, so chapter
  // 11 has had at least its full minute, while chapter 12 has had about one of its two.
  auto started = [&](int chapter, int minutesAgo) {
    PrefInfo::SetDate("AutoUnlockPremiumChapter" + std::to_string(chapter),
                      std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo));
  };
  // State 2 is a chapter whose wait is still running, and SetUpPremiumChapter turns it into 0 once
  // the minutes have passed.
  for (int ch : {11, 12, 13}) store.SetInt("Chapter" + std::to_string(ch), 2);
  started(11, 1);   // needs 1 minute
  started(12, 1);   // needs 2
  started(13, 6);   // needs 5
  c->SetUpPremiumChapter();
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(11), 0);
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(12), 2);
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(13), 0);
  EXPECT_EQ(c->currentPremiumChapter, PrefInfo1::Get().GetCurrentPremiumChapter());
}

// ---- the loading screen ----

struct Loading : Flow {
  // The defaults are values the bar test refuses, so a loader that is never found fails the test
  // instead of passing unnoticed.
  struct Seen {
    float barEnd = -1;
    bool scissorShownAtEnd = true;
    int framesToMain = -1;
  };
  // Plays the loading scene until the main scene's controller exists, and reports what the loader
  // looked like last. It relies on Controller::Instance being null at the start, as a leftover one
  // would end the loop after the first frame.
  Seen Run() {
    Seen s;
    // Assigning the new runtime directly would build it while the old one was still alive.
    // Resetting first keeps the two from overlapping.
    rt.reset();
    rt = std::make_unique<eng::Runtime>();
    PrepareRuntime(*rt);
    EXPECT_TRUE(eng::SceneManager::Get().LoadScene("Loading"));
    // The limit makes a load that never finishes end with framesToMain at -1 instead of hanging
    // the test.
    for (int f = 0; f < 600; ++f) {
      if (auto* root = rt->scene.Find("Loading"))
        if (auto* l = root->GetComponent<GameLoader>()) {
          // Read before each frame, so the values kept are those from just before the frame that
          // replaced the loading scene.
          s.barEnd = l->lr->GetPosition(1).x;
          s.scissorShownAtEnd = l->scissor->activeSelf();
        }
      rt->Frame(eng::Time::kHeadlessFrame);
      if (Controller::Instance) {
        s.framesToMain = f + 1;
        break;
      }
    }
    return s;
  }
};

TEST_F(Loading, BarRunsToItsEndThenTheHomeScreenOpens) {
  Seen s = Run();
  EXPECT_FLOAT_EQ(s.barEnd, 450);
  EXPECT_FALSE(s.scissorShownAtEnd);
  ASSERT_GT(s.framesToMain, 0);
  EXPECT_LT(s.framesToMain, 120);  // about a second at most
  ASSERT_NE(Controller::Instance, nullptr);
  EXPECT_EQ(Controller::Instance->current, screen::home);
  EXPECT_EQ(rt->scene.Find("Loading"), nullptr);
}

// With the ad switched on, the first start only writes FirstAd and requests nothing; a later start
// requests one. With it switched off there is no request and FirstAd stays as it was.
TEST_F(Loading, OpenGameInterstitialSkipsTheVeryFirstStart) {
  struct Case {
    int adOpenGame;
    int firstAdBefore;
    int requests;
    int firstAdAfter;
  };
  for (const Case& k : std::vector<Case>{{1, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "Ad_Open_Game " << k.adOpenGame << " FirstAd " << k.firstAdBefore);
    store.DeleteAll();
    // These counters and flags are static and outlive the runtime, so each row has to clear them
    // itself.
    MasterControl::Reset();
    AnalyticsManager::Reset();
    store.SetInt("Ad_Open_Game", k.adOpenGame);
    if (k.firstAdBefore) store.SetInt("FirstAd", 1);
    // A leftover value that loading has to remove, whichever way the ad goes.
    store.SetInt("TimeToShowAds", 5);
    Run();
    EXPECT_EQ(MasterControl::interstitialRequests(), k.requests);
    EXPECT_EQ(store.GetInt("FirstAd", 0), k.firstAdAfter);
    EXPECT_FALSE(store.HasKey("TimeToShowAds"));
    EXPECT_TRUE(AnalyticsManager::didShowFirstInter);
    // Once per run: a second loading screen in the same run asks for nothing.
    Run();
    // In the first row FirstAd is already 1 by the second Run, so only the once-per-run flag keeps
    // the count at 0.
    EXPECT_EQ(MasterControl::interstitialRequests(), k.requests);
    rt.reset();
  }
}

TEST_F(Loading, FromTheLoadingScreenToTheNextLevelByTaps) {
  rt = std::make_unique<eng::Runtime>();
  PrepareRuntime(*rt);
  eng::InstallUiScriptHooks();
  ASSERT_TRUE(eng::SceneManager::Get().LoadScene("Loading"));
  eng::InstallCameraConversions();
  eng::InputScript script;
  // The first number on each line is the frame it happens on. The gaps leave time for loading, for
  // the level to open, and for the cut to win it and bring up the panel. The last tap still has 60
  // of the 620 frames to open level 2.
  ASSERT_EQ(script.Parse("120 tap Main/Pages/Home/PlayButton\n"
                         "230 swipe -1.51334 4.18663 0.0792815 4.34008 5\n"
                         "560 tap Main/InGame/WinGamePanel/Card/NextButton\n"),
            "");
  script.Attach(eng::Input::Get());
  for (int f = 0; f < 620; ++f) rt->Frame(eng::Time::kHeadlessFrame);
  // This scene was loaded through the SceneManager and not through Start(), so the controller is
  // fetched from its Instance; the local name hides the fixture's gc.
  auto* gc = GameController::Instance;
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(gc->selectedLevelData->level, 2);
  EXPECT_EQ(gc->outcome, "playing");
  EXPECT_EQ(PrefInfo1::Get().GetStateLevel(1, GameMode::Normal), 2);
  EXPECT_EQ(Controller::Instance->current, screen::game);
  EXPECT_FALSE(Controller::Instance->topUI->activeSelf());
  EXPECT_FALSE(Controller::Instance->winGamePanel->visible());
}

}  // namespace
