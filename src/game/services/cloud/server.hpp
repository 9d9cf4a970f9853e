#pragma once
#include <vector>

#include "game/level/catalogue.hpp"

namespace game {

// Reports to the save server. Until the save-server client exists, reports are kept in a
// small queue in memory (tests read it); nothing leaves the machine.
struct Server {
  struct Pass {
    int level;
    GameMode mode;
    int passed;
  };
  static void SetUserPass(int level, GameMode mode, int passed);
  static const std::vector<Pass>& sent();
  static void ClearSent();
};

}  // namespace game
