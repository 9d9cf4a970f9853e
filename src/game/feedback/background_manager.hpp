#pragma once
#include "game/level/catalogue.hpp"

namespace game {

// Picks the background of a level: a gradient pair per chapter.
struct BackGroundManager {
  static void Set(int level, GameMode mode);
  static int currentChapterStyle();
};

}  // namespace game
