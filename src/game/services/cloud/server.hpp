#pragma once
// Level tracking on the save server: "open" and "pass" reports of challenge and special
// levels, and how many players passed and opened a level.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/level/catalogue.hpp"
#include "game/services/cloud/level_counts.hpp"

namespace game {

struct Server {
  struct Pass {
    int level;
    GameMode mode;
    int passed;
  };
  // Posts the report (type "pass" when `passed`, "open" otherwise) when a server is
  // configured; the answer's message goes to the debug log. Every report is also kept in a
  // short list of this run's reports.
  static void SetUserPass(int level, GameMode mode, int passed);
  static const std::vector<Pass>& sent();
  static void ClearSent();
  // The level's counts as "pass/open", handed over on a later frame: "0/0" when the server
  // failed or did not answer in time, "" when it sent no counts (or none is configured).
  static void GetUserPass(int level, GameMode mode, std::function<void(std::string)> callback);
  // The tracking body, spaced exactly as the server's first clients sent it.
  static std::string TrackingBody(const std::string& userId, const std::string& gameId, int levelId, bool passed);
};

// Counts from the configured save server, read through the answer table.
std::unique_ptr<LevelCounts::Source> MakeServerCountsSource();

}  // namespace game
