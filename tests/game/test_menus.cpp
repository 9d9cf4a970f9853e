// The home screen, the chapter menu, the level list, the mode menu and the chapter notices,
// driven headless through widget taps on the real main scene.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/cloud/level_counts.hpp"
#include "game/services/remote/analytics.hpp"
#include "engine/core/scene.hpp"
#include "game/assets.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/ingame/panels.hpp"
#include "game/ui/ingame/win_game_panel.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/menus/mode_menu.hpp"
#include "main_scene_test.hpp"

using namespace game;
using namespace std::chrono_literals;

namespace {

// Holds every request until the test answers it.
struct HeldSource : LevelCounts::Source {
  // One unanswered request. Calling `reply` later stands for the server's answer, so a test
  // decides when each answer comes and what it says.
  struct Req {
    int levelId;
    std::function<void(std::string)> reply;
  };
  // Points to a vector in the test body: LevelCounts takes ownership of the source itself, so the
  // test reads the requests through this vector. They stand in the order they were made, which
  // lets a test index them from the end.
  std::vector<Req>* reqs;
  explicit HeldSource(std::vector<Req>* r) : reqs(r) {}
  void Request(int id, GameMode, std::function<void(std::string)> reply) override { reqs->push_back({id, std::move(reply)}); }
};

// Fixture for the menu tests. Preferences that a screen must show from the start are written to
// `store` or through PrefInfo1 before Start(), and the test then drives the built scene with Tap()
// and Back(). Frames and wall-clock time are separate here: Frames() and Seconds() run the scene,
// while `now` moves only when a test changes it.
struct Menus : MainSceneTest {
  // The time MenuClock reports. The clock reads this member on each call, so `now += 30s` lets
  // half a minute pass without running a frame.
  TimePoint now = *ParseDate("2024-05-01 12:00:00");

  void SetUp() override {
    ResetServices();
    LevelCounts::Reset();
    MenuClock::Set([this] { return now; });
  }
  // Undoes the global hooks so that nothing leaks into the next test. The scene goes first, while
  // the clock, counts source and preferences it may use are still in place. The clock must be
  // cleared because its lambda holds `this`, which dies with the fixture.
  void TearDown() override {
    rt.reset();
    MenuClock::Set(nullptr);
    SetLevelShippedCheck(nullptr);
    LevelCounts::SetSource(nullptr);
    LevelCounts::Reset();
    SetPrefs(nullptr);
  }
  void Start() {
    BuildScene(true);
    Frames(2);
  }
  // Converts seconds to frames at 60 a second. Adding 0.5 rounds to the nearest frame, so a
  // product that lands just under a whole number doesn't lose one: 2.5 s gives 150 frames. It
  // leaves `now` alone.
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // A finger on the widget at `path` (from the scene root), lifted, and the press played out.
  void Tap(const std::string& path) {
    // With no locator installed the position is empty, and the assertion below reports the path
    // instead of calling an empty function.
    auto at = eng::InputScript::locateWidget ? eng::InputScript::locateWidget(path) : std::nullopt;
    // A fatal assertion in a helper leaves only the helper. After a failed lookup the calling test
    // carries on without the tap, so its later failures may just follow from this one.
    ASSERT_TRUE(at) << path;
    // Press and release are queued in separate frames so the UI sees a finger go down and then up.
    // The 20 frames after the release, a third of a second, let the button's reaction and the
    // screen change finish.
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Down, *at);
    Frames(1);
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Up, *at);
    Frames(20);
  }
  // The back key is Escape here, pressed and released in separate frames and given the same
  // settling time as a tap.
  void Back() {
    eng::Input::Get().QueueKey(eng::Key::Escape, true);
    Frames(1);
    eng::Input::Get().QueueKey(eng::Key::Escape, false);
    Frames(20);
  }
  // Records a win: state 2 is a won level, where state 1 is a skipped one. The level also becomes
  // the stored current level, meaning the last one passed, so after Won(4, 3) the next level to
  // play is 5. Loops call it in rising order so that the highest level is stored last.
  void Won(int level, int stars, GameMode m = GameMode::Normal) {
    auto& p = PrefInfo1::Get();
    p.SaveStateLevel(level, m, 2);
    p.SetCurrentLevel(level, m);
    p.SetStarOfLevel(level, stars, m);
  }
  static std::string Text(const eng::Handle<eng::Text>& t) { return t ? t->text : "<none>"; }
  // True only if the object and its parents are active. A null object counts as hidden, so an
  // EXPECT_FALSE on this also passes when the object doesn't exist.
  static bool Shown(const eng::GameObject* g) { return g && g->activeInHierarchy(); }
  // The button at zero-based position `k` on the page, not the button of level `k`. Widget names
  // count from one, so Slot(2) is the widget "Level3", and on page 2 it carries level 9.
  LevelButton* Slot(int k) { return dynamic_cast<LevelButton*>(LevelButtonManager::Instance->list[static_cast<size_t>(k)].get()); }
  // The card of a chapter, counted from one. It reads through MenuController::Instance, so Start()
  // must have built the scene.
  ChapterButton* Card(int chapter) {
    return dynamic_cast<ChapterButtonManager*>(MenuController::Instance->buttonManager.get())->Button(chapter);
  }
  void OpenChapters() { Tap("Main/Pages/Home/ChapterButton"); }
  // Opens the chapter menu if needed, turns to the chapter's page and taps its card. A locked
  // chapter can be passed too: the tap is still sent, but the chapter menu stays open.
  void OpenChapter(int ch) {
    if (!MenuController::Instance->visible()) OpenChapters();
    auto* mgr = dynamic_cast<ChapterButtonManager*>(MenuController::Instance->buttonManager.get());
    // Subtracting one before the division keeps a page's last chapter on its own page: chapter
    // kChaptersPerPage gives page 1 and the one after it gives page 2.
    mgr->ShowPage((ch - 1) / kChaptersPerPage + 1);
    Frames(1);
    Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter" + std::to_string(ch) + "/Card");
  }
  // Cuts the time out of its rich-text tag, from after the first '>' up to the first "</":
  // "<b>00:01:00</b>" gives "00:01:00". With neither mark present, both searches return npos, the
  // unsigned arithmetic wraps to position 0 with unlimited length, and the whole text comes back.
  static std::string Countdown(NotiBuyChapter* n) {
    std::string t = n->countDownText->text;
    auto a = t.find('>'), b = t.find("</");
    return t.substr(a + 1, b - a - 1);
  }
};

