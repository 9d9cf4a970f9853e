#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/registry.hpp"
#include "game/level/catalogue.hpp"

namespace game {

using TimePoint = std::chrono::system_clock::time_point;

// Dates are stored as "YYYY-MM-DD HH:MM:SS" (UTC), which reads back to the second.
std::string FormatDate(TimePoint t);
std::optional<TimePoint> ParseDate(const std::string& s);
TimePoint DefaultOldDate();  // 1 January 1900, 00:00

// General-purpose stored values. Every call reads or writes the store at once.
struct PrefInfo {
  // Stored numbers are outside input (a hand-edited or damaged file): each key reads back
  // clamped into its own range, so the arithmetic done on it cannot overflow.
  static constexpr int kMaxCount = 1'000'000'000;  // coins and counters
  static constexpr int kMaxLevel = 100'000;        // level and chapter numbers
  static constexpr int kMaxId = 9'999;             // skins, tiers and languages
  static int GetRanged(const std::string& key, int def, int lo, int hi);
  // A stored counter (KnockedPin, SkipTime...), in [0, kMaxCount].
  static int GetCount(const std::string& key);

  static int GetCoin();
  static void SetCoin(int coin);
  // Adds `n` coins (negative spends), held in [0, kMaxCount] instead of overflowing.
  static void AddCoin(int n);
  static bool IsFirstOpen(const LevelData& d);
  static void SetFirstOpen(const LevelData& d);
  static void SetSelectedLevel(int level, GameMode mode);
  static int GetSelectedLevel(GameMode mode);
  static int GetTotalPlayTime();
  static void SetTotalPlayTime(int total);
  // The play switches of the settings page ("TapToCut": a tap on a rope cuts it;
  // "SlowMotion": levels play at half speed; "LargeText": the kit's labels are drawn larger).
  static bool GetTapToCut();
  static void SetTapToCut(bool on);
  static bool GetSlowMotion();
  static void SetSlowMotion(bool on);
  static bool GetLargeText();
  static void SetLargeText(bool on);
  static TimePoint SetLastTimePlay(TimePoint t);
  static TimePoint GetLastTimePlay();
  static int GetBallTier();
  static void SetBallTier(int t);
  static int GetPinTier();
  static void SetPinTier(int t);
  static int GetCurrentFreePin();
  static void SetCurrentFreePin(int t);
  static int GetTrialPin();
  static void SetTrialPin(int t);
  static int GetLastUsePin();
  static void SetLastUsePin(int t);
  static int GetTrialTime();
  static void SetTrialTime(int t);
  static int GetHumanSkinID();
  static void SetHumanSkinID(int t);
  static int GetInterShowCount();
  static void SetInterShowCount(int t);
  static bool GetRemindUpdate(int code);
  static void SetRemindUpdate(int code);
  static int GetLanguage();
  static void SetLanguage(int key);
  // A stored date, or the default when absent or unreadable (logged).
  static TimePoint GetDate(const std::string& key, TimePoint def);
  static void SetDate(const std::string& key, TimePoint t);
};

// Level, chapter and skin progress, and the sound switches.
class PrefInfo1 : public eng::Component {
  SF_COMPONENT(PrefInfo1)
 public:
  static inline PrefInfo1* Instance = nullptr;
  // The scene's instance, or a shared one where no scene holds it (tools and tests).
  static PrefInfo1& Get();
  static const char* ModeSuffix(GameMode m);  // "" for Normal, else the mode's name

  void Awake() override;
  void OnDestroy() override;

  void SetStarOfLevel(int level, int star, GameMode mode);
  int GetStar(int level, GameMode mode);
  void SaveStateLevel(int level, GameMode mode, int state);
  int GetStateLevel(int level, GameMode mode);
  void SetCurrentLevel(int x, GameMode mode);
  int GetCurrentLevel(GameMode mode);
  void IncreaseLevelFinished(GameMode mode);
  int GetLevelFinished(GameMode mode);
  void SetTotalSkipLevel(int x);
  int GetTotalSkipLevel();
  void SetChapterState(int x);
  int GetChapterState(int x);
  void InitChapterState(int x);
  void OnBuyAllChapter(int totalChapter);
  int GetCurrentPremiumChapter();
  void SaveSound(int x);
  int GetSound();
  void SaveSfx(int x);
  int GetSfx();
  void SetBall(int x);
  int GetBall(int x);
  int GetCurrentBall();
  void SetCurrentBall(int x);
  void SetPin(int x, bool active);
  int GetPin(int x);
  int GetCurrentPin();
  void SetCurrentPin(int x);

  // Number of chapters: the catalogue's.
  static int ChapterTotal() { return ChapterCount(); }
  // Told of every chapter SetChapterState opens, so an open chapter menu shows it at once.
  std::function<void(int chapter)> onChapterUnlocked;
};

}  // namespace game
