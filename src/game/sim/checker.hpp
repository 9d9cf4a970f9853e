#pragma once
#include <string>
#include <vector>

#include "game/level/catalogue.hpp"

namespace game {

struct ShippedLevel {
  GameMode mode;
  int level;
  std::string file;        // the level file
  std::string winScript;   // the stored winning script beside it
  std::string loseScript;  // a stored losing script, if any
};

// Every level file under the data folder's levels/<mode>/ folders, in mode and number order.
std::vector<ShippedLevel> ShippedLevels();
std::string ModeFolder(GameMode m);

struct CheckResult {
  bool ok = true;
  std::vector<std::string> problems;
  double seconds = 0;
};

// Loads, has pins and balls, nothing happens by itself in the first second, its stored
// script wins, doing nothing does not, the losing script loses, the same seed gives the same
// outcome twice, and the winning script still wins with every action moved `margin` frames
// earlier or later.
CheckResult CheckLevel(const ShippedLevel& l, int margin = 3);

}  // namespace game