// ---------- the path of a new player ----------

TEST_F(Menus, ANewPlayerGoesFromHomeToALevelAndBackByTaps) {
  Start();
  EXPECT_EQ(c->current, screen::home);
  EXPECT_EQ(Text(HomeController::Instance->currentLevelText), "LEVEL 1");
  OpenChapters();
  EXPECT_EQ(c->current, screen::menuchap);
  EXPECT_TRUE(MenuController::Instance->visible());
  EXPECT_FALSE(HomeController::Instance->visible());
  EXPECT_FALSE(Card(1)->isLock);
  EXPECT_TRUE(Card(2)->isLock);
  // A locked chapter ignores the tap.
  Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter2/Card");
  EXPECT_TRUE(MenuController::Instance->visible());
  Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter1/Card");
  EXPECT_EQ(c->current, screen::menulevel);
  EXPECT_TRUE(LevelButtonManager::Instance->visible());
  EXPECT_EQ(Text(LevelButtonManager::Instance->modeNameText), "CHAPTER 1");
  Tap("Main/Pages/MenuLevel/Buttons/Level1/Face");
  EXPECT_EQ(c->current, screen::game);
  EXPECT_EQ(gc->selectedLevelData->level, 1);
  EXPECT_FALSE(gc->setUpFailed);
  EXPECT_FALSE(LevelButtonManager::Instance->visible());
  EXPECT_FALSE(Shown(HomeController::Instance->menuObj->gameObject())) << "the home scenery stays out of play";
  Back();
  EXPECT_EQ(c->current, screen::menulevel);
  EXPECT_TRUE(LevelButtonManager::Instance->visible());
  // The top bar's home button leads home, whose play button plays the next level.
  Tap("Main/Top/TopUI/MenuTop/HomeButton");
  EXPECT_EQ(c->current, screen::home);
  // The win is written behind the back of a home screen that is already open. Going home again
  // makes the screen read the preferences anew, so the label moves on to level 2.
  Won(1, 3);
  c->OnClickButtonHome();
  Frames(2);
  EXPECT_EQ(Text(HomeController::Instance->currentLevelText), "LEVEL 2");
  Tap("Main/Pages/Home/PlayButton");
  EXPECT_EQ(gc->selectedLevelData->level, 2);
  EXPECT_EQ(c->prev, screen::home);
}

// ---------- the level list ----------

TEST_F(Menus, TenLevelsMakeTwoPagesTurnedByTheArrows) {
  // Normal level 50 is past the 45 levels that open the modes, so the tap on hard mode reaches its
  // list instead of the lock message.
  store.SetInt("CurrentLevel", 50);
  Start();
  HomeController::Instance->OpenChallenge();
  Frames(2);
  Tap("Main/Pages/ModeMenu/HardMode");
  auto* list = LevelButtonManager::Instance;
  ASSERT_TRUE(list->visible());
  EXPECT_EQ(list->mode, GameMode::Challenge);
  EXPECT_EQ(Text(list->modeNameText), "HARD MODE");
  // The texts sit inside the arrow buttons, so the parent's visibility tells whether an arrow is
  // offered.
  auto arrows = [&] {
    return std::pair{Shown(list->prevChapterText->gameObject()->parent()), Shown(list->nextChapterText->gameObject()->parent())};
  };
  // What a page should look like: the level on its first button, how many buttons are in use, and
  // which arrows show.
  struct Page {
    int first;
    int shown;
    bool prev, next;
  };
  // Checks all buttons of the page, including the unused ones. For {7, 4, true, false}, buttons 0
  // to 3 carry levels 7 to 10, buttons 4 and 5 must be hidden, and only the back arrow shows. The
  // level on a hidden button isn't checked.
  auto check = [&](Page p) {
    for (int k = 0; k < kLevelsPerPage; ++k) {
      EXPECT_EQ(Shown(Slot(k)->gameObject()), k < p.shown) << "button " << k;
      if (k < p.shown) {
        EXPECT_EQ(Slot(k)->level, p.first + k);
      }
    }
    EXPECT_EQ(arrows(), std::pair(p.prev, p.next));
  };
  EXPECT_EQ(list->currentPage, 1);
  check({1, 6, false, true});
  Tap("Main/Pages/MenuLevel/NextPage");
  EXPECT_EQ(list->currentPage, 2);
  check({7, 4, true, false});
  list->NextChapter();  // past the last page stays there
  check({7, 4, true, false});
  Tap("Main/Pages/MenuLevel/PrevPage");
  check({1, 6, false, true});
  list->Previoushapter();  // there is no page 0
  EXPECT_EQ(list->currentPage, 1);
  check({1, 6, false, true});
}

