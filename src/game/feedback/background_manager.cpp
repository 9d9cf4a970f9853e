#include "game/feedback/background_manager.hpp"

namespace game {
namespace {
int g_style = 0;
}
void BackGroundManager::Set(int level, GameMode mode) {
  g_style = mode == GameMode::Normal ? ((level - 1) / 12) % 8 : 8 + static_cast<int>(mode);
}
int BackGroundManager::currentChapterStyle() { return g_style; }
}  // namespace game
