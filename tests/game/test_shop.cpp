// The skin shop, the settings page and rate prompt, the tutorials and the language tables.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>

#include "../helpers/spawn_child.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/random.hpp"
#include "engine/core/read_file.hpp"
#include "engine/platform/device.hpp"
#include "engine/render/raster/font.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/art/skins.hpp"
#include "game/assets.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/i18n/language.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/ui/menus/home_controller.hpp"
#include "game/ui/settings/setting_panel.hpp"
#include "game/ui/shop/shop_panel.hpp"
#include "game/ui/shop/shop_rules.hpp"
#include "game/ui/tutorial/tutorial.hpp"
#include "main_scene_test.hpp"
#include "scripted_ads.hpp"

using namespace game;
namespace fs = std::filesystem;

namespace {

// The shop's rules on an in-memory store.
struct ShopRules : ::testing::Test {
  // SetPrefs takes the address of this store, so code that goes through PrefInfo1 and tests that
  // read the store directly see the same values. TearDown passes null so the pointer does not stay
  // set once the fixture and its store are gone.
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  // A fixed seed makes the random picks the same on each run, so a failure here can be repeated.
  eng::Random draw{7};
  void SetUp() override { SetPrefs(&store); }
  void TearDown() override { SetPrefs(nullptr); }
  // Both ends are included. Ball 0 is left out by the callers because it is owned from the start
  // and is not for sale.
  void OwnBalls(int from, int to) {
    for (int i = from; i <= to; ++i) PrefInfo1::Get().SetBall(i);
  }
};

// A page takes nine skins, so 20 skins give 9, 9 and 2, while 18 give two full pages and no empty
// third one. Zero skins still give one page, holding nothing. Skins count from 0, so skin 8 is the
// last on page 0 and skin 9 the first on page 1.
TEST(ShopPages, PagesHoldNineSkinsAndTheLastTheRest) {
  const struct {
    int count;
    std::vector<int> pages;
  } cases[] = {{20, {9, 9, 2}}, {18, {9, 9}}, {9, {9}}, {10, {9, 1}}, {1, {1}}, {0, {0}}};
  for (const auto& c : cases) EXPECT_EQ(SkinPages(c.count), c.pages) << c.count << " skins";
  EXPECT_EQ(PageOfSkin(8), 0);
  EXPECT_EQ(PageOfSkin(9), 1);
  EXPECT_EQ(PageOfSkin(19), 2);
}

// The price is the kind's tier times 200 and each purchase raises the tier by one. With 250 coins
// the first ball costs 200 and leaves 50; the next costs 400 and is refused.
TEST_F(ShopRules, ABallForTwoHundredLeavesFiftyAndRaisesThePriceUntilCoinsRunOut) {
  store.SetInt("Coin", 250);
  const int count = SkinCount(SkinKind::Ball);
  const Purchase first = BuyRandomSkin(SkinKind::Ball, count, draw);
  ASSERT_EQ(first.result, Purchase::Result::Bought);
  EXPECT_EQ(store.GetInt("Coin"), 50);
  EXPECT_EQ(PrefInfo1::Get().GetCurrentBall(), first.skin);
  EXPECT_EQ(store.GetInt("BallTier"), 2);
  EXPECT_EQ(SkinPrice(SkinKind::Ball), 400);
  int owned = 0;
  // The count starts at 1 because ball 0 is owned without buying. A total of 1 shows that the
  // purchase unlocked a single skin and not a range.
  for (int i = 1; i < count; ++i) owned += OwnsSkin(SkinKind::Ball, i);
  EXPECT_EQ(owned, 1);

  // A refusal must leave everything as it was: coins, tier and the selected ball are compared with
  // their values after the first purchase.
  const Purchase second = BuyRandomSkin(SkinKind::Ball, count, draw);
  EXPECT_EQ(second.result, Purchase::Result::NotEnoughCoins);
  EXPECT_EQ(PurchaseMessage(SkinKind::Ball, second.result), "You dont have enough coin");
  EXPECT_EQ(store.GetInt("Coin"), 50);
  EXPECT_EQ(store.GetInt("BallTier"), 2);
  EXPECT_EQ(PrefInfo1::Get().GetCurrentBall(), first.skin);
}

TEST_F(ShopRules, AnEmptyPoolChargesNothingAndSaysWhichKindIsGone) {
  store.SetInt("Coin", 100000);
  OwnBalls(1, SkinCount(SkinKind::Ball) - 1);
  // Pins 1 to 9 are all that is sold: the free-offer pins from 10 on do not count.
  for (int i = 1; i <= kLastSoldPin; ++i) PrefInfo1::Get().SetPin(i, true);
  // The list must hold at least one pin beyond the sold ones. Without such an unowned pin,
  // NoneLeft would prove nothing about free-offer pins being left out of the draw.
  ASSERT_GT(SkinCount(SkinKind::Pin), kLastSoldPin + 1);
  for (SkinKind kind : {SkinKind::Ball, SkinKind::Pin}) {
    const Purchase p = BuyRandomSkin(kind, SkinCount(kind), draw);
    EXPECT_EQ(p.result, Purchase::Result::NoneLeft);
    EXPECT_EQ(store.GetInt("Coin"), 100000);
  }
  EXPECT_EQ(PurchaseMessage(SkinKind::Ball, Purchase::Result::NoneLeft), "There is no BALL left to unlock");
  EXPECT_EQ(PurchaseMessage(SkinKind::Pin, Purchase::Result::NoneLeft), "There is no PIN left to unlock");
  // The tier keys must not exist at all, which is stricter than reading the default tier: a
  // refused purchase writes nothing, so the price does not rise either.
  EXPECT_FALSE(store.HasKey("BallTier"));
  EXPECT_FALSE(store.HasKey("PinTier"));
}

// The draw only ever lands on a skin not owned: with one left it is that one, at once.
TEST_F(ShopRules, EveryPurchaseGivesANewSkinUntilAllAreOwned) {
  const int count = SkinCount(SkinKind::Ball);
  store.SetInt("Coin", 10'000'000);
  OwnBalls(1, count - 1);
  // Ownership is one key per ball, so deleting the key makes just that ball unowned. It is then
  // the only candidate, and the draw has to find it whatever number the generator gives.
  store.DeleteKey("Ball" + std::to_string(count / 2));
  EXPECT_EQ(BuyRandomSkin(SkinKind::Ball, count, draw).skin, count / 2);

  // The purchase above raised the tier and spent coins. Balls, tier and balance all go back to
  // their start, or the sum in the loop below would not match.
  for (int i = 1; i < count; ++i) store.DeleteKey("Ball" + std::to_string(i));
  store.DeleteKey("BallTier");
  store.SetInt("Coin", 10'000'000);
  std::set<int> given;
  int spent = 0;
  for (int n = 1; n < count; ++n) {
    // Purchase n is made at tier n, so the sum grows as 200, 600, 1200 and so on. It is compared
    // with the balance only after the loop.
    spent += n * kCoinsPerTier;
    const Purchase p = BuyRandomSkin(SkinKind::Ball, count, draw);
    ASSERT_EQ(p.result, Purchase::Result::Bought) << n;
    // The second member of insert's result is false when the skin was already in the set, which is
    // how a repeated sale shows up.
    EXPECT_TRUE(given.insert(p.skin).second) << "skin " << p.skin << " sold twice";
  }
  // The pool is now empty, and this extra call must not change the balance checked on the next
  // line.
  EXPECT_EQ(BuyRandomSkin(SkinKind::Ball, count, draw).result, Purchase::Result::NoneLeft);
  EXPECT_EQ(store.GetInt("Coin"), 10'000'000 - spent);
  EXPECT_EQ(static_cast<int>(given.size()), count - 1);
}

// A purchase loop killed at random moments: every store it leaves has spent exactly the coins
// of the skins it holds, and the selected skins are owned ones.
TEST(ShopKill, AKilledPurchaseNeverSpendsCoinsWithoutGivingTheSkin) {
  // The seed differs on each run so that kills land at new moments over time. It is put in the
  // trace so a failing run's delays can be drawn again, though the scheduling of the child still
  // varies.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/sf-shop-kill-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const fs::path file = fs::path(tmpl) / "save.db";
  const int balls = SkinCount(SkinKind::Ball);
  // The stretch counts in quarters: 4 means the drawn delay as it is, 240 means sixty times as
  // long. It adapts the delay to how fast the machine starts the child and buys.
  int stretch = 4, roundsWithBuys = 0;
  for (int r = 0; r < 30; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    // All rounds use the same save file, so purchases add up over the rounds and the checks below
    // cover the whole history, not just the last child's share.
    test_helpers::Child child = test_helpers::SpawnHelper(file.string(), r, "shop-buyer");
    ASSERT_GT(child.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng) * stretch / 4));
    // SIGKILL cannot be caught, so the child gets no chance to flush or close its store.
    kill(child.pid, SIGKILL);
    // The child is dead by now, so reading its output ends instead of waiting for more. One
    // complete line is taken as the sign that it bought something.
    const bool bought = test_helpers::ReadAll(child.out).find('\n') != std::string::npos;
    close(child.out);
    int status = 0;
    // Waiting reaps the child and makes sure the process is gone before this test opens the same
    // file.
    waitpid(child.pid, &status, 0);
    roundsWithBuys += bought;
    // Rounds without a purchase lengthen the delay, 4 to 7 to 11 to 17 and at most 240. Rounds
    // with one shorten it, 7 to 5 and at least 4. The kills so settle around the time of the first
    // purchases, where an interrupted write is most likely to show.
    stretch = bought ? std::max(4, stretch * 4 / 5) : std::min(4 * 60, stretch * 3 / 2 + 1);

