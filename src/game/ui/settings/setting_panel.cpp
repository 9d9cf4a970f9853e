#include "game/ui/settings/setting_panel.hpp"

#include "game/flow/controller.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

const eng::ComponentType& SettingPanel::Type() {
  static eng::ComponentType& t = eng::Describe<SettingPanel>("SettingPanel").type();
  return t;
}
const eng::ComponentType& ShopPanel::Type() {
  static eng::ComponentType& t = eng::Describe<ShopPanel>("ShopPanel").type();
  return t;
}
const eng::ComponentType& RatePanel::Type() {
  static eng::ComponentType& t = eng::Describe<RatePanel>("RatePanel").Field("timesShown", &RatePanel::timesShown).type();
  return t;
}
void RatePanel::SetUp() {
  ++timesShown;
  if (auto* c = Controller::Instance) c->current = screen::endchapter;
  Active();
}

}  // namespace game
