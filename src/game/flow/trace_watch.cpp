/*
 * Compares the controller's current screen and the active state of a list of panels with what the
 * previous poll saw, and sends a trace event for each difference. Remembered panel states are
 * matched by position, so the order of the list serves as each panel's identity between polls.
 */
#include "game/flow/trace_watch.hpp"

#include "engine/core/trace.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/controller.hpp"
#include "game/flow/panel.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/settings/setting_panel.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

namespace {
std::vector<const eng::GameObject*> Watched(const Controller& c) {
  std::vector<const eng::Component*> list = {
      c.homeController.get(), c.menuController.get(),  c.menuLevelController.get(), c.challengeButtonManager.get(),
      c.gameUI.get(),         c.shopPanel.get(),       c.settingPanel.get(),        c.gameOverPanel.get(),
      c.winGamePanel.get(),   c.pausePanel.get(),      c.skipConfirm.get(),         c.get3StarPanel.get(),
      c.quitPanel.get(),      c.wifiPanel.get(),       c.watchAdPanel.get(),        c.giftPanel.get(),
      c.specialLevelPanel.get(), c.messagePanel.get(), c.ratePanel.get(),           c.notiNextChapter.get(),
      c.notiBuyChapter.get(), c.notiComingSoon.get(),  c.notiNoAdsAvail.get(),      c.restoreSuccess.get()};
  std::vector<const eng::GameObject*> out;
  out.reserve(list.size() + 1);
  // A missing panel still takes its place as null; skipping it would shift the later ones onto
  // each other's remembered state.
  for (const eng::Component* p : list) out.push_back(p ? p->gameObject() : nullptr);
  out.push_back(c.pleaseWaitPanel.get());
  if (c.nextLevelMessage) out.push_back(c.nextLevelMessage->gameObject());
  return out;
}
}  // namespace

void TraceWatch::Poll() {
  const Controller* c = Controller::Instance;
  if (!eng::Trace::On() || !c) return;
  const int now = static_cast<int>(c->current);
  // screen_ starts at -1, so the first poll with a controller reports a change from "none".
  if (now != screen_) {
    eng::Trace::Event("screen", [&] {
      return eng::Json{{"from", screen_ < 0 ? "none" : ScreenName(static_cast<screen>(screen_))}, {"to", ScreenName(c->current)}};
    });
    screen_ = now;
  }
  const auto objects = Watched(*c);
  // New entries start as closed with no name, so a panel already open at the first poll is
  // reported and a closed one is not.
  panels_.resize(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    const eng::GameObject* g = objects[i];
    const bool open = g && g->activeInHierarchy();
    auto& seen = panels_[i];
    // The name is kept from the last time the object was there, so a panel that vanishes while
    // open is still reported closed under its name.
    if (g) seen.first = g->name();
    if (open == seen.second) continue;
    seen.second = open;
    eng::Trace::Event("panel", [&] { return eng::Json{{"name", seen.first}, {"open", open}}; });
  }
}

}  // namespace game