    eng::KeyValueStore s = eng::KeyValueStore::Open(file);
    // A store that fell back to memory, or had to be recovered from a damaged file, would make the
    // sums below meaningless.
    ASSERT_TRUE(s.IsPersistent());
    ASSERT_TRUE(s.RecoveredFrom().empty());
    if (!s.HasKey("Coin")) continue;  // killed before its first write
    // This store lives only for one pass of the loop, so it is detached again at the end of the
    // pass. The checks in between are EXPECT and not ASSERT, because an early return would leave
    // the pointer set.
    SetPrefs(&s);
    // A missing tier key means nothing of that kind was bought yet, which is tier 1.
    const int ballTier = s.GetInt("BallTier", 1), pinTier = s.GetInt("PinTier", 1);
    int ownedBalls = 0, ownedPins = 0;
    for (int i = 1; i < balls; ++i) ownedBalls += OwnsSkin(SkinKind::Ball, i);
    for (int i = 1; i <= kLastSoldPin; ++i) ownedPins += OwnsSkin(SkinKind::Pin, i);
    // Tier t means t - 1 purchases at 1, 2, up to t - 1 times the base price. Tier 4 gives 200 * 4
    // * 3 / 2 = 1200, the same as 200 + 400 + 600.
    const int spent = kCoinsPerTier * (ballTier * (ballTier - 1) / 2 + pinTier * (pinTier - 1) / 2);
    // The 1,000,000 is the balance the buying child has to start from; the two numbers must be
    // changed together.
    EXPECT_EQ(s.GetInt("Coin"), 1'000'000 - spent);
    // Coins, tier and skins are separate keys. Comparing each with the tier shows whether a kill
    // can split one purchase, leaving some of its keys written and others not.
    EXPECT_EQ(ownedBalls, ballTier - 1);
    EXPECT_EQ(ownedPins, pinTier - 1);
    EXPECT_TRUE(OwnsSkin(SkinKind::Ball, SelectedSkin(SkinKind::Ball)));
    EXPECT_TRUE(OwnsSkin(SkinKind::Pin, SelectedSkin(SkinKind::Pin)));
    SetPrefs(nullptr);
  }
  // If the kills kept landing before the first purchase, the checks above would pass without
  // testing anything. At least four rounds must have bought something.
  EXPECT_GT(roundsWithBuys, 3);
  // A failed ASSERT returns before this point, so the save file of that round stays on disk for a
  // look.
  fs::remove_all(tmpl);
}

