// The in-game screens driven headless through the real game: HUD, level complete, game
// over, pause, the three-star offer, the progress bars and the flying coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "game/assets.hpp"
#include "game/feedback/coin_rewards.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/feedback/reward_fly.hpp"
#include "game/physics/gadgets/coins.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/physics/pin.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/ingame/connection.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/level/map_views.hpp"
#include "game/ui/ingame/progress_bars.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/menus/home_controller.hpp"
#include "scripted_ads.hpp"

using namespace game;

namespace game {
// A round-based map standing in for the challenge and special variants.
class FakeRoundMap : public LevelMap, public IRoundMap {
  SF_COMPONENT(FakeRoundMap)
 public:
  // Tests set both fields directly. The HUD turns start points into round marks, one more than
  // there are points in challenge levels: 2 give 3 marks.
  int startPoints = 0;
  int round = 0;
  int StartPointCount() const override { return startPoints; }
  int Round() const override { return round; }
  // Moving on only counts, so a test can read from round whether a skip advanced the map.
  void NextRound() override { ++round; }
};
// The description is made on the first call and kept. Naming LevelMap's type as the base lets the
// fake stand where a LevelMap is expected.
const eng::ComponentType& FakeRoundMap::Type() {
  static eng::ComponentType& t = eng::Describe<FakeRoundMap>("FakeRoundMap", &LevelMap::Type()).type();
  return t;
}
}  // namespace game

namespace {

// The catalogue is indexed by the number of the mode, so its order has to follow that of GameMode.
LevelDataPtr Level(GameMode m, int n) { return SharedCatalogue()[static_cast<size_t>(m)]->Get(n); }
bool Shown(const eng::Handle<eng::GameObject>& g) { return g && g->activeInHierarchy(); }
std::string TextOf(const eng::Handle<eng::Text>& t) { return t ? t->text : "<none>"; }

// Fixture that builds the whole main scene for each test over a store in memory. The pointers are
// shortcuts to the scene's single instances and are valid only while rt lives.
struct InGame : ::testing::Test {
  // Declared before rt and therefore destroyed after it, so the scene does not outlive the store
  // it reads.
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  std::unique_ptr<eng::Runtime> rt;
  Controller* c = nullptr;
  GameController* gc = nullptr;
  WinGamePanel* win = nullptr;
  GameUI* hud = nullptr;

  // The store is set before the scene is built, because the scene reads its preferences from it.
  // Advertising, analytics and the connection flag are static and may carry values from the test
  // before. The instances exist only after SetUpMainScene.
  void SetUp() override {
    SetPrefs(&store);
    MasterControl::Reset();
    AnalyticsManager::Reset();
    Connection::online = true;
    rt = std::make_unique<eng::Runtime>();
    SetUpMainScene(*rt);
    testing_ads::UseScriptedAds(testing_ads::kAlwaysPays);
    c = Controller::Instance;
    gc = GameController::Instance;
    win = WinGamePanel::Instance;
    hud = GameUI::Instance;
    ASSERT_TRUE(c && gc && win && hud);
  }
  // The scene goes while its store is still set. The shipped check is global, so the one
  // AllShipped installs is removed here for all tests.
  void TearDown() override {
    rt.reset();
    SetPrefs(nullptr);
    SetLevelShippedCheck(nullptr);
  }
  // Every level counts as shipped: for the flow around levels that have no file yet.
  static void AllShipped() {
    SetLevelShippedCheck([](GameMode, int) { return true; });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(eng::Time::kHeadlessFrame);
  }
  // Adding a half rounds to the nearest frame. A product such as 0.3 times 60 may come out just
  // below 18, and plain truncation would lose a frame.
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // What a win stores and the end of its sequence shows, for a level played with `star` stars.
  void Win(GameMode m, int n, int star) {
    // The level is not loaded or played: the controller gets the fields that a finished level
    // would leave. Tests that need a running map call Play instead.
    gc->selectedLevelData = Level(m, n);
    gc->currentLevel = n;
    gc->star = star;
    gc->StoreWin();
    gc->DisplayWinGame();
  }
  void Play(GameMode m, int n) {
    StartLevel(m, n);
    Frames(2);
  }
  // Press and release fall on separate frames, so the key is seen down once and is not held during
  // what follows.
  void Back() {
    eng::Input::Get().QueueKey(eng::Key::Escape, true);
    Frames(1);
    eng::Input::Get().QueueKey(eng::Key::Escape, false);
    Frames(1);
  }
};

// ---------- the HUD ----------

TEST_F(InGame, HudTitlesRoundMarksAndStarSlotsPerMode) {
  // A mark count of -1 stands for a mode without rounds. Three marks sit 171.1 apart; the fourth
  // brings the spacing down to 308.2 / 3, about 102.7, so that the row still fits.
  struct Case {
    GameMode mode;
    int level, startPoints;
    const char* title;
    int marks;
    float spacing;
    bool rounds, stars;
  } cases[] = {
      {GameMode::Normal, 3, 0, "LEVEL 3", -1, 0, false, false},
      {GameMode::Challenge, 4, 2, "CHALLENGE 4", 3, 171.1f, true, false},
      {GameMode::Challenge, 2, 3, "CHALLENGE 2", 4, (376.2f - 68) / 3, true, false},
      {GameMode::Special, 5, 0, "STAR MODE 5", 3, 171.1f, true, true},
      {GameMode::Coin, 2, 0, "FINISH LEVEL", -1, 0, false, false},
  };
  eng::GameObject* mapObj = rt->scene.CreateObject("FakeMap");
  auto* map = mapObj->AddComponent<FakeRoundMap>();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title);
    map->startPoints = k.startPoints;
    // The map has to be in place before SetUp, which takes the number of marks from its start
    // points.
    gc->levelMap = map;
    hud->Show();
    hud->SetUp(Level(k.mode, k.level));
    Frames(30);
    EXPECT_EQ(c->current, screen::game);
    EXPECT_EQ(TextOf(hud->levelText), k.title);
    EXPECT_EQ(Shown(hud->roundObj), k.rounds);
    EXPECT_EQ(Shown(hud->starObj), k.stars);
    // Each mode has its own set of buttons, and exactly one set may be active, whichever mode was
    // shown before.
    int shownSets = 0;
    for (auto& b : hud->buttons) shownSets += b->activeSelf();
    EXPECT_EQ(shownSets, 1);
    // Modes without rounds have no marks or bar to check.
    if (k.marks < 0) continue;
    int shown = 0;
    for (auto& m : hud->levelMarks) shown += m->activeSelf();
    EXPECT_EQ(shown, k.marks);
    EXPECT_EQ(hud->currentTotalRound, k.marks);
    EXPECT_NEAR(hud->levelMarkHolder->spacing.x, k.spacing, 1e-3);
    EXPECT_FLOAT_EQ(hud->progressBar->fillAmount, 0);  // round 0: nothing reached yet
    EXPECT_EQ(hud->levelMarks[0]->GetComponent<eng::Image>()->sprite, hud->unlockSprite);
    EXPECT_EQ(hud->levelMarks[1]->GetComponent<eng::Image>()->sprite, hud->lockSprite);
  }
}

