#pragma once
// The menu screens the application controller moves between.
#include "engine/core/registry.hpp"
#include "game/ui/menus/button_framework.hpp"
#include "game/ui/menus/chapter_menu.hpp"
#include "game/ui/menus/home_controller.hpp"
#include "game/ui/menus/level_list.hpp"
#include "game/ui/menus/menu_objects.hpp"
#include "game/ui/menus/mode_menu.hpp"
#include "game/ui/menus/notices.hpp"

namespace game {

struct MenuScreens {
  HomeController* home = nullptr;
  MenuController* chapters = nullptr;
  LevelButtonManager* levels = nullptr;
  ChallengeButtonManager* modes = nullptr;
  NotiComingSoon* comingSoon = nullptr;
  NotiBuyChapter* buyChapter = nullptr;
  NotiNextChapter* nextChapter = nullptr;
  SpecialLevelPanel* specialLevel = nullptr;
  eng::GameObject* snow = nullptr;  // the home screen's falling snow
};
// Pages go on `pages` (under the in-game screens), notices on `popups` (over them); the home
// scenery goes into the world beside the pages' canvas.
MenuScreens BuildMenuScreens(eng::GameObject* pages, eng::GameObject* popups);

// Registers every component type of the menus (for prefabs and state dumps).
void RegisterMenuTypes();

}  // namespace game
