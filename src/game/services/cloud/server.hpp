#pragma once
#include <functional>
#include <string>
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
  // The player's rank on a level as "rank/total", answered on a later frame; an empty text
  // means no answer (always so until the client exists).
  static void GetUserPass(int level, GameMode mode, std::function<void(std::string)> callback);
};

}  // namespace game
