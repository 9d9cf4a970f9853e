#include "game/services/ads/ad_panels.hpp"

#include "game/flow/controller.hpp"

namespace game {

const eng::ComponentType& WatchAdPanel::Type() {
  static eng::ComponentType& t = eng::Describe<WatchAdPanel>("WatchAdPanel").type();
  return t;
}
const eng::ComponentType& WifiPanel::Type() {
  static eng::ComponentType& t = eng::Describe<WifiPanel>("WifiPanel").type();
  return t;
}
void WatchAdPanel::ToHome() {
  Hide();
  if (auto* c = Controller::Instance) {
    c->OnClickButtonHome();
    c->current = screen::home;
  }
}
void WifiPanel::ClosePanel() {
  Hide();
  if (auto* c = Controller::Instance) c->current = screen::home;
}

}  // namespace game