// With three marks there are two gaps, so round 1 stands for half the bar. Ten frames are half of
// the 20 the fill takes, which gives about 0.25 and lies between the limits.
TEST_F(InGame, UpdateRoundFillsTheBarInAThirdOfASecondAndStarsPulse) {
  eng::GameObject* mapObj = rt->scene.CreateObject("FakeMap");
  auto* map = mapObj->AddComponent<FakeRoundMap>();
  map->startPoints = 2;
  gc->levelMap = map;
  hud->Show();
  hud->SetUp(Level(GameMode::Challenge, 1));
  Frames(2);
  hud->UpdateRound(1);
  Frames(10);
  EXPECT_GT(hud->progressBar->fillAmount, 0.2f);
  EXPECT_LT(hud->progressBar->fillAmount, 0.5f);
  EXPECT_EQ(hud->levelMarks[1]->GetComponent<eng::Image>()->sprite, hud->lockSprite);
  // After 22 frames the fill is complete. The mark keeps its lock until the bar reaches it, which
  // is why its sprite is checked on both sides of this wait.
  Frames(12);
  EXPECT_FLOAT_EQ(hud->progressBar->fillAmount, 0.5f);
  EXPECT_EQ(hud->levelMarks[1]->GetComponent<eng::Image>()->sprite, hud->unlockSprite);
  EXPECT_EQ(hud->levelMarks[2]->GetComponent<eng::Image>()->sprite, hud->lockSprite);

  // Hidden, the marks reached turn red and the bar counts rounds of the total.
  hud->Deactive();
  // A hidden HUD has its bar set at once, without an animation. Two rounds of three give 0.667
  // here, whereas the visible bar runs over the gaps and would be full.
  hud->UpdateRound(2);
  EXPECT_NEAR(hud->progressBar->fillAmount, 2.0f / 3, 1e-5);
  EXPECT_EQ(hud->levelMarks[2]->GetComponent<eng::Image>()->color, hud->red);

  hud->Show();
  hud->SetUp(Level(GameMode::Special, 1));
  // Stars are counted from 0: collecting 1 lights the second slot and leaves the first dark.
  hud->CollectStar(1);
  EXPECT_EQ(hud->stars[1]->sprite, hud->starSprite);
  EXPECT_EQ(hud->stars[0]->sprite, hud->noStarSprite);
  auto& tr = hud->stars[1]->gameObject()->transform();
  // The pulse swells past 1.15 within four frames and is back at its normal size after ten, so a
  // star does not stay enlarged.
  Frames(4);
  EXPECT_GT(tr.localScale().x, 1.15f);
  Frames(6);
  EXPECT_NEAR(tr.localScale().x, 1, 1e-4);
}

TEST_F(InGame, HudSkipStoresWhatASkipStoresOnce) {
  // A skip adds 0.1 to the pin progress, and a bar that becomes full starts over: 0.84 becomes
  // 0.94, but 0.9 becomes 0.
  struct Case {
    float pinBefore, pinAfter;
  } cases[] = {{0.9f, 0}, {0.5f, 0.6f}, {0.84f, 0.94f}};
  int level = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pinBefore);
    Play(GameMode::Normal, level);
    store.SetFloat("PinProgress", k.pinBefore);
    const int finished = PrefInfo1::Get().GetLevelFinished(GameMode::Normal);
    const int skips = PrefInfo1::Get().GetTotalSkipLevel();
    hud->SkipLevelIngame();
    // The first call sets isWaiting, and while it is set a further call is ignored. Without that
    // the level would be counted twice.
    hud->SkipLevelIngame();  // a second tap while the advertisement loads
    EXPECT_TRUE(gc->isWaiting);
    // The scripted advertisement answers within these frames, and the rewards are stored when it
    // pays, not when the button is pressed.
    Frames(3);
    EXPECT_NEAR(store.GetFloat("PinProgress", -1), k.pinAfter, 1e-5);
    EXPECT_EQ(PrefInfo1::Get().GetStateLevel(level, GameMode::Normal), 1);
    EXPECT_EQ(PrefInfo1::Get().GetLevelFinished(GameMode::Normal), finished + 1);
    EXPECT_EQ(PrefInfo1::Get().GetTotalSkipLevel(), skips + 1);
    EXPECT_EQ(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal), level);
    const auto& ev = AnalyticsManager::events();
    // The event carries the level in three digits, such as skip_level_002_Normal. The two fixed
    // zeros fit because the levels here have one digit.
    EXPECT_NE(std::find(ev.begin(), ev.end(), "skip_level_00" + std::to_string(level) + "_Normal"), ev.end());
    EXPECT_FALSE(gc->isWaiting);
    EXPECT_EQ(gc->currentLevel, level + 1);  // the next level is in play
    ++level;
  }
  // Six calls made three requests: the second tap in each round asked for nothing.
  EXPECT_EQ(MasterControl::rewardedRequests(), 3);

  // Skipping a skipped level again does not count it as finished again.
  Play(GameMode::Normal, 2);
  const int finished = PrefInfo1::Get().GetLevelFinished(GameMode::Normal);
  c->isTest = true;  // granted at once
  hud->SkipLevelIngame();
  EXPECT_EQ(PrefInfo1::Get().GetLevelFinished(GameMode::Normal), finished);
  EXPECT_EQ(PrefInfo1::Get().GetTotalSkipLevel(), 4);
}

// A failure must clear isWaiting as well, or the button would stay dead, and it must store
// nothing.
TEST_F(InGame, AFailedAdvertisementLeavesTheLevelInPlay) {
  Play(GameMode::Normal, 3);
  testing_ads::UseScriptedAds(testing_ads::kAlwaysFails);
  hud->SkipLevelIngame();
  Frames(3);
  EXPECT_FALSE(gc->isWaiting);
  EXPECT_EQ(gc->currentLevel, 3);
  EXPECT_EQ(PrefInfo1::Get().GetStateLevel(3, GameMode::Normal), 0);
  EXPECT_EQ(PrefInfo1::Get().GetTotalSkipLevel(), 0);
}

TEST_F(InGame, SpecialSkipAdvancesOneRoundAndStoresNothing) {
  eng::GameObject* mapObj = rt->scene.CreateObject("FakeMap");
  auto* map = mapObj->AddComponent<FakeRoundMap>();
  map->round = 1;
  gc->levelMap = map;
  gc->selectedLevelData = Level(GameMode::Special, 5);
  gc->currentLevel = 5;
  hud->Show();
  hud->SetUp(Level(GameMode::Special, 5));
  // SetUp takes over the round the map is in, so a HUD opened in the middle of a level does not
  // begin at 0.
  EXPECT_EQ(hud->currentChallengeRound, 1);
  hud->SkipLevelIngame();
  Frames(2);
  EXPECT_EQ(map->round, 2);
  EXPECT_FALSE(gc->isWaiting);
  EXPECT_EQ(PrefInfo1::Get().GetStateLevel(5, GameMode::Special), 0);
  EXPECT_EQ(PrefInfo1::Get().GetTotalSkipLevel(), 0);
  // The empty list is checked first because back() needs an element. rfind with position 0 matches
  // only at the start of the name.
  EXPECT_TRUE(AnalyticsManager::events().empty() ||
              AnalyticsManager::events().back().rfind("skip_level_", 0) != 0);
}