TEST_F(Menus, LevelButtonsShowFinishedCurrentAndLockedLevels) {
  // Levels 1 to 4 are won, level 2 with two stars and the others with three. That makes level 5
  // the current one and level 6 the first locked one, which gives the four looks checked below.
  for (int l = 1; l <= 4; ++l) Won(l, l == 2 ? 2 : 3);
  Start();
  OpenChapter(1);
  struct Case {
    int level;
    bool unlocked, current, lock;
    int stars;
  };
  for (const Case& k : {Case{1, true, false, false, 3}, Case{2, true, false, false, 2}, Case{5, true, true, false, 0},
                        Case{6, false, false, true, 0}}) {
    LevelButton* b = Slot(k.level - 1);
    SCOPED_TRACE(k.level);
    EXPECT_EQ(b->isUnlocked, k.unlocked);
    EXPECT_EQ(b->isCurrentLevel, k.current);
    EXPECT_EQ(Shown(b->lockImg.get()), k.lock);
    EXPECT_EQ(b->anim->GetBool("Current"), k.current);
    // The order of the tests matters: the current level is unlocked as well, so it must be picked
    // out before the finished colour is chosen.
    const eng::Color want = k.current ? b->levelTextCurrentColor : k.lock ? b->levelTextLockColor : b->levelTextFinishColor;
    EXPECT_EQ(b->levelText->color, want);
    // Four pictures for four states. A finished level gets normalImg only with all three stars;
    // level 2 with its two stars gets unFinishImg.
    EXPECT_EQ(b->levelPanel->sprite, k.lock ? b->lockLvImg : k.current ? b->selectedImg : k.stars == 3 ? b->normalImg : b->unFinishImg);
    int lit = 0;
    // A star counts as lit only when it is shown and fully opaque, so one that is shown but faded
    // adds nothing.
    for (auto& s : b->stars) lit += Shown(s.get()) && s->GetComponent<eng::Image>()->color.a == 1;
    EXPECT_EQ(lit, k.stars);
  }
}

TEST_F(Menus, ACardSaysWhatThePlayerDidAndShowsCountsOnlyWhereThereAreAny) {
  Won(1, 3);
  Won(2, 2);
  // State 1 marks level 3 as skipped. It becomes the current level without earning stars, so level
  // 4 is next to play and level 5 stays locked.
  PrefInfo1::Get().SaveStateLevel(3, GameMode::Normal, 1);
  PrefInfo1::Get().SetCurrentLevel(3, GameMode::Normal);
  // The cached counts of level 2 in normal mode, winners before players. No other level has an
  // entry, so only its card may show the counts panel.
  store.SetString("UserPass2_0", "7/9");
  Start();
  OpenChapter(1);
  struct Case {
    int level;
    const char* result;
    bool skipMark, counts;
  };
  for (const Case& k : {Case{1, "PERFECT!", false, false}, Case{2, "WON 2/3", false, true}, Case{3, "SKIPPED", true, false},
                        Case{4, "PLAY", false, false}, Case{5, "LOCKED", false, false}}) {
    LevelButton* b = Slot(k.level - 1);
    SCOPED_TRACE(k.level);
    EXPECT_EQ(Text(b->resultText), k.result);
    EXPECT_EQ(Shown(b->skippedMark.get()), k.skipMark);
    EXPECT_EQ(Shown(b->countsPanel.get()), k.counts);
    if (k.skipMark) {
      for (auto& s : b->stars) EXPECT_FALSE(Shown(s.get())) << "a skip earns no stars to show";
    }
  }
}

TEST_F(Menus, ALockedLevelOrChapterShakesAndSaysWhy) {
  Start();
  OpenChapter(1);
  auto* toast = LevelButtonManager::Instance->gameObject()->Find("Toast");
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(Shown(toast));
  // Slot(2) is the same button as "Level3" in the path below, because slots count from zero and
  // names from one.
  auto* slot = Slot(2)->GetComponent<eng::RectTransform>();
  const float rest = slot->anchoredPosition.x;
  const std::string path = "Main/Pages/MenuLevel/Buttons/Level3/Face";
  auto at = eng::InputScript::locateWidget(path);
  ASSERT_TRUE(at);
  // The tap is sent by hand because Tap() would run 20 frames after the release, and the shake has
  // to be measured in those frames.
  eng::Input::Get().QueuePointer(eng::Input::PointerAction::Down, *at);
  Frames(1);
  eng::Input::Get().QueuePointer(eng::Input::PointerAction::Up, *at);
  float moved = 0;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    // The shake can go to either side and end where it began, so the largest distance over 30
    // frames is kept instead of the last position.
    moved = std::max(moved, std::abs(slot->anchoredPosition.x - rest));
  }
  EXPECT_GT(moved, 5.0f);
  EXPECT_TRUE(Shown(toast));
  // Level 3 was tapped but the message names level 1, the level the player can play now, not the
  // one just before the tapped level.
  EXPECT_EQ(toast->Find("Text")->GetComponent<eng::Text>()->text, "FINISH LEVEL 1 FIRST");
  Seconds(2.5f);
  EXPECT_FLOAT_EQ(slot->anchoredPosition.x, rest);
  EXPECT_FALSE(Shown(toast));
  // Level 0 means that no level has been chosen, so the locked tap didn't start anything.
  EXPECT_EQ(gc->selectedLevelData->level, 0);

  c->OnClickButtonHome();
  Frames(2);
  OpenChapters();
  Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter3/Card");
  auto* chapterToast = MenuController::Instance->gameObject()->Find("Toast");
  ASSERT_TRUE(Shown(chapterToast));
  // Unlike the level message, this one names the chapter just before the tapped one, although
  // chapter 2 is itself still locked for a new player.
  EXPECT_EQ(chapterToast->Find("Text")->GetComponent<eng::Text>()->text, "FINISH CHAPTER 2 FIRST");
}