// ---------- the shop, the settings and level 1 in the main scene ----------

struct Screens : MainSceneTest {
  // The scene is not built here but in Start, so that a test can first put coins, a language or
  // other saved values in the store.
  void SetUp() override { ResetServices(); }
  void TearDown() override {
    rt.reset();
    SetPrefs(nullptr);
  }
  // Calling this again in the same test stands for a restart: the scene is built anew while the
  // store keeps its values. Pointers into the earlier scene have to be fetched again.
  void Start() {
    BuildScene(true);
    Frames(2);
  }
  // An empty handle gives a marker text, so a missing widget fails a comparison readably instead
  // of ending the test program.
  static std::string Text(const eng::Handle<eng::Text>& t) { return t ? t->text : "<none>"; }
  // This looks at the whole chain of parents: an object that is switched on under a hidden parent
  // does not count as shown.
  static bool Shown(const eng::Handle<eng::GameObject>& g) { return g && g->activeInHierarchy(); }
  // The id is the skin's number, not a place in the list. Empty entries are skipped and an unknown
  // id gives null, so callers check the result before using it.
  ButtonShop* Button(ShopPanel::SkinTab& t, int id) {
    for (auto& b : t.buttons)
      if (b && b->id == id) return b.get();
    return nullptr;
  }
};