// ---------- the level-complete panel ----------

TEST_F(InGame, CoinsForFirstAndRepeatedWinsAndTheNextButtonsDelay) {
  // Coins are paid for stars beyond the stored ones, 5 each: from 1 to 3 stars gives 10, and 1
  // star after 2 gives none. The Next button waits 1.4 s when coins are paid and 0.7 s when not.
  struct Case {
    int storedStars, star, coins;
    float delay;
  } cases[] = {{0, 3, 15, 1.4f}, {3, 3, 0, 0.7f}, {1, 3, 10, 1.4f}, {2, 1, 0, 0.7f}};
  int level = 3;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.storedStars * 10 + k.star);
    if (k.storedStars) PrefInfo1::Get().SetStarOfLevel(level, k.storedStars, GameMode::Normal);
    const int before = PrefInfo::GetCoin();
    Win(GameMode::Normal, level, k.star);
    EXPECT_EQ(c->current, screen::win);
    EXPECT_TRUE(win->visible());
    EXPECT_FALSE(hud->visible());
    EXPECT_EQ(win->earnedCoin, k.coins);
    EXPECT_EQ(PrefInfo::GetCoin(), before + k.coins);
    // A poorer result does not lower the stored stars: 1 after 2 leaves 2.
    EXPECT_EQ(PrefInfo1::Get().GetStar(level, GameMode::Normal), std::max(k.star, k.storedStars));
    EXPECT_EQ(Shown(win->coinUI), k.coins > 0);
    EXPECT_EQ(TextOf(win->levelText), "LEVEL " + std::to_string(level));
    EXPECT_TRUE(Shown(win->x2CoinButton));
    // The two checks stand 0.1 s before and after the delay, so the button may be neither early
    // nor late.
    Seconds(k.delay - 0.1f);
    EXPECT_FALSE(Shown(win->nextLevelButton));
    Seconds(0.2f);
    EXPECT_TRUE(Shown(win->nextLevelButton));
    EXPECT_FALSE(Shown(win->specialLevelButton));
    // The counter in the top bar follows the flying coins and agrees with the store only once they
    // have landed.
    Seconds(1.5f);
    EXPECT_EQ(c->coinText->text, std::to_string(PrefInfo::GetCoin()));
    win->Deactive();
    // Each case takes a new level, so the stars stored by one do not reduce the coins of the next.
    ++level;
  }
}

TEST_F(InGame, StarsAppearOneAfterAnotherAndTheCoinsFlyOnce) {
  Win(GameMode::Normal, 4, 2);
  // Counts the gold pictures that are switched on; the panel turns them on one at a time, the
  // first at once.
  auto golds = [&] {
    int n = 0;
    for (auto& s : win->starImgs) n += s->Find("Gold")->activeSelf();
    return n;
  };
  EXPECT_EQ(golds(), 1);
  Seconds(0.8f);
  EXPECT_EQ(golds(), 2);
  Seconds(1.5f);
  EXPECT_EQ(golds(), 2);  // the third was not earned
  auto* fly = RewardFly::Instance;
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->flying(), 0);
  int visibleCoins = 0;
  // Landed pictures go back to the pool switched off. One left on would stay visible on the
  // counter.
  for (auto& p : fly->listTransform) visibleCoins += p->activeSelf();
  EXPECT_EQ(visibleCoins, 0);
  EXPECT_EQ(c->coinText->text, "10");
}

