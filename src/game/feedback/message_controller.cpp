#include "game/feedback/message_controller.hpp"

#include "engine/input/input.hpp"
#include "engine/ui/text.hpp"
#include "game/flow/controller.hpp"

namespace game {

const eng::ComponentType& MessageController::Type() {
  static eng::ComponentType& t = eng::Describe<MessageController>("MessageController")
                                     .Field("title", &MessageController::title)
                                     .Field("message", &MessageController::message)
                                     .Field("closeButton", &MessageController::closeButton)
                                     .type();
  return t;
}
const eng::ComponentType& GiftPanel::Type() {
  static eng::ComponentType& t = eng::Describe<GiftPanel>("GiftPanel").type();
  return t;
}

void GiftPanel::OnEnable() {
  if (auto* c = Controller::Instance) c->current = screen::gift;
}
void GiftPanel::ClosePanel() {
  Hide();
  if (auto* c = Controller::Instance; c && c->current == screen::gift) c->current = screen::home;
}

void MessageController::SetUp(const std::string& titleText, const std::string& messageText,
                              std::function<void()> callback, bool showClose) {
  if (title) title->SetText(titleText);
  if (message) message->SetText(messageText);
  if (closeButton) closeButton->SetActive(showClose);
  callback_ = std::move(callback);
  if (auto* c = Controller::Instance) c->canBack = false;
  Active();
}
void MessageController::OnClickOk() {
  auto cb = std::move(callback_);
  callback_ = nullptr;
  Deactive();
  if (cb) cb();
}
void MessageController::OnClickClose() {
  callback_ = nullptr;
  Deactive();
}
void MessageController::Update() {
  if (!eng::Input::GetKeyDown(eng::Key::Escape)) return;
  const bool dismissable = !callback_ || (closeButton && closeButton->activeSelf());
  if (dismissable) OnClickClose();
}

void MessageController::ClosePanel() {
  if (auto* c = Controller::Instance) c->canBack = true;
  Hide();
}

}  // namespace game