TEST_F(Screens, AScriptedPurchaseFromTheHomeScreenSellsOneBallAndShowsIt) {
  store.SetInt("Coin", 250);
  Start();
  // The tap goes through the widget's path, so renaming or moving a widget in the scene breaks
  // this line even when the shop itself works.
  ASSERT_TRUE(TapWidget("Main/Pages/Home/Mid/ShopButton"));
  auto* shop = ShopPanel::Instance;
  ASSERT_TRUE(shop && shop->visible());
  EXPECT_EQ(c->current, screen::shop);
  EXPECT_EQ(static_cast<int>(shop->ball.buttons.size()), SkinCount(SkinKind::Ball));
  // The panel's page count is compared with the rule function, so adding skins does not mean
  // editing this test.
  EXPECT_EQ(shop->ball.totalPage, static_cast<int>(SkinPages(SkinCount(SkinKind::Ball)).size()));
  EXPECT_EQ(Text(shop->ball.priceText), "200");
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/BallShop/BuyButton"));
  EXPECT_EQ(store.GetInt("Coin"), 50);
  EXPECT_EQ(store.GetInt("BallTier"), 2);
  const int skin = PrefInfo1::Get().GetCurrentBall();
  // Ball 0 is selected at the start and is never drawn, so any other number shows that the bought
  // ball was also selected.
  EXPECT_NE(skin, 0);
  EXPECT_EQ(Text(shop->ball.priceText), "400");
  EXPECT_EQ(Text(c->coinText), "50");
  // The bought ball may be on any page, and the shop is expected to turn to it by itself.
  EXPECT_EQ(shop->ball.currentPage, PageOfSkin(skin));
  ButtonShop* b = Button(shop->ball, skin);
  ASSERT_TRUE(b);
  EXPECT_TRUE(Shown(b->selectedMark));
  // The selected skin's button is switched off, so it cannot be chosen a second time.
  EXPECT_FALSE(b->backGroundBtn->interactable);
  EXPECT_TRUE(Shown(eng::Handle<eng::GameObject>(b->renderer->gameObject())));
  EXPECT_EQ(shop->ball.previewRenderer->sprite, "ball_skin_" + std::to_string(skin));

  // The second purchase is refused with the message, and nothing moves.
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/BallShop/BuyButton"));
  EXPECT_EQ(store.GetInt("Coin"), 50);
  ASSERT_TRUE(c->restoreSuccess->visible());
  EXPECT_EQ(Text(c->restoreSuccess->message), "You dont have enough coin");
  // The message box is closed and given 30 frames, because the taps that follow are meant for the
  // shop again.
  c->restoreSuccess->OnClickClose();
  Frames(30);

  // An owned skin is chosen by tapping it; a locked one ignores the tap.
  ShopPanel::SkinTab& balls = shop->ball;
  // The argument is a step, not a page number. This first call turns the page at least once even
  // when the shop is already on page 0; the loop then relies on the last page being followed by
  // the first.
  shop->SetPageBall(1);
  while (balls.currentPage != 0) shop->SetPageBall(1);
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/BallShop/Pages/Page0/Skin0"));
  EXPECT_EQ(PrefInfo1::Get().GetCurrentBall(), 0);
  // Besides ball 0 only the bought ball is owned. Ball 1 is therefore locked unless it was the one
  // bought, and then ball 2 is; both are on page 0.
  const int locked = skin == 1 ? 2 : 1;
  // The tap itself must still land on the button. Only the selection has to stay at ball 0.
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/BallShop/Pages/Page0/Skin" + std::to_string(locked)));
  EXPECT_EQ(PrefInfo1::Get().GetCurrentBall(), 0);
}

TEST_F(Screens, TabsShowOneContentAndAPinGivenElsewhereShowsAfterARefresh) {
  Start();
  c->homeController->OnClickShopBtn();
  Frames(2);
  auto* shop = ShopPanel::Instance;
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/PinTab"));
  // Index 1 is the pin tab. Contents and tab buttons are parallel lists, and the open look of a
  // tab replaces its plain button instead of lying over it.
  EXPECT_TRUE(Shown(shop->tabContent[1]));
  EXPECT_FALSE(Shown(shop->tabContent[0]));
  EXPECT_FALSE(Shown(shop->tabContent[2]));
  EXPECT_TRUE(Shown(shop->tabButtonOpen[1]));
  EXPECT_FALSE(Shown(shop->tabButton[1]));
  // Pin 12 lies beyond the sold range, so it can only be given from elsewhere, never by the shop's
  // draw.
  ButtonShop* free = Button(shop->pin, 12);
  ASSERT_TRUE(free);
  EXPECT_TRUE(free->preview->activeSelf()) << "locked before";
  PrefInfo1::Get().SetPin(12, true);
  // SetPin only changes the stored value. The button keeps its locked look until the shop is told
  // to read the pins again.
  shop->UpdateButtonPin();
  EXPECT_FALSE(free->preview->activeSelf());
  // Free coins pay only for a finished advertisement.
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/CoinTab"));
  testing_ads::UseScriptedAds(testing_ads::kAlwaysFails);
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/CoinShop/FreeCoinButton"));
  // The advertisement's answer arrives over the next frames and not inside the tap, so the balance
  // is read only after a few of them.
  Frames(6);
  EXPECT_EQ(PrefInfo::GetCoin(), 0);
  testing_ads::UseScriptedAds(testing_ads::kAlwaysPays);
  ASSERT_TRUE(TapWidget("Main/Pages/ShopPanel/CoinShop/FreeCoinButton"));
  Frames(6);
  EXPECT_EQ(PrefInfo::GetCoin(), kFreeCoinReward);
}

TEST(Settings, SwitchTextsAndTheLevelJumpBounds) {
  EXPECT_EQ(SwitchText(Switch::Music, true), "MUSIC: ON");
  EXPECT_EQ(SwitchText(Switch::Music, false), "MUSIC: OFF");
  EXPECT_EQ(SwitchText(Switch::Sound, false), "SOUND: OFF");
  EXPECT_EQ(SwitchText(Switch::Vibration, true), "VIBRATION: ON");
  // The upper bound comes from the game's own level count, so the cases at last and last + 1 stay
  // on the edge when levels are added.
  const int last = Controller::GetTotalLevel(GameMode::Normal);
  const struct {
    std::string typed;
    std::optional<int> level;
  } cases[] = {{"1", 1},           {"50", 50},  {std::to_string(last), last}, {std::to_string(last + 1), std::nullopt},
               {"0", std::nullopt}, {"-3", std::nullopt}, {"+5", std::nullopt}, {" 5", std::nullopt},
               {"5a", std::nullopt}, {"", std::nullopt}, {"99999999999", std::nullopt}};
  // Only plain digits within 1 to the last level are taken. A sign, a leading blank or a trailing
  // letter refuses the whole text instead of reading the part that fits, and the eleven digits
  // check that a number too large for an int is refused, not wrapped around.
  for (const auto& c : cases) EXPECT_EQ(ParseLevelJump(c.typed), c.level) << "'" << c.typed << "'";
}