TEST_F(Menus, LockedLevelsIgnoreTapsUntilTheTestSwitchIsOn) {
  Start();
  OpenChapter(1);
  Tap("Main/Pages/MenuLevel/Buttons/Level3/Face");
  EXPECT_TRUE(LevelButtonManager::Instance->visible());
  EXPECT_EQ(c->current, screen::menulevel);
  EXPECT_EQ(gc->selectedLevelData->level, 0);
  // The switch is set while the list is open and the same button is tapped again, so it must take
  // effect without the list being rebuilt.
  c->isTest = true;
  Tap("Main/Pages/MenuLevel/Buttons/Level3/Face");
  EXPECT_EQ(gc->selectedLevelData->level, 3);
  EXPECT_EQ(c->current, screen::game);
  // The test switch opens locked chapters too.
  c->OnClickButtonHome();
  Frames(2);
  OpenChapter(5);
  EXPECT_TRUE(LevelButtonManager::Instance->visible());
  // Chapters hold 12 levels, so chapter 5 starts at 4 * 12 + 1 = 49.
  EXPECT_EQ(Slot(0)->level, 49);
}

TEST_F(Menus, ServerCountsCountUpAndALateAnswerStaysWithItsLevel) {
  std::vector<HeldSource::Req> reqs;
  // The source must be in place before the scene is built, so that no request of the level list
  // misses it.
  LevelCounts::SetSource(std::make_unique<HeldSource>(&reqs));
  store.SetString("UserPass2_0", "7/9");
  Start();
  OpenChapter(1);
  // Opening the page asks for the counts of its six levels. The test counts from the end of the
  // vector, so requests made earlier don't matter: size - 6 is level 1 and size - 1 is level 6.
  ASSERT_GE(reqs.size(), 6u);
  EXPECT_EQ(Slot(1)->shownWinners(), 7) << "the cached counts show before the answer";
  EXPECT_EQ(reqs[reqs.size() - 6].levelId, 90001);
  reqs[reqs.size() - 6].reply("40/100");
  Frames(1);
  // One frame after the answer the number is on its way, above 0 and below 100. This shows that it
  // counts up instead of jumping; a second later it has arrived.
  EXPECT_GT(Slot(0)->shownPlayers(), 0);
  EXPECT_LT(Slot(0)->shownPlayers(), 100);
  Frames(60);
  EXPECT_EQ(Text(Slot(0)->winnerText), "40");
  EXPECT_EQ(Text(Slot(0)->playingText), "100");
  EXPECT_EQ(store.GetString("UserPass1_0", ""), "40/100");
  // No counts keep the cache; a failure shows 0/0.
  reqs[reqs.size() - 5].reply("");
  reqs[reqs.size() - 4].reply("0/0");
  Frames(60);
  EXPECT_EQ(Text(Slot(1)->winnerText), "7");
  EXPECT_EQ(Text(Slot(2)->playingText), "0");
  // The page turns before level 6 is answered: the answer is kept for level 6 only.
  auto late = reqs[reqs.size() - 1].reply;
  LevelButtonManager::Instance->NextChapter();
  Frames(1);
  late("5/8");
  Frames(60);
  // Slot 5 held level 6 and now holds level 12. The late "5/8" must not appear on this button, yet
  // it must still be cached under level 6.
  EXPECT_EQ(Slot(5)->level, 12);
  EXPECT_NE(Text(Slot(5)->winnerText), "5");
  EXPECT_EQ(store.GetString("UserPass6_0", ""), "5/8");
}

// ---------- the chapter menu ----------

TEST_F(Menus, ChapterCountsAndTheBestMarks) {
  struct Case {
    int twoStarLevel;  // 0: every level at 3 stars
    bool best;
  };
  for (Case k : {Case{0, true}, Case{7, false}}) {
    SCOPED_TRACE(k.twoStarLevel);
    // Each case starts from an empty store, so stars of the case before can't count. It is filled
    // before Start() builds a scene that reads it.
    store = eng::KeyValueStore::InMemory();
    SetPrefs(&store);
    for (int l = 1; l <= 12; ++l) Won(l, l == k.twoStarLevel ? 2 : 3);
    Start();
    OpenChapters();
    ChapterButton* b = Card(1);
    EXPECT_EQ(Text(b->levelText), "12/12");
    EXPECT_EQ(Text(b->starText), k.best ? "36/36" : "35/36");
    EXPECT_EQ(Shown(b->bestImg.get()), k.best);
    EXPECT_FALSE(Card(2)->isLock) << "chapter 2 opens once its first level is reached";
    // The total is three stars for each of the 402 normal levels, 1206. The twelve levels won give
    // 36 of them, or 35 when level 7 has only two.
    EXPECT_EQ(Text(MenuController::Instance->starText), std::string(k.best ? "36" : "35") + "/1206");
    EXPECT_FALSE(Shown(MenuController::Instance->bestStarObj.get()));
  }
  // The summary's best mark needs every star of the mode.
  for (int l = 1; l <= 402; ++l) PrefInfo1::Get().SetStarOfLevel(l, 3, GameMode::Normal);
  c->PrepareMenu(false);
  EXPECT_TRUE(Shown(MenuController::Instance->bestStarObj.get()));
}

TEST_F(Menus, ThePremiumChapterOfTheNextLevelOffersItsNotice) {
  // 120 levels are ten chapters of 12, so the next level is 121, the first of chapter 11. One star
  // each is enough: progress opens chapters, not stars.
  for (int l = 1; l <= 120; ++l) Won(l, 1);
  Start();
  OpenChapters();
  EXPECT_FALSE(Card(10)->isLock);
  ChapterButton* premium = Card(11);
  EXPECT_TRUE(premium->isLock);
  EXPECT_TRUE(premium->isCurrentPremium);
  EXPECT_TRUE(Shown(premium->buttonUnLockNow.get()));
  EXPECT_FALSE(Card(12)->isCurrentPremium);
  EXPECT_TRUE(Shown(Card(12)->currentPremiumChapterImg.get())) << "a later premium chapter is marked but closed";
  // Not the current premium chapter: nothing happens.
  OpenChapter(12);
  EXPECT_TRUE(MenuController::Instance->visible());
  // The card itself, beside its unlock-now button.
  Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter11/Card/Name");
  auto* notice = c->notiBuyChapter.get();
  ASSERT_TRUE(notice->visible());
  EXPECT_EQ(notice->chap, 11);
  EXPECT_EQ(c->placePremium, "menu");
  EXPECT_EQ(c->current, screen::endchapter);
  EXPECT_EQ(Countdown(notice), "00:01:00");
}

