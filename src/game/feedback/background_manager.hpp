#pragma once
#include <string>

#include "game/level/catalogue.hpp"

namespace game {

// Picks the background of a level: a gradient pair per chapter.
struct BackGroundManager {
  static void Set(int level, GameMode mode);
  static int currentChapterStyle();
  // The level-complete panel's picture of level n: element (n - 1) mod count of the chapter
  // pictures ("background_0" to "_7") or of the special ones ("background_8" to "_11").
  static constexpr int kBackGroundSprites = 8, kSpecialSprites = 4;
  static std::string BackGroundSprite(int n);
  static std::string SpecialSprite(int n);
};

}  // namespace game
