#pragma once
// Play events. Each event is written as one JSON line to events.jsonl in the data folder and
// kept in a short list in memory (tests and state dumps read it); when a save server is
// configured the events also go to it in batches. Nothing leaves the machine otherwise.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/level/catalogue.hpp"

namespace game {

struct AnalyticsManager {
  // An event without parameters.
  static void LogEvent(const std::string& name);
  // An event with the integer parameter "ad_count".
  static void LogEventAdCount(const std::string& name, int adCount);
  // An event with the integer parameter "Level": the normal mode's current level plus 1.
  static void LogEventPromote(const std::string& name);
  // The level-start events, named after the mode and the level; a special level's first
  // event carries the round it resumes from (0 on a fresh start).
  static void LogLevel(int level, GameMode mode, int round = 0);
  // Three digits with leading zeros below 100: 7 -> "007", 402 -> "402".
  static std::string GetLevel(int level);

  static const std::vector<std::string>& events();
  static void Reset();
  // Where events are written as JSON lines; empty: nowhere.
  static void SetOutput(const std::filesystem::path& file);
  // Sends the waiting events to the save server when there are enough of them, when the
  // oldest has waited long enough, or when `now`. Main thread, once a frame.
  static void Upload(bool now);
  static size_t waitingUpload();
  // The start-up interstitial was dealt with in this run.
  static inline bool didShowFirstInter = false;

 private:
  static void Record(const std::string& name, nlohmann::json params);
};

// The social and attribution services start with the app; an empty key means they are not
// there and nothing is called.
struct SocialManager {
  static inline std::string appId;  // empty: no social service on this platform
  static void Start();
  static bool started();
};
struct AttributionManager {
  static inline std::string key;  // the developer key; empty turns attribution off
  static void Start();
  static bool started();
  static void Track_LevelPassEvent(const std::string& level, GameMode mode);
};

}  // namespace game
