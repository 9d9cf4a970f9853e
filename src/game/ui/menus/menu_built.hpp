#pragma once
// What the builders of the menu screens hand each other (internal to the menus).
#include "game/art/art_kit.hpp"
#include "game/ui/menus/menus.hpp"

namespace game::menu_build {

struct Built {
  MenuScreens s;
  ChapterButtonManager* chapterManager = nullptr;
};

inline ui::Color art_lift(ui::Color c) { return art::Lighter(c, 0.18f); }

}  // namespace game::menu_build
