/*
 * Answers a connection check one frame later with the flag's value at that moment. Check raises
 * the controller's wait panel but does not lower it; that is left to HideWait.
 */
#include "game/ui/ingame/connection.hpp"

#include "engine/core/runtime.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/controller.hpp"

namespace game {
void Connection::Check(std::function<void(bool connected)> callback, bool showWait) {
  if (!callback) return;
  if (showWait)
    if (auto* c = Controller::Instance)
      if (auto* w = c->pleaseWaitPanel.get()) w->SetActive(true);
  eng::CallNextFrame([callback = std::move(callback)] { callback(Connection::online); });
}

void Connection::HideWait() {
  if (auto* c = Controller::Instance)
    if (auto* w = c->pleaseWaitPanel.get()) w->SetActive(false);
}

}  // namespace game
