#include "game/ui/ingame/connection.hpp"

#include "engine/core/runtime.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/controller.hpp"

namespace game {
namespace {
eng::Routine Answer(std::function<void(bool)> callback) {
  co_await eng::Wait::NextFrame();
  callback(Connection::online);
}
}  // namespace

void Connection::Check(std::function<void(bool connected)> callback, bool showWait) {
  if (!callback) return;
  if (showWait)
    if (auto* c = Controller::Instance)
      if (auto* w = c->pleaseWaitPanel.get()) w->SetActive(true);
  eng::Runtime::Get().scheduler.Start(Answer(std::move(callback)), nullptr);
}

void Connection::HideWait() {
  if (auto* c = Controller::Instance)
    if (auto* w = c->pleaseWaitPanel.get()) w->SetActive(false);
}

}  // namespace game