TEST_F(Screens, MusicOffInSettingsIsStoredAppliedAndSurvivesARestart) {
  Start();
  ASSERT_TRUE(TapWidget("Main/Top/TopUI/HomeTop/SettingButton"));
  auto* s = SettingPanel::Instance;
  ASSERT_TRUE(s && s->visible());
  EXPECT_EQ(Text(s->switchText[0]), "MUSIC: ON");
  ASSERT_TRUE(TapWidget("Main/Pages/SettingPanel/Music/OnButton"));
  // The music switch is stored under the key "Sound". The default of 1 matters: a missing key
  // would read as on, so 0 proves that the tap wrote it.
  EXPECT_EQ(store.GetInt("Sound", 1), 0);
  EXPECT_EQ(eng::Audio::Get().MusicVolume(), 0);
  EXPECT_EQ(Text(s->switchText[0]), "MUSIC: OFF");
  ASSERT_TRUE(TapWidget("Main/Pages/SettingPanel/Vibration/OnButton"));
  EXPECT_EQ(store.GetInt("Vibration", 1), 0);
  EXPECT_EQ(Text(s->switchText[2]), "VIBRATION: OFF");
  EXPECT_FALSE(Shown(s->devTools)) << "test tools only with --dev";

  Start();  // a new run on the same store
  ASSERT_TRUE(TapWidget("Main/Top/TopUI/HomeTop/SettingButton"));
  // The restart built a new panel, so the pointer from before is fetched again.
  s = SettingPanel::Instance;
  EXPECT_EQ(Text(s->switchText[0]), "MUSIC: OFF");
  // The two buttons swap: the one named for the current state is shown and the other is hidden.
  EXPECT_TRUE(Shown(s->offButton[0]));
  EXPECT_FALSE(Shown(s->onButton[0]));
  EXPECT_EQ(Text(s->switchText[1]), "SOUND: ON");
  EXPECT_EQ(Text(s->switchText[2]), "VIBRATION: OFF");
  EXPECT_NE(Text(s->versionTxt).find(eng::Device().Version()), std::string::npos);
}

TEST_F(Screens, TheLevelJumpWritesTheTypedLevelOrNothing) {
  Start();
  c->homeController->OnClickSettingButton();
  auto* s = SettingPanel::Instance;
  // The player starts further on than the level typed, so the jump has to be able to go back as
  // well as forward.
  PrefInfo1::Get().SetCurrentLevel(100, GameMode::Normal);
  s->input->SetValue("50");
  EXPECT_TRUE(s->Set());
  // Levels are stored counting from 0 while the player types them counting from 1, so 50 becomes
  // 49.
  EXPECT_EQ(store.GetInt("CurrentLevel"), 49) << "even when the player was further";
  // One text is below the range, one above it and one is no number. The value 403 only works as a
  // refusal while the normal mode has fewer levels than that.
  for (const char* bad : {"0", "403", "x"}) {
    s->input->SetValue(bad);
    EXPECT_FALSE(s->Set()) << bad;
    EXPECT_EQ(store.GetInt("CurrentLevel"), 49) << bad;
  }
}

TEST_F(Screens, TheRatePromptStoresTheStarsAndDimsStarsAboveALowerChoice) {
  Start();
  RatePanel* r = c->ratePanel.get();
  r->resetState();
  r->SetUp();
  Frames(30);
  // There is nothing to send until a star has been chosen, so the button starts switched off.
  EXPECT_FALSE(r->okButton->interactable);
  // Five first and three after: stars four and five were lit and must go back to the empty slot,
  // which a single choice would not test.
  r->OnClickStar(5);
  r->OnClickStar(3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r->listStar[static_cast<size_t>(i)]->sprite, i < 3 ? "star" : "star_slot") << i;
  EXPECT_TRUE(r->okButton->interactable);
  r->OnClickRate();
  EXPECT_EQ(store.GetInt("Rate"), 3);
  EXPECT_TRUE(Shown(r->thankPanel));
  EXPECT_FALSE(Shown(r->rateCard));
}

TEST_F(Screens, LevelOneShowsItsDemonstrationUntilTheFirstCutAndHidesTheFrameAfter) {
  // A cut at any moment of the loop (growing, waiting, dragging, letting go) hides it next frame.
  for (int before : {3, 14, 22, 40, 75, 110, 125, 140}) {
    SCOPED_TRACE("cut after " + std::to_string(before) + " frames");
    // Each pass builds a fresh scene, because the demonstration hides for good after its first
    // cut.
    Start();
    StartLevel(GameMode::Normal, 1);
    Frames(before);
    Tutorial* t = nullptr;
    // The argument true also finds inactive components. A hidden demonstration is then reported by
    // the activity check and not as missing.
    for (auto* x : gc->levelMap->gameObject()->GetComponentsInChildren<Tutorial>(true)) t = x;
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->gameObject()->activeInHierarchy());
    // The cut is announced directly, without a swipe, so the test depends only on the
    // demonstration listening for it.
    SliceController::Instance->OnSlice();
    EXPECT_TRUE(t->gameObject()->activeInHierarchy()) << "hides on the frame after, not inside the cut";
    Frames(1);
    EXPECT_FALSE(t->gameObject()->activeInHierarchy());
    SliceController::Instance->OnSlice();  // the callback was used once
    Frames(2);
    EXPECT_FALSE(t->gameObject()->activeInHierarchy());
  }
}

