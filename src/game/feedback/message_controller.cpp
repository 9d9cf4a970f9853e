/*
 * Fills and closes three panels: a message box with a choice of buttons, the note between levels,
 * and the gift panel. The message box's own SetUp variants go through Show, which writes the
 * texts, switches the buttons and then calls Active. The box and the note set Controller's canBack
 * to false when enabled and hand it back in ClosePanel, while the gift panel marks itself through
 * Controller's current screen. Controller::Instance is tested before these uses, so a scene
 * without one just skips them.
 */
#include "game/feedback/message_controller.hpp"

#include "engine/input/input.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/image.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/ingame/panels.hpp"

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
  // Goes home only if the gift screen is still current, so a screen set in the meantime stays.
  if (auto* c = Controller::Instance; c && c->current == screen::gift) c->current = screen::home;
}

const eng::ComponentType& MessagePanel::Type() {
  static eng::ComponentType& t = eng::Describe<MessagePanel>("MessagePanel")
                                     .Field("title", &MessagePanel::title)
                                     .Field("messageText", &MessagePanel::messageText)
                                     .type();
  return t;
}

void MessagePanel::SetUp(const std::string& titleText, const std::string& text) {
  if (title) title->SetText(titleText);
  if (messageText) messageText->SetText(text);
  Active();
}
void MessagePanel::OnEnable() {
  if (auto* c = Controller::Instance) c->canBack = false;
}
void MessagePanel::ClosePanel() {
  // Once: a second closing clip must not skip a level.
  if (!visible()) return;
  Hide();
  auto* c = Controller::Instance;
  if (!c) return;
  // The back key is returned before NextLevel, so a value set while going on to the next level is
  // not overwritten.
  c->canBack = true;
  c->NextLevel();
}

void MessageController::Show(const std::string& titleText, const std::string& messageText, Layout layout,
                             int skinID) {
  const bool skin = layout == Layout::Skin || layout == Layout::ShopSkin;
  const bool shop = layout == Layout::Shop || layout == Layout::ShopSkin;
  bool play = layout == Layout::Challenge;
  if (play) {
    const int current = PrefInfo1::Get().GetCurrentLevel(GameMode::Normal);
    // With current at 4 and 100 levels in all, the label reads LEVEL 5; with current at 100, play
    // turns false and the box falls back to the lone OK.
    play = current < Controller::GetTotalLevel(GameMode::Normal);
    if (playText && play) playText->SetText("PLAY\n<size=30>(LEVEL " + std::to_string(current + 1) + ")</size>");
  }
  if (title) title->SetText(titleText);
  // The text goes to one of two fields; the other is emptied and hidden, so nothing of an earlier
  // box shows.
  if (message) {
    message->SetText(skin ? "" : messageText);
    message->gameObject()->SetActive(!skin);
  }
  if (message2) {
    message2->SetText(skin ? messageText : "");
    message2->gameObject()->SetActive(skin);
  }
  if (previewSkin) {
    previewSkin->SetActive(skin);
    // The sprite changes for skin layouts only, as the others pass no skin and leave skinID at -1;
    // skin 3 gives "pin_skin_3".
    if (auto* img = previewSkin->GetComponent<eng::Image>(); img && skin) img->sprite = "pin_skin_" + std::to_string(skinID);
  }
  const bool paired = shop || play;
  if (okBtn1) okBtn1->SetActive(!paired);
  if (okBtn2) okBtn2->SetActive(paired);
  if (shopBtn) shopBtn->SetActive(shop);
  if (playBtn) playBtn->SetActive(play);
  // Hidden on every Show, so a close button from an earlier box does not carry over. ActiveClose
  // therefore has to come after Show.
  if (closeButton) closeButton->SetActive(false);
  Active();
}

void MessageController::SetUp(const std::string& titleText, const std::string& messageText,
                              std::function<void()> callback, bool showClose) {
  // An empty callback replaces the stored one too, which lets Escape close this box.
  callback_ = std::move(callback);
  Show(titleText, messageText, Layout::Plain);
  if (showClose) ActiveClose();
}
void MessageController::SetUpShop(const std::string& titleText, const std::string& messageText) {
  Show(titleText, messageText, Layout::Shop);
}
void MessageController::SetUpSkin(const std::string& titleText, const std::string& messageText, int skinID) {
  Show(titleText, messageText, Layout::Skin, skinID);
}
void MessageController::SetUpShopSkin(const std::string& titleText, const std::string& messageText, int skinID) {
  Show(titleText, messageText, Layout::ShopSkin, skinID);
}
void MessageController::SetUpChallenge(const std::string& titleText, const std::string& messageText) {
  Show(titleText, messageText, Layout::Challenge);
}
void MessageController::ActiveClose() {
  if (closeButton) closeButton->SetActive(true);
}
void MessageController::OnEnable() {
  if (auto* c = Controller::Instance) c->canBack = false;
}
void MessageController::OnClickOk() {
  // A copy: the answer may open another box, replacing what is stored.
  auto cb = callback_;
  // Closes before the answer runs; the other way round, a box the answer opens in this same panel
  // would be closed again.
  Deactive();
  if (cb) cb();
}
void MessageController::OpenShop() {
  Deactive();
  if (onShop) onShop();
}
void MessageController::PlayNormalMode() {
  Deactive();
  AnalyticsManager::LogEvent("Click_PlayNormalMode");
  if (onPlay) onPlay();
}
void MessageController::OnClickClose() { Deactive(); }
void MessageController::Update() {
  if (!eng::Input::GetKeyDown(eng::Key::Escape)) return;
  // With an answer stored and no close button showing, Escape does nothing and the box waits for
  // its buttons. Closing by Escape does not run the answer.
  const bool dismissable = !callback_ || (closeButton && closeButton->activeSelf());
  if (dismissable) OnClickClose();
}

void MessageController::ClosePanel() {
  Hide();
  auto* c = Controller::Instance;
  if (!c) return;
  // The get-3-stars offer behind goes on counting down and keeps the back key.
  if (auto* g = c->get3StarPanel.get(); g && g->visible()) {
    // Returning here leaves canBack at the false set in OnEnable.
    g->isCountDown = true;
    return;
  }
  c->canBack = true;
}

}  // namespace game
