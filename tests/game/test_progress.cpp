/*
 * Checks how game progress is kept in a key-value store: values go through PrefInfo and PrefInfo1,
 * while raw keys are read or written directly to pin their names and ranges. Both classes reach
 * the store through the pointer given to SetPrefs, so a test must install one first and clear it
 * before that store is destroyed. The restart test opens the same file twice, while the SaveData
 * test works on JSON alone and needs no store.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/kv_store.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/progress/save_data.hpp"

using namespace game;

namespace {

// gtest builds a new fixture for each test, so no stored value carries over. TearDown clears the
// shared pointer before the store member is destroyed.
struct ProgressTest : ::testing::Test {
  eng::KeyValueStore store;
  void SetUp() override { SetPrefs(&store); }
  void TearDown() override { SetPrefs(nullptr); }
  // Bound during construction, before SetUp installs the store, so Get() must not depend on a
  // store being there.
  PrefInfo1& p = PrefInfo1::Get();
};

TEST_F(ProgressTest, KeysCarryTheModeAsEachStoreWritesIt) {
  struct Case { GameMode m; const char* star; const char* current; const char* first; };
  // Normal adds no suffix to the star and current-level keys but does add one to the first-open
  // key; the other three modes add theirs to all three.
  for (auto c : {Case{GameMode::Normal, "StarLevel10", "CurrentLevel", "FirstOpen10Normal"},
                 Case{GameMode::Challenge, "StarLevel10Challenge", "CurrentLevelChallenge", "FirstOpen10Challenge"},
                 Case{GameMode::Special, "StarLevel10Special", "CurrentLevelSpecial", "FirstOpen10Special"},
                 Case{GameMode::Coin, "StarLevel10Coin", "CurrentLevelCoin", "FirstOpen10Coin"}}) {
    p.SetStarOfLevel(10, 2, c.m);
    p.SetCurrentLevel(10, c.m);
    PrefInfo::SetFirstOpen(LevelData(10, c.m));
    EXPECT_EQ(store.GetInt(c.star, -1), 2) << c.star;
    EXPECT_EQ(store.GetInt(c.current, -1), 10) << c.current;
    EXPECT_EQ(store.GetInt(c.first, -1), 1) << c.first;
  }
  EXPECT_FALSE(PrefInfo::IsFirstOpen(LevelData(10, GameMode::Special)));
  EXPECT_TRUE(PrefInfo::IsFirstOpen(LevelData(3, GameMode::Special)));
  // Here the mode sits in the middle of the key instead of at its end.
  PrefInfo::SetSelectedLevel(7, GameMode::Coin);
  EXPECT_EQ(store.GetInt("Selected_Coin_Level", 0), 7);
}

TEST_F(ProgressTest, FreshInstallDefaults) {
  EXPECT_EQ(PrefInfo::GetCoin(), 0);
  EXPECT_EQ(PrefInfo::GetBallTier(), 1);
  EXPECT_EQ(PrefInfo::GetPinTier(), 1);
  EXPECT_EQ(PrefInfo::GetCurrentFreePin(), 1);
  EXPECT_EQ(PrefInfo::GetTrialPin(), 0);
  EXPECT_EQ(PrefInfo::GetLanguage(), 0);
  EXPECT_EQ(p.GetCurrentLevel(GameMode::Normal), 0);
  // State 1 is a chapter not yet opened; 0 is unlocked, as the chapter test below shows.
  EXPECT_EQ(p.GetChapterState(3), 1);
  EXPECT_EQ(p.GetBall(0), 1);
  EXPECT_EQ(p.GetPin(0), 1);
  EXPECT_EQ(p.GetBall(1), 0);
  EXPECT_EQ(p.GetSound(), 1);
  EXPECT_EQ(p.GetSfx(), 1);
  EXPECT_EQ(p.GetCurrentPremiumChapter(), 6);
  EXPECT_EQ(PrefInfo::GetLastTimePlay(), DefaultOldDate());
}

TEST_F(ProgressTest, LevelStateMachineSkipCountStarBestAndRaiseOnlyCurrentLevel) {
  struct Step { int request; int expectState; int expectSkip; };
  p.SetTotalSkipLevel(1);  // the caller counts the skip
  // The state only rises: the first save of 2 also takes the skip total from 1 to 0, and the later
  // requests for 1 and 0 change neither number.
  for (auto s : {Step{1, 1, 1}, Step{1, 1, 1}, Step{2, 2, 0}, Step{1, 2, 0}, Step{0, 2, 0}}) {
    p.SaveStateLevel(4, GameMode::Normal, s.request);
    EXPECT_EQ(p.GetStateLevel(4, GameMode::Normal), s.expectState) << "request " << s.request;
    EXPECT_EQ(p.GetTotalSkipLevel(), s.expectSkip) << "request " << s.request;
  }
  p.SetStarOfLevel(5, 3, GameMode::Normal);
  p.SetStarOfLevel(5, 2, GameMode::Normal);
  EXPECT_EQ(p.GetStar(5, GameMode::Normal), 3);
  p.SetCurrentLevel(7, GameMode::Normal);
  p.SetCurrentLevel(5, GameMode::Normal);
  EXPECT_EQ(p.GetCurrentLevel(GameMode::Normal), 7);
}

TEST_F(ProgressTest, ChapterStatesFromThePremiumStart) {
  // Written before InitChapterState, which must keep an existing 0 and not lock the chapter again
  // with 1.
  store.SetInt("Chapter3", 0);  // already unlocked: stays so
  p.InitChapterState(25);
  EXPECT_EQ(p.GetChapterState(1), 0);
  EXPECT_EQ(p.GetChapterState(3), 0);
  for (int c = 2; c <= 19; ++c) {
    if (c != 3) {
      EXPECT_EQ(p.GetChapterState(c), 1) << c;
    }
  }
  // With 25 passed in, the premium state 2 still begins at chapter 20, and each such chapter also
  // gets its own ChapterPremium flag.
  for (int c = 20; c <= 34; ++c) {
    EXPECT_EQ(p.GetChapterState(c), 2) << c;
    EXPECT_EQ(store.GetInt("ChapterPremium" + std::to_string(c), 0), 1) << c;
  }
  p.SetChapterState(35);  // beyond the chapters: nothing
  EXPECT_FALSE(store.HasKey("Chapter35"));
  // Buying turns both the locked (1) and the premium (2) chapters into 0.
  p.OnBuyAllChapter(34);
  for (int c = 1; c <= 34; ++c) EXPECT_EQ(p.GetChapterState(c), 0) << c;
}

TEST(ProgressStore, ValuesAndDatesSurviveARestartAndABadDateReadsAsTheDefault) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("sf-progress-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto file = dir / "profile.db";
  auto when = *ParseDate("2026-12-23 10:11:12");
  {
    auto s = eng::KeyValueStore::Open(file);
    SetPrefs(&s);
    PrefInfo1::Get().SaveStateLevel(9, GameMode::Coin, 2);
    EXPECT_EQ(PrefInfo::SetLastTimePlay(when), when);
    // Written as raw text, past the date setter, to put an unreadable date in the file.
    s.SetString("AutoUnlockPremiumChapter11", "not a date");
    SetPrefs(nullptr);
  }
  {
    // The first store went out of scope above, so these values can only come from the file.
    auto s = eng::KeyValueStore::Open(file);
    SetPrefs(&s);
    EXPECT_EQ(PrefInfo1::Get().GetStateLevel(9, GameMode::Coin), 2);
    EXPECT_EQ(PrefInfo::GetLastTimePlay(), when);
    auto fallback = DefaultOldDate();
    EXPECT_EQ(PrefInfo::GetDate("AutoUnlockPremiumChapter11", fallback), fallback);
    SetPrefs(nullptr);
  }
  std::filesystem::remove_all(dir);
}

TEST(SaveDataRecord, TwentyMembersInOrderAndSafeLookups) {
  SaveData d;
  auto j = d.ToJson();
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  // The order matters as well as the names: an object that sorted its keys would put
  // achievementLevels first and fail.
  std::vector<std::string> expected{"date", "userID", "totalLevel", "totalStarNormal", "dataArray", "totalStar",
                                    "levelStats", "levelSingleHint", "effectUnlock", "chapterUnlock",
                                    "totalStarChapter", "achievementLevels", "hintUseLevel", "levelFinish", "pet",
                                    "character", "dailyGift", "item", "itemGroup", "hintUse"};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(j["dataArray"].is_array() && j["hintUse"].is_array());
  // The record is still empty, so both indexes are out of range and give the default: 0 when none
  // is passed, otherwise the caller's.
  EXPECT_EQ(d.Get(3), 0);
  EXPECT_EQ(d.Get(-1, "d"), "d");
  d.Push(12);
  d.Push("x");
  EXPECT_EQ(d.Get(1), "x");
  SaveData back;
  ASSERT_TRUE(SaveData::FromJson(d.ToJson().dump(), back));
  EXPECT_EQ(back.Get(0), 12);
  EXPECT_FALSE(SaveData::FromJson("[1,2]", back));
}

// A hand-edited or damaged store can hold any 32-bit number; what the game adds to it must
// not overflow (UBSan flagged CurrentLevel + 1 at the home screen).
TEST_F(ProgressTest, StoredNumbersReadBackInsideTheirKeysRange) {
  for (int32_t v : {INT32_MAX, INT32_MIN}) {
    for (const char* k : {"CurrentLevel", "Coin", "StarLevel4", "LevelState4", "LevelFinished", "TotalSkip",
                          "Total_PlayTime", "Chapter2", "Sound", "TrialTime", "CurrentPin"})
      store.SetInt(k, v);
    const bool high = v > 0;
    // Reads clamp to the key's range: INT32_MAX comes back as the upper limit and INT32_MIN as 0.
    EXPECT_EQ(p.GetCurrentLevel(GameMode::Normal), high ? PrefInfo::kMaxLevel : 0);
    EXPECT_EQ(PrefInfo::GetCoin(), high ? PrefInfo::kMaxCount : 0);
    EXPECT_EQ(p.GetStar(4, GameMode::Normal), high ? 3 : 0);
    EXPECT_EQ(p.GetStateLevel(4, GameMode::Normal), high ? 2 : 0);
    EXPECT_EQ(p.GetChapterState(2), high ? 2 : 0);
    EXPECT_EQ(p.GetSound(), high ? 1 : 0);
    EXPECT_EQ(PrefInfo::GetTrialTime(), high ? PrefInfo::kMaxLevel : 0);
    EXPECT_EQ(p.GetCurrentPin(), high ? PrefInfo::kMaxId : 0);
    // The arithmetic on them stays defined and in range.
    p.IncreaseLevelFinished(GameMode::Normal);
    // The argument is added to the total, not assigned: a stored INT32_MIN reads as 0 and becomes
    // 1, while a total at kMaxCount stays there.
    p.SetTotalSkipLevel(1);
    PrefInfo::SetTotalPlayTime(PrefInfo::GetTotalPlayTime() + 1);
    EXPECT_EQ(p.GetLevelFinished(GameMode::Normal), high ? PrefInfo::kMaxCount : 1);
    EXPECT_EQ(p.GetTotalSkipLevel(), high ? PrefInfo::kMaxCount : 1);
    EXPECT_EQ(PrefInfo::GetTotalPlayTime(), high ? PrefInfo::kMaxCount : 1);
  }
}

}  // namespace