// ---------- premium clocks ----------

TEST_F(Menus, PremiumCountdownUnlocksAtZeroAndKeepsTimeWhileClosedOrAway) {
  for (int l = 1; l <= 120; ++l) Won(l, 1);
  Start();
  auto* notice = c->notiBuyChapter.get();
  // Refreshes the chapter menu and presses the unlock button of chapter 11's card, by a direct
  // call instead of a tap.
  auto open = [&] {
    c->PrepareMenu(false);
    Frames(1);
    Card(11)->OnClickButtonUnLock();
    Frames(1);
  };
  open();
  EXPECT_EQ(Countdown(notice), "00:01:00");
  Seconds(20);
  // Moves the wall clock along with the 20 seconds of frames, so that the time noted when the
  // notice closes fits what the countdown shows.
  now += 20s;
  EXPECT_EQ(Countdown(notice), "00:00:40");
  notice->Close();
  now += 30s;
  open();
  // 60 seconds less 20 with the notice open and 30 with it closed leaves 10.
  EXPECT_EQ(Countdown(notice), "00:00:10") << "the clock ran on while the notice was closed";
  // Eleven seconds of frames pass the remaining ten. `now` stands still here, so the running
  // countdown alone must reach zero and unlock the chapter.
  Seconds(11);
  // Chapter state 0 means open.
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(11), 0);
  EXPECT_FALSE(notice->visible());
  EXPECT_FALSE(Card(11)->isLock) << "the open chapter menu shows the chapter open";

  // Two minutes in the background while the notice of the next premium chapter is open.
  for (int l = 121; l <= 132; ++l) Won(l, 1);
  open();
  c->PrepareMenu(false);
  Frames(1);
  Card(12)->OnClickButtonUnLock();
  Frames(1);
  EXPECT_EQ(notice->chap, 12);
  EXPECT_EQ(Countdown(notice), "00:02:00");
  // Going to the background and coming back, with 121 seconds between them on the wall clock. That
  // is one more than the 120 on the countdown, and only two frames run afterwards, so the unlock
  // has to come from the time spent away.
  notice->OnApplicationPause(true);
  now += 121s;
  notice->OnApplicationFocus(true);
  Frames(2);
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(12), 0);
  EXPECT_FALSE(notice->visible());
}

TEST_F(Menus, ThePreviousChapterFinishedLeavesNoTimeToTheNextChapter) {
  // Chapter 11's clock ran out; chapter 12's notice is shown for the first time.
  store.SetFloat("noti_time_premiumchapter_countdown_time", -3);
  PrefInfo::SetDate("noti_time_premiumchapter_countdown", now - 1h);
  for (int l = 1; l <= 132; ++l) Won(l, 1);
  Start();
  c->PrepareMenu(false);
  Frames(1);
  Card(12)->OnClickButtonUnLock();
  Frames(3);
  EXPECT_TRUE(c->notiBuyChapter->visible());
  EXPECT_EQ(Countdown(c->notiBuyChapter.get()), "00:02:00");
  EXPECT_NE(PrefInfo1::Get().GetChapterState(12), 0);
}

TEST_F(Menus, StartUpOpensPremiumChaptersWhoseTimeHasPassed) {
  // Both chapters were stamped three minutes ago, before the scene is built, because the check
  // runs at start-up. Three minutes cover the two that chapter 12 waits but not the five of
  // chapter 13.
  PrefInfo::SetDate("AutoUnlockPremiumChapter12", now - 3min);
  PrefInfo::SetDate("AutoUnlockPremiumChapter13", now - 3min);
  PrefInfo1::Get().InitChapterState(11);
  Start();
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(12), 0);
  EXPECT_EQ(PrefInfo1::Get().GetChapterState(13), 2) << "chapter 13 waits 5 minutes";
}

// ---------- the home screen ----------

TEST_F(Menus, HomeLabelAndPlayButtonFollowTheBonusPoints) {
  // Reports each level as shipped, so a bonus level is never passed over for that reason and only
  // progress and the remote switch decide.
  SetLevelShippedCheck([](GameMode, int) { return true; });
  struct Case {
    int current;          // stored current normal level
    int coinDone;         // coin levels won before
    bool special;         // the remote switch
    const char* label;
    GameMode mode;
    int level;
  };
  // A bonus comes after each 15 normal levels: 15 leads to coin level 1, 30 to 2 and 45 to 3. It
  // is offered only until it is won, so at 15 with coin level 1 done the label goes on to level
  // 16. At 16 no bonus is due, even though coin level 1 was never won.
  for (const Case& k : {Case{15, 0, true, "PLAY SPECIAL LEVEL", GameMode::Coin, 1},
                        Case{15, 1, true, "LEVEL 16", GameMode::Normal, 16},
                        Case{16, 0, true, "LEVEL 17", GameMode::Normal, 17},
                        Case{30, 1, true, "PLAY SPECIAL LEVEL", GameMode::Coin, 2},
                        Case{45, 2, true, "PLAY SPECIAL LEVEL", GameMode::Coin, 3},
                        Case{15, 0, false, "PLAY SPECIAL LEVEL", GameMode::Normal, 16}}) {
    SCOPED_TRACE(k.label + std::to_string(k.current));
    store = eng::KeyValueStore::InMemory();
    SetPrefs(&store);
    store.SetInt("CurrentLevel", k.current);
    for (int i = 1; i <= k.coinDone; ++i) PrefInfo1::Get().SaveStateLevel(i, GameMode::Coin, 2);
    store.SetInt("ActiveSpecialLevel", k.special ? 1 : 0);
    Start();
    EXPECT_EQ(Text(HomeController::Instance->currentLevelText), k.label);
    Tap("Main/Pages/Home/PlayButton");
    ASSERT_TRUE(c->levelDataTest);
    EXPECT_EQ(c->levelDataTest->mode, k.mode);
    EXPECT_EQ(c->levelDataTest->level, k.level);
    EXPECT_EQ(c->prev, screen::home);
  }
}