TEST_F(Screens, AHandHintShowsAtMostItsTimesAndOnlyWithEnoughCoins) {
  Start();
  auto* go = eng::CurrentScene().CreateObject("Hint");
  // The object is switched off while the component is added and filled in. The hint decides when
  // it becomes active, and would otherwise do so with its fields still unset.
  go->SetActive(false);
  auto* h = go->AddComponent<HandTut>();
  h->id = 4;
  h->targetCoin = 100;
  h->showTime = 3;
  store.SetInt("Coin", 99);
  // With 99 of the 100 coins needed the hint switches itself off again during activation, and this
  // refused showing is not counted.
  go->SetActive(true);
  EXPECT_FALSE(go->activeSelf()) << "too few coins";
  EXPECT_EQ(store.GetInt("HandTut4"), 0);
  store.SetInt("Coin", 100);
  for (int i = 0; i < 5; ++i) {
    go->SetActive(true);
    EXPECT_EQ(go->activeSelf(), i < 3) << "showing " << i + 1;
    // A showing is counted when the object turns active. Without switching it off here, the next
    // SetActive(true) would change nothing and the count would stop.
    go->SetActive(false);
  }
  // Five attempts leave the counter at 3, so refused showings do not push it past the limit.
  EXPECT_EQ(store.GetInt("HandTut4"), 3);
}

TEST_F(Screens, TheStoredLanguageLabelsTheScreensAndAChangeRelabelsThemAtOnce) {
  // The language is stored before the scene is built, because the labels take their texts while it
  // starts.
  store.SetInt("Language_Key", 2);
  Start();
  auto label = [&](const char* path) {
    auto* go = eng::CurrentScene().Find(path);
    auto* t = go ? go->GetComponent<eng::Text>() : nullptr;
    return t ? t->text : std::string("<none>");
  };
  EXPECT_EQ(label("Main/Pages/Home/ChapterButton/Label"), "チャプター");
  EXPECT_EQ(Text(HomeController::Instance->currentLevelText), "レベル 1");
  c->homeController->OnClickSettingButton();
  // The button steps to the next language, from 2 to 3. No frame runs before the checks below, so
  // the labels have to change inside this call.
  SettingPanel::Instance->OnClickLanguageButton();  // JP -> KOR
  EXPECT_EQ(store.GetInt("Language_Key"), 3);
  EXPECT_EQ(label("Main/Pages/Home/ChapterButton/Label"), "챕터");
  EXPECT_EQ(label("Main/Pages/SettingPanel/Title"), "설정");
  EXPECT_EQ(Text(SettingPanel::Instance->switchText[0]), "음악: 켜짐");
}

// ---------- languages ----------

TEST(Language, FilesAreReadWholeOrNotAtAll) {
  // One byte over the limit, to test the edge itself and not just some long text.
  const std::string longText(LanguageLimits::kMaxValueBytes + 1, 'a');
  const struct {
    std::string json;
    bool taken;
    size_t entries, warnings;
  } cases[] = {
      {R"({"items":[{"key":"Play","value":"PLAY"},{"key":"Quit","value":"QUIT"}]})", true, 2, 0},
      {R"({"items":[]})", true, 0, 0},
      // The first text of a key stays, with a warning, and the rest of the file still loads.
      {R"({"items":[{"key":"Play","value":"one"},{"key":"PLAY","value":"two"},{"key":"b","value":"c"}]})", true, 2, 1},
      {R"({"items":[{"key":"a","value":"<size=40>big</size>"}]})", true, 1, 0},
      {R"({"items":[{"key":"a","value":"<size=5000>huge"}]})", false, 0, 0},
      {R"({"items":[{"key":"a","value":"<size=0>none"}]})", false, 0, 0},
      {R"({"items":[{"key":"a","value":")" + longText + R"("}]})", false, 0, 0},
      {R"({"items":[{"key":"","value":"x"}]})", false, 0, 0},
      {R"({"items":[{"key":"a"}]})", false, 0, 0},
      {R"({"items":[{"key":"a","value":3}]})", false, 0, 0},
      {R"({"items":[{"key":"a","value":"x","extra":1}]})", false, 0, 0},
      {R"({"items":{}})", false, 0, 0},
      {R"({"items":[],"more":1})", false, 0, 0},
      {R"([{"key":"a","value":"x"}])", false, 0, 0},
      {R"({"items":[{"key":"a","value":"x"})", false, 0, 0},
      {std::string(LanguageLimits::kMaxFileBytes + 1, ' '), false, 0, 0},
  };
  for (const auto& c : cases) {
    const LanguageTable t = ParseLanguageTable(c.json, "t.json");
    // Only the first 80 characters are printed, since the oversized cases would otherwise flood
    // the output. A refused file must also leave no entries, so no half-read table can be used by
    // mistake.
    EXPECT_EQ(t.error.empty(), c.taken) << c.json.substr(0, 80) << ": " << t.error;
    EXPECT_EQ(t.entries.size(), c.entries) << c.json.substr(0, 80);
    EXPECT_EQ(t.warnings.size(), c.warnings) << c.json.substr(0, 80);
  }
  // This picks the repeated-key case by its place in the list, so a new case has to go after it.
  // Keys are stored in lower case, which is why "Play" and "PLAY" collide.
  const LanguageTable dup = ParseLanguageTable(cases[2].json, "t.json");
  EXPECT_EQ(dup.entries.at("play"), "one");
  std::string many = R"({"items":[)";
  // The loop runs up to and including the limit, which makes one item more than is allowed.
  for (size_t i = 0; i <= LanguageLimits::kMaxItems; ++i) {
    if (i) many += ',';
    many += R"({"key":"k)";
    many += std::to_string(i);
    many += R"(","value":"v"})";
  }
  many += "]}";
  EXPECT_FALSE(ParseLanguageTable(many, "t.json").error.empty());
}

