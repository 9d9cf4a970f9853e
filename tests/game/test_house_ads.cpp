// The house banner on the real screens, the house pages' variety, the not-enough-coins notice
// and the next-level message.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/time/time.hpp"
#include "engine/ui/text.hpp"
#include "game/feedback/coin_rewards.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/progress/pref_info.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/ingame/hint_demo.hpp"
#include "game/ui/ingame/win_game_panel.hpp"
#include "game/ui/shop/shop_panel.hpp"
#include "main_scene_test.hpp"

using namespace game;

namespace {

// A missing object counts as not shown. Where a negative check must mean hidden rather than
// absent, the test asserts first that the object exists.
bool Shown(const eng::GameObject* g) { return g && g->activeInHierarchy(); }

// Fixture around the real main scene. SetUp only resets the services; the scene is built by Start,
// so a test can fill the store beforehand or start again on the same store as a second run.
struct HouseAdsTest : MainSceneTest {
  void SetUp() override { ResetServices(); }
  // The scene goes first, while the store it reads is still set. The developer switch is static
  // and would otherwise leak into the next test.
  void TearDown() override {
    rt.reset();
    Controller::developer = false;
    SetPrefs(nullptr);
  }
  // Builds a fresh scene and installs the advertising named by the argument; an unknown name is
  // reported through error. The ASSERT leaves only this method, not the test that called it.
  void Start(const std::string& ads = "house") {
    BuildScene(true);
    std::string error;
    MasterControl::Install(MakeAdsController(ads, error));
    ASSERT_EQ(error, "");
    Frames(30);
  }
  // The cast yields null when the first network in the schedule is not the house one, so tests
  // started with "none" must not use the result.
  HouseAds* house() const { return dynamic_cast<HouseAds*>(MasterControl::Scheduler()->first()); }
  // Looks at the objects in the scene instead of asking the controller, so a controller that
  // merely believes its banner is up does not pass.
  bool BannerShown() const {
    eng::GameObject* b = rt->scene.Find("HouseBanner");
    return b && Shown(b->Find("Canvas/Strip"));
  }
  void Tap(const std::string& path) { ASSERT_TRUE(TapWidget(path)) << path; }
  // Opens a house interstitial and gives its headline (which page it is), then closes it.
  std::string OpenedPage() {
    house()->LoadInterstitial();
    Frames(1);
    EXPECT_TRUE(house()->ShowInterstitial());
    eng::GameObject* head = rt->scene.Find("HouseAd/Canvas/Headline");
    const std::string page = head ? head->GetComponent<eng::Text>()->text : "<none>";
    house()->Close();
    // The frames let the closed page go, so that the next search does not find its headline again.
    Frames(2);
    return page;
  }
};

// Each case walks from home through its taps and then compares the banner. The last two fields
// have defaults, so a case names them only when it differs from plain house advertising.
TEST_F(HouseAdsTest, TheBannerShowsOnEveryMenuPageAndNeverOverALevelAPopUpOrAControl) {
  struct Case {
    const char* where;
    std::vector<std::string> taps;
    bool shown;
    const char* ads = "house";
    bool developer = false;
  } cases[] = {
      {"home", {}, true},
      {"chapters", {"Main/Pages/Home/ChapterButton"}, true},
      {"level list", {"Main/Pages/Home/ChapterButton", "Main/Pages/MenuChapter/ListChapter/Buttons/Chapter1"}, true},
      {"modes", {"Main/Pages/Home/Mid/ModeButton"}, true},
      {"shop", {"Main/Pages/Home/Mid/ShopButton"}, true},
      {"settings", {"Main/Top/TopUI/HomeTop/SettingButton"}, true},
      // The developer row of the settings lies where the banner would.
      {"settings with developer tools", {"Main/Top/TopUI/HomeTop/SettingButton"}, false, "house", true},
      {"a level", {"Main/Pages/Home/PlayButton"}, false},
      {"the gift pop-up", {"Main/Pages/Home/GiftButton"}, false},
      {"home without ads", {}, false, "none"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where);
    // Set before the scene is built, and for each case, so that the true of one case does not
    // reach the next.
    Controller::developer = k.developer;
    Start(k.ads);
    for (const auto& t : k.taps) Tap(t);
    Frames(20);
    EXPECT_EQ(BannerShown(), k.shown);
    // Without house advertising there is no controller to ask. With it, the controller's own flag
    // must agree with what the scene shows.
    if (std::string(k.ads) == "house") {
      EXPECT_EQ(house()->bannerShown(), k.shown);
    }
  }
}

TEST_F(HouseAdsTest, TheBannerComesBackWhenALevelIsLeftAndGoesWhenHidden) {
  Start();
  ASSERT_TRUE(BannerShown());
  StartLevel(GameMode::Normal, 1);
  Frames(20);
  EXPECT_FALSE(BannerShown());
  c->OnClickButtonHome();
  Frames(40);
  EXPECT_TRUE(BannerShown());
  // The page is still a menu here, so what removes the banner is the call alone and not a change
  // of screen.
  MasterControl::HideBanner();
  Frames(2);
  EXPECT_FALSE(BannerShown());
}

TEST_F(HouseAdsTest, APageIsNeverTheOneShownLastInThisRunOrTheRunBefore) {
  Start();
  // Remembers the state of the gameplay source, which 31 openings must leave untouched: choosing a
  // page must not change how a level plays out.
  const uint64_t play = rt->random.State();
  std::set<std::string> seen;
  std::string last = OpenedPage();
  seen.insert(last);
  for (int i = 0; i < 30; ++i) {
    const std::string page = OpenedPage();
    EXPECT_NE(page, last);
    seen.insert(page);
    last = page;
  }
  // Neighbours differ, but a pair of pages taking turns would satisfy that too. The set shows that
  // each page came up at least once.
  EXPECT_EQ(static_cast<int>(seen.size()), HouseAds::PageCount());
  EXPECT_EQ(rt->random.State(), play) << "looks never draw on the gameplay source";

  // A new run of the same seed draws the same, yet begins on another page than the last one.
  MasterControl::Reset();
  Start();
  const std::string next = OpenedPage();
  EXPECT_NE(next, last);
}

TEST_F(HouseAdsTest, AHintRefusedForTooFewCoinsOpensTheNoticeThatLeadsToTheCoinPage) {
  store.SetInt("HintUse_1", 1);
  // 12 coins are too few and the 40 set at the end are enough, which puts the price of a hint
  // between the two.
  store.SetInt("Coin", 12);
  Start("none");
  StartLevel(GameMode::Normal, 1);
  Frames(30);
  eng::GameObject* notice = rt->scene.Find("Main/Popups/Noticoin");
  ASSERT_TRUE(notice);
  auto* hint = c->gameUI->GetComponent<HintDemo>();

  // A refused request takes no coins. It opens the notice and stops the clock, so both ways out of
  // the notice have to set the time scale back to 1.
  EXPECT_FALSE(hint->Request());
  EXPECT_TRUE(Shown(notice));
  EXPECT_EQ(eng::Time::timeScale(), 0) << "the level waits";
  EXPECT_EQ(PrefInfo::GetCoin(), 12);
  // The back key closes it and play goes on.
  eng::Input::Get().QueueKey(eng::Key::Escape, true);
  Frames(1);
  eng::Input::Get().QueueKey(eng::Key::Escape, false);
  Frames(2);
  EXPECT_FALSE(Shown(notice));
  EXPECT_EQ(eng::Time::timeScale(), 1);
  EXPECT_EQ(c->current, screen::game);
  EXPECT_TRUE(c->canBack);

  EXPECT_FALSE(hint->Request());
  ASSERT_TRUE(Shown(notice));
  Frames(30);  // it pops up
  // This way out leads from the level to the shop: the notice and the HUD go, and the clock runs
  // again even though the level is left.
  Tap("Main/Popups/Noticoin/Card/GetCoinsButton");
  EXPECT_FALSE(Shown(notice));
  EXPECT_FALSE(Shown(c->gameUI->gameObject()));
  EXPECT_TRUE(c->shopPanel->visible());
  EXPECT_EQ(c->current, screen::shop);
  EXPECT_EQ(eng::Time::timeScale(), 1);

  // With enough coins there is no notice.
  store.SetInt("Coin", 40);
  StartLevel(GameMode::Normal, 1);
  Frames(30);
  EXPECT_TRUE(hint->Request());
  EXPECT_FALSE(Shown(notice));
}

TEST_F(HouseAdsTest, TheLevelThatOpensTheModesSaysSoOnceAndTheMessageGoesOnToTheNextLevel) {
  store.SetInt("Rate", 1);
  // Progress stands just below level 45, so winning 45 below is a first win.
  store.SetInt("CurrentLevel", 44);
  Start("none");
  c->specialLevel = false;  // no bonus level in between
  // Plays the end of level 45 without playing the level: the stars are set by hand, the win is
  // stored and displayed, then Next is pressed as a player would.
  auto playAndNext = [&] {
    StartLevel(GameMode::Normal, 45);
    Frames(2);
    gc->star = 3;
    gc->StoreWin();
    gc->DisplayWinGame();
    Frames(2);
    c->winGamePanel->OnNext();
    Frames(2);
  };
  playAndNext();
  MessagePanel* m = c->nextLevelMessage.get();
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->visible());
  EXPECT_EQ(m->title->text, "NEW MODES");
  EXPECT_EQ(gc->currentLevel, 45) << "the next level waits for the message";
  // The back key must not pass the message by, since that would close it without starting the
  // level that waits behind it.
  eng::Input::Get().QueueKey(eng::Key::Escape, true);
  Frames(1);
  eng::Input::Get().QueueKey(eng::Key::Escape, false);
  Frames(2);
  EXPECT_TRUE(m->visible()) << "the back key waits too";
  Tap("Main/Popups/NextLevelMessage/Card/OkButton");
  Frames(30);
  EXPECT_FALSE(m->visible());
  EXPECT_EQ(gc->currentLevel, 46);
  EXPECT_TRUE(c->canBack);

  // The same win again brings no message, and Next leads straight from 45 to 46.
  playAndNext();
  EXPECT_FALSE(m->visible());
  EXPECT_EQ(gc->currentLevel, 46);
}

}  // namespace