TEST_F(Menus, AfterTheLastLevelEveryPlayIsARandomReplay) {
  Won(402, 3);
  Start();
  EXPECT_EQ(Text(HomeController::Instance->currentLevelText), "PLAY RANDOM LEVEL");
  std::set<int> drawn;
  for (int i = 0; i < 4; ++i) {
    // Playing leaves the home screen, so each round goes back there before it taps the play button
    // again.
    c->OnClickButtonHome();
    Frames(2);
    Tap("Main/Pages/Home/PlayButton");
    ASSERT_TRUE(c->levelDataTest);
    EXPECT_EQ(c->levelDataTest->mode, GameMode::Normal);
    EXPECT_GE(c->levelDataTest->level, 30);
    EXPECT_LE(c->levelDataTest->level, 402);
    drawn.insert(c->levelDataTest->level);
  }
  // Four draws from levels 30 to 402, 373 in all, should not all be the same. The set keeps
  // distinct levels, so more than one entry proves that the level changes between plays.
  EXPECT_GT(drawn.size(), 1u);
}

TEST_F(Menus, AnUnshippedBonusLevelIsPassedOverForTheNormalLevel) {
  // Only normal levels count as shipped. Level 15 is a bonus point, but its coin level can't be
  // offered, so the label names level 16.
  SetLevelShippedCheck([](GameMode m, int) { return m == GameMode::Normal; });
  store.SetInt("CurrentLevel", 15);
  Start();
  EXPECT_EQ(Text(HomeController::Instance->currentLevelText), "LEVEL 16");
}

// ---------- the mode menu ----------

TEST_F(Menus, ModesOpenAfterTheNormalLevelsTheGateAsks) {
  struct Case {
    int normal;
    bool opens;
  };
  // The two sides of the gate: 44 normal levels bring up the lock message, 45 open the list. The
  // star mode button opens GameMode::Special.
  for (Case k : {Case{44, false}, Case{45, true}}) {
    SCOPED_TRACE(k.normal);
    store = eng::KeyValueStore::InMemory();
    SetPrefs(&store);
    store.SetInt("CurrentLevel", k.normal);
    Start();
    Tap("Main/Pages/Home/Mid/ModeButton");
    EXPECT_EQ(c->current, screen::challengemenu);
    Tap("Main/Pages/ModeMenu/StarMode");
    EXPECT_EQ(LevelButtonManager::Instance->visible(), k.opens);
    EXPECT_EQ(c->messagePanel->visible(), !k.opens);
    if (!k.opens) EXPECT_EQ(Text(c->messagePanel->title), "CHALLENGE");
    else EXPECT_EQ(LevelButtonManager::Instance->mode, GameMode::Special);
  }
}

TEST_F(Menus, TheBackKeyClosesTheModesLockMessageAndStaysOnTheModes) {
  Start();
  Tap("Main/Pages/Home/Mid/ModeButton");
  ASSERT_EQ(c->current, screen::challengemenu);
  Tap("Main/Pages/ModeMenu/HardMode");
  ASSERT_TRUE(c->messagePanel->visible());
  Back();
  Frames(30);
  EXPECT_FALSE(c->messagePanel->visible());
  EXPECT_EQ(c->current, screen::challengemenu);
  EXPECT_TRUE(ChallengeButtonManager::Instance->visible());
  // A box that waits for its answer keeps it.
  bool answered = false;
  // The same panel is set up with an answer callback this time. The back key must neither close it
  // nor run the callback, since either would settle the question for the player.
  c->messagePanel->SetUp("ASK", "Sure?", [&answered] { answered = true; });
  Frames(30);
  Back();
  Frames(30);
  EXPECT_TRUE(c->messagePanel->visible());
  EXPECT_FALSE(answered);
}

TEST_F(Menus, AModeFullyWonShowsComingSoon) {
  store.SetInt("CurrentLevel", 60);
  // Ten is the last hard level, so the mode is fully won. Normal level 60 is well past the mode
  // gate and still leaves normal levels to play, which is why the notice offers the normal button
  // and not the random one.
  store.SetInt("CurrentLevelChallenge", 10);
  Start();
  Tap("Main/Pages/Home/Mid/ModeButton");
  auto* hard = ChallengeButtonManager::Instance->buttons[0].get();
  EXPECT_EQ(Text(hard->levelText), "10/10");
  EXPECT_TRUE(Shown(hard->completeMark.get()));
  HomeController::Instance->PlayChallenge(GameMode::Challenge);
  Frames(2);
  auto* soon = c->notiComingSoon.get();
  ASSERT_TRUE(soon->visible());
  EXPECT_EQ(c->current, screen::endchapter);
  // rfind with start position 0 can match only at the very beginning, so this tests how the
  // message starts and leaves the rest of the text free.
  EXPECT_EQ(soon->messageText->text.rfind("You've just finished 10 levels!\n", 0), 0u);
  EXPECT_TRUE(Shown(soon->playNormalBtn.get()));
  EXPECT_FALSE(Shown(soon->playRandomBtn.get()));
  // Its close button goes home.
  Tap("Main/Popups/NotiComingSoon/Card/CloseButton");
  Frames(20);
  EXPECT_EQ(c->current, screen::home);
}