// The bonus comes at each 15th level. The percentage is cut, not rounded: 16 is one level into the
// next stretch, 1/15 or 6.67%, and reads 6%. A multiple of 15 counts as full, not as 0.
TEST_F(InGame, SpecialProgressLineAndTheBonusButton) {
  struct Case {
    int level;
    const char* text;
    float fill;
  } cases[] = {{14, "SPECIAL LEVEL: 93%", 14.0f / 15}, {15, "PLAY NOW", 1}, {3, "SPECIAL LEVEL: 20%", 0.2f},
               {16, "SPECIAL LEVEL: 6%", 1.0f / 15}, {30, "PLAY NOW", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    // Starts outside the valid range, so a fill that is not written shows up.
    float fill = -1;
    EXPECT_EQ(WinGamePanel::SpecialProgressText(k.level, &fill), k.text);
    EXPECT_NEAR(fill, k.fill, 1e-5);
  }
  AllShipped();
  Win(GameMode::Normal, 14, 3);
  EXPECT_EQ(TextOf(win->specialProgress), "SPECIAL LEVEL: 93%");
  EXPECT_EQ(win->earnedCoin, 15);
  Seconds(1.5f);
  EXPECT_TRUE(Shown(win->nextLevelButton));
  win->Deactive();
  Win(GameMode::Normal, 15, 3);
  EXPECT_EQ(TextOf(win->specialProgress), "PLAY NOW");
  Seconds(1.5f);
  EXPECT_TRUE(Shown(win->specialLevelButton));
  EXPECT_FALSE(Shown(win->nextLevelButton));
  win->Deactive();
  // With bonus levels switched off, even a 15th level shows no progress line and offers the
  // ordinary Next button.
  c->specialLevel = false;
  Win(GameMode::Normal, 15, 3);
  EXPECT_FALSE(Shown(win->specialProgresObj));
  Seconds(1);
  EXPECT_TRUE(Shown(win->nextLevelButton));
}

TEST_F(InGame, MultiplierCaptionAfterThreePlainNextPressesAndItsPayment) {
  // Wins a level with three stars and gives the caption on the multiplier button. Two frames let
  // the panel set itself up first.
  auto winAndCaption = [&](int level) {
    Win(GameMode::Normal, level, 3);
    Frames(2);
    return TextOf(win->XCoinText);
  };
  auto next = [&] {
    win->OnNextLevelButton();
    Frames(2);
  };
  std::vector<std::string> captions;
  for (int level = 1; level <= 3; ++level) {
    captions.push_back(winAndCaption(level));
    next();
  }
  EXPECT_EQ(store.GetInt("SkipTime", 0), 3);
  captions.push_back(winAndCaption(4));
  // The win itself is already paid, so X3 is stored as two extra shares.
  EXPECT_EQ(win->extraCoin, 2);
  // Showing the offer sets the count to -1 and moves the tier on to 4, the multiplier to be
  // offered next.
  EXPECT_EQ(store.GetInt("SkipTime", 0), -1);
  EXPECT_EQ(store.GetInt("MultiplyTier", 0), 4);
  // Not taken: after three more plain presses the offer has climbed.
  next();
  for (int level = 5; level <= 7; ++level) {
    captions.push_back(winAndCaption(level));
    next();
  }
  captions.push_back(winAndCaption(8));
  EXPECT_EQ(captions, (std::vector<std::string>{"X2 COIN", "X2 COIN", "X2 COIN", "X3 COIN", "X2 COIN", "X2 COIN",
                                                "X2 COIN", "X4 COIN"}));
  EXPECT_EQ(win->extraCoin, 3);

  const int before = PrefInfo::GetCoin();
  win->OnClickX2CoinButton();
  Frames(3);
  // X4 adds three shares of 15 to the 15 the win has paid. Taking the offer puts the count back to
  // 0 and the tier back to 3, and the button goes dead so it cannot pay twice.
  EXPECT_EQ(PrefInfo::GetCoin(), before + 3 * 15);
  EXPECT_EQ(store.GetInt("SkipTime", -5), 0);
  EXPECT_EQ(store.GetInt("MultiplyTier", 0), 3);
  EXPECT_FALSE(win->x2CoinButton->GetComponent<eng::Button>()->interactable);
  EXPECT_EQ(AnalyticsManager::events().back(), "endgame_reward_x2_done");
  Seconds(1.5f);
  EXPECT_EQ(c->coinText->text, std::to_string(PrefInfo::GetCoin()));

  // A repeated win earns nothing: the button still offers its old caption and pays 0.
  win->Deactive();
  store.SetFloat("PinProgress", 0);  // keep the free pin out of it
  Win(GameMode::Normal, 8, 3);
  EXPECT_EQ(win->earnedCoin, 0);
  EXPECT_TRUE(Shown(win->x2CoinButton));
  const int coins = PrefInfo::GetCoin();
  win->OnClickX2CoinButton();
  Frames(3);
  EXPECT_EQ(PrefInfo::GetCoin(), coins);

  // No connection: the notice, no coins.
  win->Deactive();
  // The win of level 11 pays its own 15 coins. Only the extra share depends on the connection, so
  // the balance must rise by exactly 15.
  Win(GameMode::Normal, 11, 3);
  Connection::online = false;
  win->OnClickX2CoinButton();
  Frames(3);
  EXPECT_EQ(PrefInfo::GetCoin(), coins + 15);
  EXPECT_TRUE(c->notiNoAdsAvail->visible());
  // The waiting cover must not stay behind when the offer is refused, or it would lie over the
  // notice.
  EXPECT_FALSE(c->pleaseWaitPanel->activeSelf());
}

TEST_F(InGame, TheTenthWinFillsTheFreePinBarAndTheFirstClaimIsFree) {
  // One more win adds 0.1 and fills the bar, which brings up the free pin in place of the coin
  // multiplier.
  store.SetFloat("PinProgress", 0.9f);
  Win(GameMode::Normal, 10, 3);
  EXPECT_TRUE(Shown(win->freePinBtn));
  EXPECT_FALSE(Shown(win->x2CoinButton));
  EXPECT_EQ(win->currentFreePin, 11);  // the stored counter starts at 1
  // The counter has moved on to 2, so the next free pin will be a different one.
  EXPECT_EQ(PrefInfo::GetCurrentFreePin(), 2);
  EXPECT_EQ(TextOf(win->claimText), "GET IT\n<size=25> (Try it NOW for FREE)</size>");
  Seconds(1.0f);
  EXPECT_FALSE(Shown(win->noThankButton));
  // The refusal appears between 1.0 and 2.5 s. The Next button stays away even two seconds later:
  // as long as the pin is offered, the player must take it or refuse it.
  Seconds(1.5f);
  EXPECT_TRUE(Shown(win->noThankButton));
  EXPECT_FALSE(Shown(win->nextLevelButton));
  EXPECT_EQ(TextOf(win->fillText), "100%");
  // The store is emptied as soon as the bar is full, although the panel still shows 100%.
  EXPECT_FLOAT_EQ(store.GetFloat("PinProgress", -1), 0);
  Seconds(2);
  EXPECT_FALSE(Shown(win->nextLevelButton));

  // The first claim is free, so no advertisement is requested. The pin becomes owned and current
  // at once, and the panel goes on to level 11.
  win->GetFreePin();
  EXPECT_EQ(store.GetInt("FirstPin", 0), 1);
  EXPECT_EQ(PrefInfo::GetTrialPin(), 11);
  // The trial, begun at level 10, is stored by its end: level 20.
  EXPECT_EQ(PrefInfo::GetTrialTime(), 20);
  EXPECT_EQ(PrefInfo1::Get().GetCurrentPin(), 11);
  EXPECT_EQ(PrefInfo1::Get().GetPin(11), 1);
  // The pin in use before is remembered, so that it can be put back when the trial ends.
  EXPECT_EQ(PrefInfo::GetLastUsePin(), 0);
  EXPECT_FALSE(win->visible());
  EXPECT_EQ(gc->currentLevel, 11);
  EXPECT_EQ(MasterControl::rewardedRequests(), 0);
}

// The stored trial time is the level at which the pin goes. With 30 stored, a win at 29 keeps it,
// 30 takes it back, and so does 45, for a player who is already past the end.
TEST_F(InGame, TheTrialPinIsTakenBackFromTheTenthLevelOn) {
  struct Case {
    int level;
    bool takenBack;
  } cases[] = {{29, false}, {30, true}, {45, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    // The state of a running trial: pin 12 owned and in use, pin 3 waiting as the one to return
    // to.
    PrefInfo1::Get().SetPin(12, true);
    PrefInfo1::Get().SetCurrentPin(12);
    PrefInfo::SetLastUsePin(3);
    PrefInfo::SetTrialPin(12);
    PrefInfo::SetTrialTime(30);
    Win(GameMode::Normal, k.level, 3);
    EXPECT_EQ(PrefInfo::GetTrialPin(), k.takenBack ? 0 : 12);
    EXPECT_EQ(PrefInfo1::Get().GetCurrentPin(), k.takenBack ? 3 : 12);
    // Taking back removes the ownership too, not just the choice, so the pin cannot simply be
    // picked again.
    EXPECT_EQ(PrefInfo1::Get().GetPin(12) != 0, !k.takenBack);
    win->Deactive();
  }
}

TEST_F(InGame, RankSuffixesAndTheRankAnswer) {
  struct Case {
    int rank;
    const char* suffix;
  } cases[] = {{1, "ST"}, {2, "ND"}, {3, "RD"}, {4, "TH"}, {12, "TH"}, {0, "TH"}};
  for (const Case& k : cases) EXPECT_STREQ(WinGamePanel::OrdinalSuffix(k.rank), k.suffix) << k.rank;
  // The argument is the number of digits: up to four keep the full size of 300, longer ranks
  // shrink to fit.
  EXPECT_EQ(WinGamePanel::RankFontSize(4), 300);
  EXPECT_EQ(WinGamePanel::RankFontSize(5), 250);
  EXPECT_EQ(WinGamePanel::RankFontSize(7), 200);

  Win(GameMode::Special, 5, 3);
  EXPECT_EQ(TextOf(win->levelText), "STAR MODE 5");
  Frames(30);  // no answer from the save server: the stored "0/0"
  EXPECT_EQ(TextOf(win->rankText), "0");
  // The answer has the form rank/players, and the number before the slash is shown. The whole text
  // is stored for the level, to be shown when no new answer comes.
  win->UpdateRankText("2/50");
  Frames(40);
  EXPECT_EQ(TextOf(win->rankText), "2");
  EXPECT_EQ(TextOf(win->thText), "ND");
  EXPECT_EQ(store.GetString(WinGamePanel::UserPassKey(5, GameMode::Special), ""), "2/50");
  // The key is built from the level and the number of the mode, 2 for special levels, and must
  // stay the same as the one the level list reads.
  EXPECT_EQ(WinGamePanel::UserPassKey(5, GameMode::Special), "UserPass5_2") << "the level list's key";
  // A larger rank counts up: after 3 frames it is still on its way, after 83 it must have arrived.
  win->UpdateRankText("1234/5000");
  Frames(3);
  EXPECT_NE(TextOf(win->rankText), "1234");  // counting up
  Frames(80);
  EXPECT_EQ(TextOf(win->rankText), "1234");
  EXPECT_EQ(win->rankText->fontSize, 300);
  // An empty answer is ignored and the rank already shown stays.
  win->UpdateRankText("");
  Frames(40);
  EXPECT_EQ(win->rankTarget, 1234);
}

TEST_F(InGame, NextInTheOnlineModesChecksTheConnectionOncePerMinute) {
  AllShipped();
  Win(GameMode::Challenge, 3, 3);
  EXPECT_EQ(TextOf(win->levelText), "CHALLENGE");
  // Offline, Next must not leave the panel: the shared message box opens with OOPS and the level
  // stays as it was.
  Connection::online = false;
  win->OnNextLevelButton();
  Frames(2);
  EXPECT_TRUE(win->visible());
  EXPECT_TRUE(c->restoreSuccess->visible());
  EXPECT_EQ(TextOf(c->restoreSuccess->title), "OOPS");
  Connection::online = true;
  // The notice is closed first. With the connection back, the same press then leads from level 3
  // to 4.
  c->restoreSuccess->ClosePanel();
  win->OnNextLevelButton();
  Frames(2);
  EXPECT_FALSE(win->visible());
  EXPECT_EQ(gc->currentLevel, 4);
}

// ---------- game over, pause, three stars ----------

TEST_F(InGame, GameOverPanelSkipOnlyForNormalAndChallengeLevels) {
  struct Case {
    GameMode mode;
    bool skip;
  } cases[] = {{GameMode::Normal, true}, {GameMode::Challenge, true}, {GameMode::Special, false}, {GameMode::Coin, false}};
  auto* over = GameOverPanel::Instance;
  for (const Case& k : cases) {
    gc->selectedLevelData = Level(k.mode, 4);
    gc->currentLevel = 4;
    hud->Show();
    // SetUp decides by mode whether a skip is offered, hides the HUD and makes the panel the
    // current screen. One panel serves all modes, so the button has to be switched off again after
    // a mode that had it.
    over->SetUp();
    EXPECT_EQ(Shown(over->skipButton), k.skip) << ModeName(k.mode);
    EXPECT_EQ(c->current, screen::gameover);
    EXPECT_EQ(TextOf(over->levelText), "Level 4");
    EXPECT_FALSE(hud->visible());
    over->Deactive();
  }
}

TEST_F(InGame, ALossShowsTheGameOverPanelAndItsSkip) {
  // A recorded input loses the level for real, so the panel is reached through the game's own end
  // of level and not by a direct call.
  eng::InputScript lose;
  ASSERT_EQ(lose.LoadFile(AssetPath("levels/normal/002.lose.txt")), "");
  lose.Attach(eng::Input::Get());
  StartLevel(GameMode::Normal, 2);
  auto* over = GameOverPanel::Instance;
  // Waits for the panel for at most 15 seconds, so a level that no longer ends fails the test
  // instead of hanging it.
  for (int i = 0; i < 900 && !over->visible(); ++i) Frames(1);
  ASSERT_TRUE(over->visible());
  EXPECT_EQ(gc->outcome, "lost");
  // A marked value: unlike a skip from the HUD, this one must leave the pin progress and the count
  // of finished levels as they are.
  store.SetFloat("PinProgress", 0.3f);
  const int finished = PrefInfo1::Get().GetLevelFinished(GameMode::Normal);

  // A failed advertisement leaves the panel open and the level unskipped, so the button can be
  // tried again, as it is just below.
  testing_ads::UseScriptedAds(testing_ads::kAlwaysFails);
  over->OnClickSkipButton();
  Frames(2);
  EXPECT_TRUE(over->visible());
  EXPECT_EQ(PrefInfo1::Get().GetStateLevel(2, GameMode::Normal), 0);

  testing_ads::UseScriptedAds(testing_ads::kAlwaysPays);
  over->OnClickSkipButton();
  Frames(2);
  EXPECT_FALSE(over->visible());
  EXPECT_EQ(PrefInfo1::Get().GetStateLevel(2, GameMode::Normal), 1);
  EXPECT_EQ(PrefInfo1::Get().GetTotalSkipLevel(), 1);
  EXPECT_FLOAT_EQ(store.GetFloat("PinProgress", 0), 0.3f);
  EXPECT_EQ(PrefInfo1::Get().GetLevelFinished(GameMode::Normal), finished);
  EXPECT_EQ(gc->currentLevel, 3);
}

TEST_F(InGame, PauseStopsTheGameIgnoresTheBackKeyAndResumes) {
  Play(GameMode::Normal, 2);
  Seconds(0.3f);  // past the level's own start-up freeze
  auto* pause = PausePanel::Instance;
  c->OnClickPauseButton();
  Frames(2);
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_TRUE(pause->visible());
  EXPECT_FALSE(hud->visible());
  EXPECT_EQ(c->current, screen::pause);
  EXPECT_EQ(TextOf(pause->levelText), "LEVEL 2");
  EXPECT_TRUE(Shown(pause->sfxOn));
  // The sound buttons are chosen from the current volume when DisplayButtonPause runs, so the
  // change shows only after the call.
  eng::Audio::Get().SetEffectsVolume(0.8f);
  pause->DisplayButtonPause();
  EXPECT_TRUE(Shown(pause->sfxOff));
  EXPECT_FALSE(Shown(pause->sfxOn));
  // Scaled time stands still while the scale is 0, so after the 22 frames below the two readings
  // must be equal to the last digit.
  const double t = eng::Time::time();
  Back();
  Frames(20);
  EXPECT_TRUE(pause->visible());
  EXPECT_EQ(eng::Time::time(), t);

  pause->OnClickSfxOff();
  EXPECT_EQ(PrefInfo1::Get().GetSfx(), 1);
  EXPECT_TRUE(Shown(pause->sfxOn));

  // Full volume is set first, so that the 0.5 checked below must come from the return to the game.
  eng::Audio::Get().SetMusicVolume(1);
  pause->OnClickContinueButton();
  EXPECT_TRUE(pause->visible());  // the closing animation plays first, in real time
  // The panel closes in real time; with scaled time, which is stopped, the animation would not end
  // and the game would stay paused.
  Frames(30);
  EXPECT_FALSE(pause->visible());
  EXPECT_EQ(eng::Time::timeScale(), 1);
  EXPECT_TRUE(hud->visible());
  EXPECT_TRUE(c->canBack);
  EXPECT_FALSE(c->isPausing);
  EXPECT_EQ(c->current, screen::game);
  EXPECT_FLOAT_EQ(eng::Audio::Get().MusicVolume(), 0.5f);
  Frames(5);
  EXPECT_GT(eng::Time::time(), t);

  c->OnClickPauseButton();
  // Leaving for home must restore the time scale as well, or the menus would start in a stopped
  // game.
  pause->MoveToHome();
  Frames(2);
  EXPECT_FALSE(pause->visible());
  EXPECT_EQ(eng::Time::timeScale(), 1);
  EXPECT_EQ(c->current, screen::home);
}

TEST_F(InGame, TheThreeStarOfferClosesItselfAfter250PhysicsSteps) {
  // The test follows both ways out of the offer: its countdown running down, and a watched
  // advertisement. Either one must open the level-complete panel.
  auto* offer = c->get3StarPanel.get();
  gc->selectedLevelData = Level(GameMode::Normal, 5);
  gc->currentLevel = 5;
  gc->star = 1;
  // The one-star win is stored before the offer opens, so letting it run out still leaves that
  // star.
  gc->StoreWin();
  offer->time = 5;
  offer->star = 1;
  offer->Active();
  EXPECT_EQ(TextOf(offer->subText), "You only get 1 stars\nWatch a video to get 3 stars now!");
  EXPECT_FALSE(c->canBack);
  int frames = 0;
  // The limit of 1000 frames ends the loop even if the countdown stops.
  while (offer->isCountDown && frames < 1000) {
    Frames(1);
    ++frames;
  }
  // The countdown runs in physics steps of 0.02 s, so 5 seconds take 250 of them. It is measured
  // from the remaining time because a frame and a physics step differ in length.
  EXPECT_NEAR((offer->time - offer->timing) / 0.02f, 250, 1e-3);
  EXPECT_FALSE(offer->success);
  EXPECT_TRUE(win->visible());
  EXPECT_EQ(PrefInfo1::Get().GetStar(5, GameMode::Normal), 1);
  // The level-complete panel opens at once, but the offer closes with an animation, and the back
  // key works again after that.
  Frames(30);
  EXPECT_FALSE(offer->visible());
  EXPECT_TRUE(c->canBack);

  // The reward: three stars stored, one opening of the panel.
  win->Deactive();
  gc->currentLevel = 6;
  gc->selectedLevelData = Level(GameMode::Normal, 6);
  gc->star = 1;
  gc->StoreWin();
  offer->Active();
  Frames(10);
  offer->OnClickWatch();
  Frames(2);
  EXPECT_TRUE(offer->success);
  EXPECT_EQ(PrefInfo1::Get().GetStar(6, GameMode::Normal), 3);
  EXPECT_TRUE(win->visible());
  // The reward counts as a three-star win of a fresh level: three times 5 coins, not the 5 of the
  // single star.
  EXPECT_EQ(win->earnedCoin, 15);
}

// ---------- progress bars ----------

TEST_F(InGame, ProgressBarsJumpTheFirstTimeAndAnimateLater) {
  // On later showings the two values move in opposite directions: 2 of 10 starts from a full bar
  // and falls, while 5 of 10 is below its value after a quarter second and climbs back to it.
  struct Case {
    int finished;
    const char* startCaption;
    bool fallsFromFull;
  } cases[] = {{2, "10/10", true}, {5, "5/10", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.finished);
    store.SetInt("LevelFinishedChallenge", k.finished);
    eng::GameObject* go = ui::Widget(rt->scene.CreateObject("Holder"), "Bar", {0, 0}, {400, 60});
    // The bar works when it is switched on, so it stays off until its image, text and mode are
    // set.
    go->SetActive(false);
    auto* bar = go->AddComponent<LevelProgress>();
    bar->progressBar = go->AddComponent<eng::Image>();
    bar->progressText = ui::Label(go, "Text", "", {0, 0}, {400, 60}, 40);
    bar->ChangeMode(GameMode::Challenge);
    go->SetActive(true);
    EXPECT_EQ(TextOf(bar->progressText), std::to_string(k.finished) + "/10");  // the first showing jumps
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(TextOf(bar->progressText), k.startCaption);
    Seconds(0.25f);
    // stoi stops at the slash, so "7/10" gives 7.
    const int shown = std::stoi(TextOf(bar->progressText));
    if (k.fallsFromFull) EXPECT_GT(shown, k.finished);
    else EXPECT_LT(shown, k.finished);
    for (int i = 0; i < 600 && bar->filling(); ++i) Frames(1);
    EXPECT_FALSE(bar->filling());
    EXPECT_EQ(TextOf(bar->progressText), std::to_string(k.finished) + "/10");
    EXPECT_NEAR(bar->progressBar->fillAmount, k.finished / 10.0f, 1e-5);
  }
  // 40 finished levels are held at the ten the bar can show.
  store.SetInt("LevelFinishedChallenge", 40);
  eng::GameObject* go = rt->scene.CreateObject("Capped");
  auto* bar = go->AddComponent<LevelProgress>();
  bar->ChangeMode(GameMode::Challenge);
  EXPECT_EQ(bar->Value(), 10);
}

TEST_F(InGame, ThePinBarCountsTheFirstFinishedLevelsOnce) {
  store.SetInt("LevelFinished", 3);
  eng::GameObject* holder = LevelGenerator::Instance->Holder(GameMode::Normal);
  int expected = 0;
  // The expected number is the sum of the pins needed in the first three maps. Init is called
  // first, because it is what makes requirePin available.
  for (int i = 0; i < 3; ++i) {
    auto* map = holder->GetChild(i)->GetComponent<LevelMap>();
    map->Init();
    expected += map->requirePin;
  }
  // A sum above 3 keeps the check meaningful: a bar that counted levels instead of pins would
  // store 3.
  ASSERT_GT(expected, 3);
  // Makes a bar that is off until its holder is set, since switching it on starts the count.
  auto make = [&] {
    eng::GameObject* go = rt->scene.CreateObject("PinBar");
    go->SetActive(false);
    auto* bar = go->AddComponent<PinProgress>();
    bar->holder = holder;
    go->SetActive(true);
    return bar;
  };
  auto* bar = make();
  EXPECT_EQ(store.GetInt("KnockedPin", -1), expected);
  EXPECT_EQ(store.GetInt("FirstTimeCheckKnockPin", 0), 1);
  EXPECT_GE(bar->totalPin, expected);
  // The flag now says the count was made. A second bar must keep the marked 7, or pins knocked
  // since then would be overwritten by the first estimate.
  store.SetInt("KnockedPin", 7);
  make();
  EXPECT_EQ(store.GetInt("KnockedPin", -1), 7);
}

// ---------- flying coins ----------

TEST_F(InGame, FlyingCoinsGrowThePoolDropABusyRequestAndLandHidden) {
  auto* fly = RewardFly::Instance;
  ASSERT_NE(fly, nullptr);
  eng::GameObject* from = ui::Widget(rt->scene.CreateObject("From"), "A", {0, -500}, {10, 10});
  eng::GameObject* to = ui::Widget(rt->scene.CreateObject("To"), "B", {300, 800}, {10, 10});
  const int pool = fly->poolSize();
  int landed = 0;
  // Asks for ten more than the pool holds, so it has to grow by exactly that many. The callback
  // runs once for each coin that lands.
  EXPECT_TRUE(fly->SetUp(pool + 10, from, to, true, 0, [&] { ++landed; }));
  // Refused while the first request is still sending its coins out; nothing is queued for later.
  EXPECT_FALSE(fly->SetUp(5, from, to, true, 0));
  Seconds(0.4f);
  // isActive covers the launch and not the flight, so a new request is accepted while earlier
  // coins may still be under way.
  EXPECT_FALSE(fly->isActive);
  EXPECT_EQ(fly->poolSize(), pool + 10);
  EXPECT_TRUE(fly->SetUp(3, from, to, false, 0));
  Seconds(3);
  // The second flight had no callback, so its three coins do not appear in this count.
  EXPECT_EQ(landed, pool + 10);
  EXPECT_EQ(fly->flying(), 0);
  for (auto& c : fly->listTransform) EXPECT_FALSE(c->activeSelf());
  // The point on a quadratic curve at t: halfway, the ends weigh a quarter each and the middle
  // point a half, so x is 0.5 * 2 + 0.25 * 4 = 2 and y is 0.5 * 4 = 2.
  const eng::Vec2 mid = RewardFly::CalculatePoint(0.5f, {0, 0}, {2, 4}, {4, 0});
  EXPECT_FLOAT_EQ(mid.x, 2);
  EXPECT_FLOAT_EQ(mid.y, 2);
}

TEST_F(InGame, EachCoinLandingOnTheCounterCountsOnceAndIsPutAway) {
  // The top counter's receiver counts the paid coins into the controller's total as they land.
  Win(GameMode::Normal, 4, 2);
  // Read right after the win, before the first coin has landed; two stars are worth 10.
  const int before = gc->totalCoin;
  Seconds(3);
  EXPECT_EQ(gc->totalCoin - before, 10);
  EXPECT_EQ(gc->totalCoin, PrefInfo::GetCoin());
  EXPECT_EQ(c->coinText->text, std::to_string(gc->totalCoin));
  // A single picture: one more, and it is hidden on the spot, ready for the next flight.
  auto* receiver = c->coinText->gameObject()->GetComponentInParent<Coin>();
  ASSERT_NE(receiver, nullptr);
  auto* fly = RewardFly::Instance;
  eng::GameObject* from = ui::Widget(rt->scene.CreateObject("From"), "A", {0, -500}, {10, 10});
  int landed = 0;
  // The check inside the callback runs at the moment of landing, so the receiver has to put the
  // picture away before the callback is told.
  ASSERT_TRUE(fly->SetUp(1, from, receiver->gameObject(), true, 0, [&] {
    ++landed;
    int shown = 0;
    for (auto& p : fly->listTransform) shown += p->activeSelf();
    EXPECT_EQ(shown, 0);
  }));
  Seconds(2);
  EXPECT_EQ(landed, 1);
  // The total follows landings, not payments: this extra picture raises it although no coin was
  // added to the store.
  EXPECT_EQ(gc->totalCoin - before, 11);
  EXPECT_EQ(fly->flying(), 0);
}

// ---------- one level, as a player plays it ----------

TEST_F(InGame, ALevelFromItsHudToTheLevelCompletePanel) {
  // A recorded winning run replaces the direct calls of the other tests, so HUD, map, win and
  // panel are joined as in real play.
  eng::InputScript script;
  ASSERT_EQ(script.LoadFile(AssetPath("levels/normal/002.win.txt")), "");
  script.Attach(eng::Input::Get());
  StartLevel(GameMode::Normal, 2);
  Frames(2);
  EXPECT_TRUE(hud->visible());
  EXPECT_EQ(TextOf(hud->levelText), "LEVEL 2");
  for (int i = 0; i < 900 && !win->visible(); ++i) Frames(1);
  ASSERT_TRUE(win->visible());
  EXPECT_FALSE(hud->visible());
  EXPECT_TRUE(c->topUI->activeSelf());
  bool flew = false;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    // Sampled on each frame, because the flight begins and ends somewhere within these two seconds
    // and would be missed by a single look at the end.
    flew |= RewardFly::Instance->flying() > 0;
  }
  EXPECT_TRUE(flew);
  // The store started empty, so the balance is exactly 5 coins for each star of this win.
  EXPECT_EQ(PrefInfo::GetCoin(), 5 * gc->star);
  EXPECT_TRUE(Shown(win->nextLevelButton));
  win->OnNextLevelButton();
  Frames(2);
  EXPECT_FALSE(win->visible());
  EXPECT_TRUE(hud->visible());
  EXPECT_EQ(TextOf(hud->levelText), "LEVEL 3");
  // The plain press on Next was counted towards the multiplier offer.
  EXPECT_EQ(store.GetInt("SkipTime", 0), 1);
}


// ---------- messages ----------

TEST_F(InGame, MessageLayoutsShowTheirButtonsAndKeepTheStoredAnswer) {
  auto* m = c->restoreSuccess.get();
  int answers = 0;
  auto shown = [](const eng::Handle<eng::GameObject>& g) { return g && g->activeSelf(); };
  // One box serves all layouts, so each case also checks that buttons left over from the layout
  // before are switched off.
  struct Case {
    const char* what;
    std::function<void()> open;
    bool ok1, ok2, shop, play, skin;
  };
  // The order matters: the plain box comes first and stores its answer, and the other layouts
  // leave it in place.
  const std::vector<Case> cases{
      {"plain", [&] { m->SetUp("T", "M", [&answers] { ++answers; }); }, true, false, false, false, false},
      {"shop", [&] { m->SetUpShop("T", "M"); }, false, true, true, false, false},
      {"skin", [&] { m->SetUpSkin("T", "M", 3); }, true, false, false, false, true},
      {"shop and skin", [&] { m->SetUpShopSkin("T", "M", 4); }, false, true, true, false, true},
      {"challenge", [&] { m->SetUpChallenge("T", "M"); }, false, true, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.open();
    Frames(2);
    EXPECT_TRUE(m->visible());
    EXPECT_EQ(shown(m->okBtn1), k.ok1);
    EXPECT_EQ(shown(m->okBtn2), k.ok2);
    EXPECT_EQ(shown(m->shopBtn), k.shop);
    EXPECT_EQ(shown(m->playBtn), k.play);
    EXPECT_EQ(shown(m->previewSkin), k.skin);
    // Layouts with a skin preview write their text into a second label.
    EXPECT_EQ(TextOf(k.skin ? m->message2 : m->message), "M");
    EXPECT_FALSE(c->canBack);
    m->OnClickOk();
    Frames(30);
    EXPECT_FALSE(m->visible());
  }
  // Every OK ran the answer stored by the plain box; the close button runs none.
  EXPECT_EQ(answers, 5);
  m->SetUpShop("T", "M");
  Frames(2);
  m->OnClickClose();
  Frames(30);
  EXPECT_EQ(answers, 5);
  EXPECT_TRUE(c->canBack);

  store.SetInt("CurrentLevel", 5);
  // The button names the level after the stored one, so 5 gives LEVEL 6.
  m->SetUpChallenge("T", "M");
  EXPECT_EQ(TextOf(m->playText), "PLAY\n<size=30>(LEVEL 6)</size>");
  // At 402 no level is offered any more: the play button goes and the plain OK takes its place.
  store.SetInt("CurrentLevel", 402);
  m->SetUpChallenge("T", "M");
  EXPECT_TRUE(shown(m->okBtn1));
  EXPECT_FALSE(shown(m->playBtn));
}

// ---------- advertising offers ----------

TEST_F(InGame, TheGateClosesAtItsMilestoneCountsDownAndAWatchedAdPlaysOn) {
  // The win of level 21 is the 100th finished level, which closes the gate. The next milestone,
  // 150, is stored as it opens, so the same hundred does not stop the player again.
  store.SetInt("LevelFinished", 99);
  Play(GameMode::Normal, 21);
  Win(GameMode::Normal, 21, 3);
  Frames(2);
  win->OnNextLevelButton();
  Frames(2);
  auto* gate = c->watchAdPanel.get();
  ASSERT_TRUE(gate && gate->visible());
  EXPECT_EQ(c->current, screen::adpanel);
  EXPECT_EQ(store.GetInt("NextLevelCheckAd", -1), 150);
  EXPECT_EQ(gc->currentLevel, 21);  // the gate holds the next level back
  const std::string wait = TextOf(gate->timeText);
  // The wait comes from the real clock, which may move by a second between opening and reading, so
  // both texts are accepted. The parts are written without leading zeros.
  EXPECT_TRUE(wait == "Or wait for\n12:0:0" || wait == "Or wait for\n11:59:59") << wait;
  EXPECT_EQ(TextOf(gate->messageText), "You've played 100 levels");
  gate->WatchAd();
  Frames(4);
  EXPECT_FALSE(gate->visible());
  EXPECT_EQ(gc->currentLevel, 22);
  // Watching replaces the end of the wait with a date long past, so no wait is left running.
  EXPECT_EQ(store.GetString("NextUnlockTime", ""), "1999-01-01 00:00:00");
  EXPECT_EQ(store.GetInt("NextLevelCheckAd", -1), 150);
}

TEST_F(InGame, TheGateAsksAtTheSkipAndAtHomeAndAWaitOverWhileAwayPlaysAtOnce) {
  // The skip that makes the 100th finished level meets the gate; a failed advertisement keeps it.
  store.SetInt("LevelFinished", 99);
  Play(GameMode::Normal, 21);
  // A skip counts as a finished level too, so it must meet the gate just as a win does, before the
  // next level starts.
  hud->SkipLevelIngame();
  Frames(3);
  auto* gate = c->watchAdPanel.get();
  ASSERT_TRUE(gate->visible());
  EXPECT_EQ(gc->currentLevel, 21);
  testing_ads::UseScriptedAds(testing_ads::kAlwaysFails);
  // A failed advertisement must not open the gate; the player can still go home, where the wait
  // goes on.
  gate->WatchAd();
  Frames(3);
  EXPECT_TRUE(gate->visible());
  gate->ToHome();
  Frames(30);
  EXPECT_FALSE(gate->visible());

  // From home the running wait keeps it closed; once its end has passed, play goes on at once.
  c->homeController->OnClickPlayNowBtn();
  Frames(2);
  EXPECT_TRUE(gate->visible());
  gate->ToHome();
  Frames(30);
  // A past date stands for a wait that ended while the game was closed. The gate then stays shut
  // away, the finished wait is counted, and the milestone remains 150.
  store.SetString("NextUnlockTime", "2001-01-01 00:00:00");
  c->homeController->OnClickPlayNowBtn();
  Frames(3);
  EXPECT_FALSE(gate->visible());
  EXPECT_EQ(store.GetInt("WaitCount", 0), 1);
  EXPECT_EQ(store.GetInt("NextLevelCheckAd", -1), 150);
  EXPECT_EQ(c->current, screen::game);
}

TEST_F(InGame, FreeCoinsArePaidOnlyForAnAdvertisementWatchedToItsEnd) {
  // Four ways a request can end, one of which pays: 40 + 100 = 140. The third script loads and
  // closes without reporting a reward, which must count as not watched.
  struct Case {
    const char* what;
    const char* script;  // null: no network at all
    int coins;
  };
  for (const Case& k : std::vector<Case>{{"watched", testing_ads::kAlwaysPays, 140},
                                         {"failed to load", testing_ads::kAlwaysFails, 40},
                                         {"closed early", "rewarded loaded\nrewarded closed\nrepeat", 40},
                                         {"no network", nullptr, 40}}) {
    SCOPED_TRACE(k.what);
    // The balance is put back to 40 each time, so one case's reward does not reach the next.
    store.SetInt("Coin", 40);
    if (k.script) testing_ads::UseScriptedAds(k.script);
    else MasterControl::Install(nullptr);
    c->giftPanel->SetUp();
    Frames(2);
    auto* button = c->giftPanel->gameObject()->Find("Card/FreeCoinButton");
    ASSERT_TRUE(button);
    button->GetComponent<FreeCoinBtn>()->FreeCoinRewrad();
    Frames(6);
    EXPECT_EQ(PrefInfo::GetCoin(), k.coins);
    // The thank-you box appears only with the coins; the other three endings leave it closed.
    EXPECT_EQ(Shown(c->restoreSuccess->gameObject()), k.coins > 40);
    if (k.coins > 40) {
      EXPECT_EQ(TextOf(c->restoreSuccess->message), "HERE ARE 100 COINS");
    }
    // Both boxes are closed and given half a second, so the next case opens them from the hidden
    // state.
    c->restoreSuccess->OnClickClose();
    c->giftPanel->OnClickOK();
    Frames(30);
  }
}

TEST_F(InGame, OfThreeLevelsWonOneHouseInterstitialShowsClosableAfterTwoSeconds) {
  // The scripted network from SetUp gives way to the house one, which puts its page into the scene
  // as a real object.
  MasterControl::Install(std::make_unique<HouseAds>());
  MasterControl::Start();
  store.SetInt("CurrentLevel", 20);
  int shown = 0;
  for (int n = 21; n <= 23; ++n) {
    Play(GameMode::Normal, n);
    Win(GameMode::Normal, n, 3);
    Frames(2);
    eng::GameObject* ad = rt->scene.Find("HouseAd");
    // No page after this win, so there is nothing to close or time.
    if (!ad) continue;
    ++shown;
    eng::GameObject* close = ad->Find("Canvas/Corner/CloseButton");
    ASSERT_TRUE(close);
    EXPECT_TRUE(MasterControl::AdOnScreen());
    // The close button is missing after 1.5 s and present after 2.1 s, which brackets the two
    // seconds.
    Seconds(1.5f);
    EXPECT_FALSE(close->activeSelf());
    Seconds(0.6f);
    EXPECT_TRUE(close->activeSelf());
    // Closed by hand, so that the page does not lie over the next level and AdOnScreen turns false
    // again.
    dynamic_cast<HouseAds*>(MasterControl::Scheduler()->first())->Close();
    Frames(2);
    EXPECT_FALSE(MasterControl::AdOnScreen());
  }
  EXPECT_EQ(shown, 1);
  const auto& ev = AnalyticsManager::events();
  // The event and the stored counter must both agree with the single page seen, so wins without a
  // page leave no trace in either.
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "ADS_INTERSTITIAL"), 1);
  EXPECT_EQ(PrefInfo::GetInterShowCount(), 1);
}

}  // namespace
