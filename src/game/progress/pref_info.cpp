/*
 * Keeps the player's progress and settings as values under text keys in the store that Prefs()
 * returns. PrefInfo holds the general values and the reading helpers, and PrefInfo1 adds levels,
 * chapters, sound and owned items on top of them. Most setters write what they are given, so
 * ranges are enforced on reading, through GetRanged and GetCount. Keys are put together from a
 * name, a number and often a mode, and a getter and its setter must build the same one or the
 * saved value is lost to the player.
 */
#include "game/progress/pref_info.hpp"

#include <algorithm>
#include <ctime>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/prefs.hpp"

namespace game {

namespace {
std::string Num(int v) { return std::to_string(v); }
eng::KeyValueStore& S() { return Prefs(); }
}  // namespace

// Writes the time in UTC as 19 characters, the length ParseDate insists on. Fractions of a second
// are dropped, so a time read back can be slightly earlier than the one saved.
std::string FormatDate(TimePoint t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::optional<TimePoint> ParseDate(const std::string& s) {
  int y, mo, d, h, mi, se;
  char tail;
  // The %c at the end catches extra text: a full match plus one more character would give 7
  // conversions, not 6. The length test turns away short forms such as "2024-1-5 10:00:00".
  if (s.size() != 19 || std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6)
    return std::nullopt;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 2024-03-05 becomes 124, 2 and 5.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  // timegm reads the fields as UTC, matching gmtime_r in FormatDate; mktime would shift each saved
  // date by the local time zone.
  std::time_t tt = timegm(&tm);
  return std::chrono::system_clock::from_time_t(tt);
}

// The result can be dereferenced unchecked because this fixed text passes every test in ParseDate.
TimePoint DefaultOldDate() { return *ParseDate("1900-01-01 00:00:00"); }

// A missing key gives the default silently, while text that cannot be parsed gives it with a
// warning in the log. The stored text is left as it is.
TimePoint PrefInfo::GetDate(const std::string& key, TimePoint def) {
  if (!S().HasKey(key)) return def;
  std::string text = S().GetString(key, "");
  if (auto t = ParseDate(text)) return *t;
  eng::log::Warn("stored date under '{}' cannot be read ('{}'); using the default", key, text);
  return def;
}
void PrefInfo::SetDate(const std::string& key, TimePoint t) { S().SetString(key, FormatDate(t)); }

// Clamps the value as it is read and does not correct the store: a stored 7 with the range 0 to 1
// reads as 1. The default goes through the same clamp, so it has to lie within the range to come
// back unchanged.
int PrefInfo::GetRanged(const std::string& key, int def, int lo, int hi) { return std::clamp(S().GetInt(key, def), lo, hi); }
int PrefInfo::GetCount(const std::string& key) { return GetRanged(key, 0, 0, kMaxCount); }

int PrefInfo::GetCoin() {
  // The test amount is just a default, so it no longer applies once a coin count has been saved.
  int def = (Controller::Instance && Controller::Instance->isTest) ? 999999 : 0;
  return GetRanged("Coin", def, 0, kMaxCount);
}
void PrefInfo::SetCoin(int coin) { S().SetInt("Coin", coin); }
void PrefInfo::AddCoin(int n) {
  // Adding in 64 bits keeps a large n from overflowing int before the clamp. Spending more than
  // there is stops at zero: 30 coins and n = -50 make -20, stored as 0.
  const int64_t sum = static_cast<int64_t>(GetCoin()) + n;
  SetCoin(static_cast<int>(std::clamp<int64_t>(sum, 0, kMaxCount)));
}
bool PrefInfo::IsFirstOpen(const LevelData& d) {
  // The stored flag means "already opened", so a level without an entry reads 0 and counts as a
  // first open.
  return GetRanged("FirstOpen" + Num(d.level) + ModeName(d.mode), 0, 0, 1) == 0;
}
void PrefInfo::SetFirstOpen(const LevelData& d) { S().SetInt("FirstOpen" + Num(d.level) + ModeName(d.mode), 1); }
void PrefInfo::SetSelectedLevel(int level, GameMode mode) {
  S().SetInt(std::string("Selected_") + ModeName(mode) + "_Level", level);
}
int PrefInfo::GetSelectedLevel(GameMode mode) {
  // Levels start at 1 here, so both a missing entry and a stored 0 select level 1.
  return GetRanged(std::string("Selected_") + ModeName(mode) + "_Level", 1, 1, kMaxLevel);
}
int PrefInfo::GetTotalPlayTime() { return GetCount("Total_PlayTime"); }
void PrefInfo::SetTotalPlayTime(int total) { S().SetInt("Total_PlayTime", total); }
bool PrefInfo::GetTapToCut() { return GetRanged("TapToCut", 0, 0, 1) == 1; }
void PrefInfo::SetTapToCut(bool on) { S().SetInt("TapToCut", on ? 1 : 0); }
bool PrefInfo::GetSlowMotion() { return GetRanged("SlowMotion", 0, 0, 1) == 1; }
void PrefInfo::SetSlowMotion(bool on) { S().SetInt("SlowMotion", on ? 1 : 0); }
bool PrefInfo::GetLargeText() { return GetRanged("LargeText", 0, 0, 1) == 1; }
void PrefInfo::SetLargeText(bool on) { S().SetInt("LargeText", on ? 1 : 0); }
TimePoint PrefInfo::SetLastTimePlay(TimePoint t) {
  SetDate("Last_Time", t);
  return t;
}
TimePoint PrefInfo::GetLastTimePlay() { return GetDate("Last_Time", DefaultOldDate()); }
int PrefInfo::GetBallTier() { return GetRanged("BallTier", 1, 0, kMaxId); }
void PrefInfo::SetBallTier(int t) { S().SetInt("BallTier", t); }
int PrefInfo::GetPinTier() { return GetRanged("PinTier", 1, 0, kMaxId); }
void PrefInfo::SetPinTier(int t) { S().SetInt("PinTier", t); }
int PrefInfo::GetCurrentFreePin() { return GetRanged("CurrentFreePin", 1, 0, kMaxId); }
void PrefInfo::SetCurrentFreePin(int t) { S().SetInt("CurrentFreePin", t); }
int PrefInfo::GetTrialPin() { return GetRanged("TrialPin", 0, 0, kMaxId); }
void PrefInfo::SetTrialPin(int t) { S().SetInt("TrialPin", t); }
int PrefInfo::GetLastUsePin() { return GetRanged("LastUsePin", 0, 0, kMaxId); }
void PrefInfo::SetLastUsePin(int t) { S().SetInt("LastUsePin", t); }
int PrefInfo::GetTrialTime() { return GetRanged("TrialTime", 0, 0, kMaxLevel); }
void PrefInfo::SetTrialTime(int t) { S().SetInt("TrialTime", t); }
int PrefInfo::GetHumanSkinID() { return GetRanged("HumanSkin", 0, 0, kMaxId); }
void PrefInfo::SetHumanSkinID(int t) { S().SetInt("HumanSkin", t); }
int PrefInfo::GetInterShowCount() { return GetCount("InterShowCount"); }
void PrefInfo::SetInterShowCount(int t) { S().SetInt("InterShowCount", t); }
// Each code has its own key, so a reminder marked for one code does not silence the next.
bool PrefInfo::GetRemindUpdate(int code) { return S().GetInt("RemindUpdate_Version_" + Num(code), 0) == 1; }
void PrefInfo::SetRemindUpdate(int code) { S().SetInt("RemindUpdate_Version_" + Num(code), 1); }
int PrefInfo::GetLanguage() { return GetRanged("Language_Key", 0, 0, kMaxId); }
void PrefInfo::SetLanguage(int key) { S().SetInt("Language_Key", key); }

// ---------------- PrefInfo1 ----------------

const eng::ComponentType& PrefInfo1::Type() {
  static eng::ComponentType& t = eng::Describe<PrefInfo1>("PrefInfo1").type();
  return t;
}

// Returns the live component if there is one and a shared fallback otherwise, so callers need no
// null check. Saved values are the same either way, since both use the same store.
PrefInfo1& PrefInfo1::Get() {
  static PrefInfo1 shared;
  return Instance ? *Instance : shared;
}

void PrefInfo1::Awake() { Instance = this; }
void PrefInfo1::OnDestroy() {
  // Leaves Instance alone if a newer component has already replaced this one.
  if (Instance == this) Instance = nullptr;
}

// Normal mode adds nothing to the key, so level 12 is stored under "StarLevel12" while other modes
// append their name. Changing this would cut players off from saved progress.
const char* PrefInfo1::ModeSuffix(GameMode m) { return m == GameMode::Normal ? "" : ModeName(m); }

namespace {
std::string LevelKey(const char* prefix, int level, GameMode m) {
  return prefix + Num(level) + PrefInfo1::ModeSuffix(m);
}
}  // namespace

void PrefInfo1::SetStarOfLevel(int level, int star, GameMode mode) {
  std::string k = LevelKey("StarLevel", level, mode);
  // Keeps the best result: 2 stars do not replace 3, while an equal score is simply written again.
  if (star >= PrefInfo::GetRanged(k, 0, 0, 3)) S().SetInt(k, star);
}
int PrefInfo1::GetStar(int level, GameMode mode) { return PrefInfo::GetRanged(LevelKey("StarLevel", level, mode), 0, 0, 3); }

void PrefInfo1::SaveStateLevel(int level, GameMode mode, int state) {
  std::string k = LevelKey("LevelState", level, mode);
  int cur = PrefInfo::GetRanged(k, 0, 0, 2);
  // State 2 is final, so replaying a finished level cannot lower it or change the skip total a
  // second time.
  if (cur == 2) return;
  // A level going from 1 to 2 takes one off the skip total. This has to be decided from the old
  // state, before the new one is written.
  if (state == 2 && cur == 1) SetTotalSkipLevel(-1);
  S().SetInt(k, state);
}
int PrefInfo1::GetStateLevel(int level, GameMode mode) { return PrefInfo::GetRanged(LevelKey("LevelState", level, mode), 0, 0, 2); }

void PrefInfo1::SetCurrentLevel(int x, GameMode mode) {
  std::string k = std::string("CurrentLevel") + ModeSuffix(mode);
  // The current level moves forward only, so playing an earlier level again does not set the
  // player back.
  if (x > PrefInfo::GetRanged(k, 0, 0, PrefInfo::kMaxLevel)) S().SetInt(k, x);
}
int PrefInfo1::GetCurrentLevel(GameMode mode) {
  return PrefInfo::GetRanged(std::string("CurrentLevel") + ModeSuffix(mode), 0, 0, PrefInfo::kMaxLevel);
}
void PrefInfo1::IncreaseLevelFinished(GameMode mode) {
  std::string k = std::string("LevelFinished") + ModeSuffix(mode);
  S().SetInt(k, PrefInfo::GetCount(k) + 1);
}
int PrefInfo1::GetLevelFinished(GameMode mode) { return PrefInfo::GetCount(std::string("LevelFinished") + ModeSuffix(mode)); }
// The argument is a change, not a new total: with 3 stored, -1 leaves 2, and with 0 stored it
// stays at 0.
void PrefInfo1::SetTotalSkipLevel(int x) { S().SetInt("TotalSkip", std::max(0, GetTotalSkipLevel() + x)); }
int PrefInfo1::GetTotalSkipLevel() { return PrefInfo::GetCount("TotalSkip"); }

void PrefInfo1::SetChapterState(int x) {
  if (x > ChapterTotal()) return;
  // State 0 is an open chapter. It is saved before the callback runs, so a listener that reads the
  // state already finds the chapter open.
  S().SetInt("Chapter" + Num(x), 0);
  if (onChapterUnlocked) onChapterUnlocked(x);
}
int PrefInfo1::GetChapterState(int x) { return PrefInfo::GetRanged("Chapter" + Num(x), 1, 0, 2); }

// Sets up the chapters around x, the first premium one, capped at 20. With x = 6, chapters 2 to 5
// get state 1 and premium flag 0, and those from 6 on get state 2 and flag 1. A chapter already at
// 0 keeps its state, so running this again does not lock what the player has opened.
void PrefInfo1::InitChapterState(int x) {
  S().SetInt("Chapter1", 0);
  int m = std::min(x, 20);
  for (int j = 2; j <= m - 1; ++j) {
    if (GetChapterState(j) != 0) S().SetInt("Chapter" + Num(j), 1);
    S().SetInt("ChapterPremium" + Num(j), 0);
  }
  for (int i = m; i <= ChapterTotal(); ++i) {
    if (GetChapterState(i) != 0) S().SetInt("Chapter" + Num(i), 2);
    S().SetInt("ChapterPremium" + Num(i), 1);
  }
  int c = GetCurrentLevel(GameMode::Normal);
  // Chapters hold twelve levels, so a current level of 24 opens chapter 3, unless that is premium.
  // The flags read here are the ones written by the loops above, which therefore have to come
  // first.
  if (c % 12 == 0) {
    int n = c / 12 + 1;
    if (PrefInfo::GetRanged("ChapterPremium" + Num(n), 0, 0, 1) == 0) S().SetInt("Chapter" + Num(n), 0);
  }
}

// Opens the chapters by state alone and leaves the ChapterPremium flags as they were. The argument
// is not used.
void PrefInfo1::OnBuyAllChapter(int) {
  for (int i = 1; i <= 5; ++i) S().SetInt("Chapter" + Num(i), 0);
  for (int i = 6; i <= ChapterTotal(); ++i) S().SetInt("Chapter" + Num(i), 0);
}

int PrefInfo1::GetCurrentPremiumChapter() { return PrefInfo::GetRanged("CurrentPremiumChapter", 6, 0, PrefInfo::kMaxLevel); }
void PrefInfo1::SaveSound(int x) { S().SetInt("Sound", x); }
int PrefInfo1::GetSound() { return PrefInfo::GetRanged("Sound", 1, 0, 1); }
void PrefInfo1::SaveSfx(int x) { S().SetInt("Sfx", x); }
int PrefInfo1::GetSfx() { return PrefInfo::GetRanged("Sfx", 1, 0, 1); }
void PrefInfo1::SetBall(int x) { S().SetInt("Ball" + Num(x), 1); }
// Ball 0 is owned without an entry in the store, which fits GetCurrentBall, whose default is 0.
// Pin 0 works the same way.
int PrefInfo1::GetBall(int x) { return x == 0 ? 1 : PrefInfo::GetRanged("Ball" + Num(x), 0, 0, 1); }
int PrefInfo1::GetCurrentBall() { return PrefInfo::GetRanged("CurrentBall", 0, 0, PrefInfo::kMaxId); }
void PrefInfo1::SetCurrentBall(int x) { S().SetInt("CurrentBall", x); }
// Unlike SetBall, which can only grant, this can also take a pin back by passing false.
void PrefInfo1::SetPin(int x, bool active) { S().SetInt("Pin" + Num(x), active ? 1 : 0); }
int PrefInfo1::GetPin(int x) { return x == 0 ? 1 : PrefInfo::GetRanged("Pin" + Num(x), 0, 0, 1); }
// Pin::ChangeSkin reads this when it is given -1.
int PrefInfo1::GetCurrentPin() { return PrefInfo::GetRanged("CurrentPin", 0, 0, PrefInfo::kMaxId); }
void PrefInfo1::SetCurrentPin(int x) { S().SetInt("CurrentPin", x); }

}  // namespace game