TEST_F(Menus, TheCoinRowOpensEveryCoinLevelThePlayerHasReached) {
  SetLevelShippedCheck([](GameMode, int) { return true; });
  struct Case {
    const char* what;
    int normal;
    std::vector<int> won, open, locked;
  };
  // Up to the campaign's end, coin level n opens at normal level 15 * n: 45 opens 1 to 3, and 402
  // opens 26, since 402 / 15 is 26 and a rest. Later ones open one at a time, each by winning the
  // one before: with 28 won, 29 is open and 30 is not. A coin level already won stays open
  // whatever the progress, as 7 does at 45, without opening 8.
  const Case cases[] = {
      {"before the first bonus", 14, {}, {}, {1}},
      {"the first bonus", 15, {}, {1}, {2}},
      {"a special bonus pin leads ahead", 45, {7}, {1, 2, 3, 7}, {4, 8}},
      {"the campaign's last bonus", 402, {}, {1, 26}, {27}},
      {"past it, one by one", 402, {7, 26, 27, 28}, {7, 27, 28, 29}, {30}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    store = eng::KeyValueStore::InMemory();
    SetPrefs(&store);
    store.SetInt("CurrentLevel", k.normal);
    for (int n : k.won) Won(n, 3, GameMode::Coin);
    Start();
    for (int n : k.open) EXPECT_TRUE(CoinLevelOpen(n)) << n;
    for (int n : k.locked) EXPECT_FALSE(CoinLevelOpen(n)) << n;
  }
  EXPECT_EQ(LastBonusCoinLevel(), 26);
  // The last case through the menus: the row counts the wins, the list opens 29, not 30, and
  // a level won before plays again.
  Tap("Main/Pages/Home/Mid/ModeButton");
  // Uses the scene and store left by the last case of the loop. The coin row is the last of the
  // mode buttons, and its text counts the four wins out of 30 levels.
  auto* row = ChallengeButtonManager::Instance->buttons.back().get();
  ASSERT_EQ(row->mode, GameMode::Coin);
  EXPECT_EQ(Text(row->levelText), "4/30");
  EXPECT_FALSE(Shown(row->lockMark.get()));
  Tap("Main/Pages/ModeMenu/CoinMode");
  ASSERT_TRUE(LevelButtonManager::Instance->visible());
  EXPECT_EQ(LevelButtonManager::Instance->mode, GameMode::Coin);
  EXPECT_EQ(Text(LevelButtonManager::Instance->modeNameText), "COIN MODE");
  EXPECT_FALSE(Shown(LevelButtonManager::Instance->starProgressPanel.get())) << "coin levels hold no stars";
  // Four steps from page 1 lead to page 5, whose first level is 4 * 6 + 1 = 25. Slot 4 is then
  // level 29, and slot 5, the widget "Level6", is level 30.
  for (int page = 1; page < 5; ++page) LevelButtonManager::Instance->NextChapter();
  Frames(2);
  ASSERT_EQ(Slot(4)->level, 29);
  EXPECT_TRUE(Slot(4)->isUnlocked);
  EXPECT_FALSE(Slot(5)->isUnlocked);
  EXPECT_FALSE(Slot(4)->isCurrentLevel);
  Tap("Main/Pages/MenuLevel/Buttons/Level6/Face");
  EXPECT_EQ(LevelButtonManager::Instance->gameObject()->Find("Toast")->Find("Text")->GetComponent<eng::Text>()->text,
            "WIN COIN LEVEL 29 FIRST");
  // Waits until the toast has gone before the list is used again.
  Seconds(2.5f);
  // Three steps back lead to page 2, where level 7 is on the first button. It was won out of
  // order, and a tap must still start it.
  for (int page = 5; page > 2; --page) LevelButtonManager::Instance->Previoushapter();
  Frames(2);
  ASSERT_EQ(Slot(0)->level, 7);
  Tap("Main/Pages/MenuLevel/Buttons/Level1/Face");
  EXPECT_EQ(c->current, screen::game);
  EXPECT_EQ(gc->selectedLevelData->mode, GameMode::Coin);
  EXPECT_EQ(gc->selectedLevelData->level, 7);
  EXPECT_FALSE(gc->setUpFailed);
}

TEST_F(Menus, TheCoinRowIsLockedUntilTheFirstBonusAndSaysWhy) {
  // One level short of the first bonus at 15.
  store.SetInt("CurrentLevel", 14);
  Start();
  Tap("Main/Pages/Home/Mid/ModeButton");
  EXPECT_TRUE(Shown(ChallengeButtonManager::Instance->buttons.back()->lockMark.get()));
  Tap("Main/Pages/ModeMenu/CoinMode");
  EXPECT_FALSE(LevelButtonManager::Instance->visible());
  ASSERT_TRUE(c->messagePanel->visible());
  EXPECT_EQ(Text(c->messagePanel->title), "COIN MODE");
}

// ---------- the home scenery ----------

TEST_F(Menus, TheSceneryRebuildsAfterACutAndNeverCountsForALevel) {
  Start();
  MenuObjects* scenery = HomeController::Instance->menuObj.get();
  ASSERT_TRUE(scenery && scenery->current);
  // The count is compared with this starting value, since the scenery has already been built at
  // least once by now.
  const int builds = scenery->rebuilds();
  eng::GameObject* first = scenery->current.get();
  scenery->current->GetComponentInChildren<Rope>()->Slice();
  // Tells the scenery of the cut directly, after the rope itself is cut. The rebuild must wait:
  // after half a second the old set still hangs there, and after 1.2 seconds it has been replaced
  // exactly once.
  scenery->OnSlice();
  Seconds(0.5f);
  EXPECT_EQ(scenery->current.get(), first);
  Seconds(0.7f);
  EXPECT_EQ(scenery->rebuilds(), builds + 1);
  EXPECT_NE(scenery->current.get(), first);

  // Play a level, come home, and knock the scenery's pins: the level left behind hears nothing.
  Tap("Main/Pages/Home/PlayButton");
  EXPECT_FALSE(scenery->gameObject()->activeInHierarchy());
  EXPECT_FALSE(scenery->current) << "no scenery body stays in the world during play";
  // The map of the level just started. It is kept while the player goes home, so that its pin
  // counter can be compared before and after.
  LevelMap* map = gc->levelMap.get();
  ASSERT_TRUE(map);
  c->OnClickButtonHome();
  Frames(2);
  ASSERT_TRUE(scenery->current);
  const int knocked = map->currentPin;
  // The scenery uses the same Pin type as the levels, so its pins could report to the level that
  // was left. Knocking them all must change neither that level's count nor its won flag.
  for (Pin* p : scenery->current->GetComponentsInChildren<Pin>()) p->Explode({3, 3, 0});
  Frames(5);
  EXPECT_EQ(map->currentPin, knocked);
  EXPECT_FALSE(gc->isWon);
  EXPECT_EQ(c->current, screen::home);
}

// ---------- legible at phone size ----------

// Each visible line of text under 14 px at 540x960 (28 px of the 1080x1920 layout), after
// best fit and size tags, as "path: size 'text'".
std::vector<std::string> SmallLines() {
  // The layout is 1080 wide and the phone 540, so sizes halve: 28 here is 14 px on the screen.
  constexpr float kSmallest = 28;
  std::vector<std::string> small;
  for (eng::Text* t : eng::CurrentScene().FindObjectsOfType<eng::Text>()) {
    if (!t->gameObject()->activeInHierarchy() || !t->enabled() || t->text.empty()) continue;
    // Looks at the laid-out runs instead of the Text's own size, because best fit and size tags
    // can make a run smaller than the widget asks for.
    for (const eng::TextRun& run : t->Layout()) {
      if (run.text.find_first_not_of(' ') == std::string::npos || run.size >= kSmallest) continue;
      std::string path = t->gameObject()->name();
      // Puts each parent's name in front, from the text up to the root, so a failure names the
      // widget by its full path.
      for (const eng::GameObject* at = t->gameObject()->parent(); at; at = at->parent()) path = at->name() + "/" + path;
      small.push_back(path + ": " + std::to_string(static_cast<int>(run.size)) + " '" + run.text + "'");
    }
  }
  return small;
}
void ExpectLegible(const char* screen) {
  // ADD_FAILURE doesn't stop the test, so one run lists all the small lines of a screen and goes
  // on to the next screen.
  for (const std::string& line : SmallLines()) ADD_FAILURE() << screen << ": " << line;
}

TEST_F(Menus, EveryMenuScreenReadsAtPhoneSize) {
  // Fifteen levels finish chapter 1 and go three into chapter 2, so the lists show mixed states:
  // level 3 is skipped, and the others get one to three stars, for example 2 for level 4 and 3 for
  // level 5.
  for (int level = 1; level <= 15; ++level) {
    if (level == 3) PrefInfo1::Get().SaveStateLevel(3, GameMode::Normal, 1);
    else Won(level, 1 + level % 3);
  }
  // Five-digit counts on level 14, which is in chapter 2, make the counts text long enough to
  // press best fit towards small sizes.
  store.SetString("UserPass14_0", "12345/67890");
  Start();
  ExpectLegible("home");
  OpenChapter(2);
  ExpectLegible("chapters and a level list");
  c->OnClickButtonHome();
  Frames(2);
  Tap("Main/Pages/Home/Mid/ModeButton");
  ExpectLegible("modes");
  // With 15 normal levels hard mode is still locked, so the tap brings up the message whose text
  // is checked next.
  Tap("Main/Pages/ModeMenu/HardMode");
  ASSERT_TRUE(c->messagePanel->visible());
  ExpectLegible("the modes' lock message");
  c->messagePanel->OnClickClose();
  c->OnClickButtonHome();
  Frames(20);
  Tap("Main/Pages/Home/Mid/ShopButton");
  ASSERT_EQ(c->current, screen::shop);
  ExpectLegible("skins");
  c->OnClickButtonHome();
  Frames(20);
  Tap("Main/Top/TopUI/HomeTop/SettingButton");
  ASSERT_EQ(c->current, screen::setting);
  ExpectLegible("settings");
}

TEST_F(Menus, EveryInGameScreenReadsAtPhoneSize) {
  Start();
  eng::InputScript lose;
  // LoadFile returns an error text, empty on success, so a failure prints its reason. The script
  // is attached before the level starts, so its input runs from the level's first frames.
  ASSERT_EQ(lose.LoadFile(AssetPath("levels/normal/002.lose.txt")), "");
  lose.Attach(eng::Input::Get());
  StartLevel(GameMode::Normal, 2);
  Frames(30);
  ExpectLegible("hud");
  auto* over = GameOverPanel::Instance;
  // Waits up to 900 frames, 15 seconds, for the scripted loss and stops as soon as the panel
  // shows. The assertion after it fails if the loss never came.
  for (int i = 0; i < 900 && !over->visible(); ++i) Frames(1);
  ASSERT_TRUE(over->visible());
  Frames(60);
  ExpectLegible("game over");
  // Hides the game over panel so that its lines aren't reported again under the next screen's
  // name.
  over->gameObject()->SetActive(false);
  // The win is set up directly, with two stars, since the level was just lost. The 300 frames give
  // the win panel five seconds to appear and finish its display.
  gc->star = 2;
  gc->DisplayWinGame();
  Frames(300);
  ASSERT_TRUE(WinGamePanel::Instance->visible());
  ExpectLegible("level complete");
}

}  // namespace
