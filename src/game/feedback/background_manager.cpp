#include "game/feedback/background_manager.hpp"

namespace game {
namespace {
int g_style = 0;
}
void BackGroundManager::Set(int level, GameMode mode) {
  // Each of the twelve chapters of twelve levels has its own background; the other modes
  // borrow the last three.
  g_style = mode == GameMode::Normal ? ((level - 1) / 12) % 12 : 8 + static_cast<int>(mode);
}
int BackGroundManager::currentChapterStyle() { return g_style; }
std::string BackGroundManager::BackGroundSprite(int n) {
  return "background_" + std::to_string(((n - 1) % kBackGroundSprites + kBackGroundSprites) % kBackGroundSprites);
}
std::string BackGroundManager::SpecialSprite(int n) {
  return "background_" + std::to_string(kBackGroundSprites + ((n - 1) % kSpecialSprites + kSpecialSprites) % kSpecialSprites);
}
}  // namespace game