TEST(Language, LocalesPickTheirLanguage) {
  const struct {
    const char* locale;
    Language lang;
  } cases[] = {{"ja-JP", Language::JP}, {"ja", Language::JP}, {"zh_CN.UTF-8", Language::CN}, {"ko-KR", Language::KOR},
               {"de-AT", Language::DU}, {"en-US", Language::EN}, {"fr", Language::EN},   {"", Language::EN},
               {"jap", Language::EN}};
  // Only the language part before the separator counts, and it has to match as a whole: "jap" is
  // not Japanese although it begins with "ja". Unknown and empty locales fall back to English.
  for (const auto& c : cases) EXPECT_EQ(LanguageForLocale(c.locale), c.lang) << c.locale;
}

struct LanguageManagerTest : ::testing::Test {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  std::unique_ptr<eng::Runtime> rt;
  // The asset directory is global and one test points it elsewhere. It is remembered here before
  // the test body runs and put back in TearDown.
  std::string assets = AssetDir();
  LanguageManager* m = nullptr;
  void SetUp() override {
    SetPrefs(&store);
    rt = std::make_unique<eng::Runtime>();
  }
  // The runtime goes first, so its objects are destroyed while the asset directory and the store
  // are still in place.
  void TearDown() override {
    rt.reset();
    SetAssetDir(assets);
    SetPrefs(nullptr);
  }
  // This only creates the manager. Each test calls Init itself, since some look at the state
  // before it or store a language first.
  void Make() { m = eng::CurrentScene().CreateObject("Lang")->AddComponent<LanguageManager>(); }
  // The label is built switched off and turned on last, so the component already has its key and
  // default text when it becomes active.
  eng::Text* Label(const std::string& key, const std::string& def) {
    auto* go = eng::CurrentScene().CreateObject("Label");
    go->SetActive(false);
    auto* t = go->AddComponent<eng::Text>();
    auto* l = go->AddComponent<LanguageComponent>();
    l->key = key;
    l->defaultText = def;
    go->SetActive(true);
    return t;
  }
};

TEST_F(LanguageManagerTest, LookUpIgnoresCaseBreaksLinesAndFallsBackToTheDefault) {
  Make();
  EXPECT_EQ(m->LookUp("anything", "one-n-two"), "one\ntwo") << "no table yet";
  store.SetInt("Language_Key", 0);
  m->Init();
  ASSERT_TRUE(m->isReady);
  EXPECT_EQ(m->LookUp("PLAY", "x"), "PLAY");
  EXPECT_EQ(m->LookUp("play", "x"), m->LookUp("PlAy", "y"));
  EXPECT_EQ(m->LookUp("no such key", "left-n-right"), "left\nright");
  // The mark is the full "-n-". The text reads as "-n-", "-n-" and "a-n": the two marks become
  // line breaks and the last part, lacking its closing dash, stays as it is.
  EXPECT_EQ(WithLineBreaks("-n--n-a-n"), "\n\na-n");
}

TEST_F(LanguageManagerTest, TheStoredLanguageIsReadAndOneOutOfRangeIsEnglish) {
  const struct {
    int stored;
    Language lang;
    std::string play;
  } cases[] = {{2, Language::JP, "プレイ"}, {4, Language::DU, "SPIELEN"}, {9, Language::EN, "PLAY"}, {-1, Language::EN, "PLAY"}};
  for (const auto& c : cases) {
    store.SetInt("Language_Key", c.stored);
    Make();
    m->Init();
    EXPECT_EQ(m->current(), c.lang) << c.stored;
    EXPECT_EQ(m->LookUp("play", "?"), c.play) << c.stored;
    // Destroy takes effect with the next frame. Running one here removes this case's manager
    // before the next case makes its own.
    eng::CurrentScene().Destroy(m->gameObject());
    rt->Frame(eng::Time::kHeadlessFrame);
  }
}

