#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/catalogue.hpp"

namespace game {

struct ShippedLevel {
  GameMode mode;
  int level;
  std::string file;        // the level file
  std::string winScript;   // the stored winning script beside it
  std::string loseScript;  // a stored losing script, if any
  std::string bonusScript; // special levels: a stored script that ends on a bonus pin
};

// Every level file under the data folder's levels/<mode>/ folders, in mode and number order.
std::vector<ShippedLevel> ShippedLevels();
std::string ModeFolder(GameMode m);
// The mode whose level folder is named `name`, if any.
std::optional<GameMode> ModeFromFolder(std::string_view name);

struct CheckResult {
  bool ok = true;
  std::vector<std::string> problems;
  double seconds = 0;
  int coins = 0;  // coins the stored win collects (coin levels)
  int stars = 0;  // stars the stored win collects (special levels)
};

// Loads, has pins (special levels: stars) and balls (coin levels: its own ball; special
// levels: a ball in each round), nothing happens by itself in the first second, its stored
// script wins (a coin level collecting a coin at least, a special level all 9 stars), doing
// nothing does not, the hint's demonstration of it wins, the losing script loses, a special level's bonus script ends in its coin
// level, the same seed gives the same outcome twice, and the winning script still wins with
// the actions of each round (of a special level: from each round on) moved `margin` frames
// earlier or later. With `slowMotion` the stored script also plays under the slow-motion
// switch to the same outcome, on the same frame of game time, in the same final state, and
// the hint's demonstration wins under it.
CheckResult CheckLevel(const ShippedLevel& l, int margin = 3, bool slowMotion = false);

}  // namespace game
