#include "game/ui/menus/home_controller.hpp"

namespace game {
void HomeController::HideTop() {}
}  // namespace game
