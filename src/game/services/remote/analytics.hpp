#pragma once
#include <string>
#include <vector>

#include "game/level/catalogue.hpp"

namespace game {

// Play events. There is no analytics service on the desktop: events go to the debug log and
// a short in-memory list that tests and state dumps can read.
struct AnalyticsManager {
  static void LogEvent(const std::string& name);
  // The level-start event, named after the mode and the level.
  static void LogLevel(int level, GameMode mode);
  static const std::vector<std::string>& events();
  static void Reset();
  // The start-up interstitial was dealt with in this run.
  static inline bool didShowFirstInter = false;
};

}  // namespace game
