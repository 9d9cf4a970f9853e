#pragma once

namespace game {

// The home screen. Only what play needs from it for now.
struct HomeController {
  static void HideTop();
};

}  // namespace game