TEST_F(LanguageManagerTest, AChangeReachesEveryLiveLabelAndABrokenFileChangesNothing) {
  // The process id in the name keeps test programs that run side by side out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("sf-lang-" + std::to_string(getpid()));
  fs::create_directories(dir / "lang");
  std::ofstream(dir / "lang" / "EN_Language_Data.json") << R"({"items":[{"key":"play","value":"PLAY"},{"key":"quit","value":"QUIT"}]})";
  std::ofstream(dir / "lang" / "JP_Language_Data.json") << R"({"items":[{"key":"play","value":"プレイ"},{"key":"quit","value":"終了"}]})";
  // This file breaks off in the middle of an entry. Korean gets no file at all, so both ways of
  // failing to load are covered.
  std::ofstream(dir / "lang" / "CN_Language_Data.json") << R"({"items":[{"key":"play","value":"开始"},{"key":"quit")";
  SetAssetDir(dir.string());
  store.SetInt("Language_Key", 0);
  Make();
  m->Init();
  eng::Text* play = Label("Play", "play?");
  eng::Text* quit = Label("QUIT", "quit?");
  EXPECT_EQ(play->text, "PLAY");
  // The label is gone after the next frame, and the language change that follows must not write to
  // it.
  eng::CurrentScene().Destroy(quit->gameObject());
  rt->Frame(eng::Time::kHeadlessFrame);
  EXPECT_TRUE(m->ChangeLanguage(Language::JP));
  EXPECT_EQ(play->text, "プレイ");
  EXPECT_EQ(m->components.size(), 1u) << "a destroyed label leaves the list";
  EXPECT_EQ(store.GetInt("Language_Key"), 2);
  // A label whose text code has set keeps it.
  play->text = "LEVEL 7";
  // A failed change has to leave the language, the table and the stored key alone. The table is
  // tested by looking up "quit", which still gives the Japanese text.
  EXPECT_FALSE(m->ChangeLanguage(Language::CN));
  EXPECT_FALSE(m->ChangeLanguage(Language::KOR)) << "no such file";
  EXPECT_EQ(m->current(), Language::JP);
  EXPECT_EQ(m->LookUp("quit", "?"), "終了");
  EXPECT_EQ(store.GetInt("Language_Key"), 2);
  // This change succeeds, so the labels are gone through again. The text no longer matches what
  // the component last wrote, and it is left alone.
  EXPECT_TRUE(m->ChangeLanguage(Language::EN));
  EXPECT_EQ(play->text, "LEVEL 7");
  // Only the languages' own file names are read.
  EXPECT_FALSE(m->LoadLocalizedText("../EN_Language_Data.json"));
  fs::remove_all(dir);
}

TEST_F(LanguageManagerTest, FirstStartTakesTheDevicesLanguageAndStoresIt) {
  Make();
  ASSERT_FALSE(store.HasKey("Language_Key"));
  m->Init();
  ASSERT_TRUE(store.HasKey("Language_Key"));
  // The expected value is worked out from this machine's own locale, so the test holds whatever
  // language the machine is set to.
  EXPECT_EQ(store.GetInt("Language_Key"), static_cast<int>(LanguageForLocale(eng::Device().Locale())));
}

// Every shipped language gives every English key a text, and every character of every file is
// one the UI's faces can draw.
TEST(Language, ShippedFilesAreCompleteAndDrawable) {
  std::map<Language, LanguageTable> tables;
  for (int i = 0; i < kLanguageCount; ++i) {
    const auto lang = static_cast<Language>(i);
    std::string text;
    // ReadBoundedFile returns an error text, empty when it succeeded, and puts the content in its
    // last argument.
    ASSERT_EQ(eng::ReadBoundedFile(AssetPath("lang/" + LanguageFileName(lang)), LanguageLimits::kMaxFileBytes, text), "");
    tables[lang] = ParseLanguageTable(text, LanguageFileName(lang));
    ASSERT_EQ(tables[lang].error, "") << LanguageFileName(lang);
    EXPECT_TRUE(tables[lang].warnings.empty()) << LanguageFileName(lang);
  }
  eng::Font font;
  ASSERT_TRUE(font.Ok());
  for (const auto& [lang, t] : tables) {
    // Equal sizes together with every English key being present mean the key sets are the same.
    // Either check alone would let a missing or an extra key through.
    EXPECT_EQ(t.entries.size(), tables[Language::EN].entries.size()) << LanguageName(lang);
    for (const auto& [key, english] : tables[Language::EN].entries) EXPECT_TRUE(t.entries.count(key)) << LanguageName(lang) << ": " << key;
    // Line breaks are put in first, because the marks are never drawn as such.
    for (const auto& [key, value] : t.entries) EXPECT_TRUE(font.Drawable(WithLineBreaks(value))) << LanguageName(lang) << ": " << value;
    EXPECT_TRUE(font.Drawable(LanguageLabel(lang)));
  }
  // This shows that Drawable can say no at all; if it accepted everything, the loop above would
  // prove nothing.
  EXPECT_FALSE(font.Drawable("\xF0\x9F\x9B\xB8")) << "a character no face has is reported";
}

}  // namespace
