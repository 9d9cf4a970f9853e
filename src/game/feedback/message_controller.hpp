#pragma once
#include <functional>
#include <string>

#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace eng {
class Text;
}

namespace game {

// A message box: a title, a text and an OK that runs the caller's answer. It keeps the back
// key away while open.
class MessageController : public PanelInterface {
  SF_COMPONENT(MessageController)
 public:
  eng::Handle<eng::Text> title;
  eng::Handle<eng::Text> message;
  eng::Handle<eng::GameObject> closeButton;

  using PanelInterface::SetUp;
  void SetUp(const std::string& titleText, const std::string& messageText, std::function<void()> callback,
             bool showClose = false);
  void OnClickOk();
  void OnClickClose();
  void ClosePanel() override;

 private:
  std::function<void()> callback_;
};

// The gift of coins (a shell until the coin rewards land).
class GiftPanel : public PanelInterface {
  SF_COMPONENT(GiftPanel)
 public:
  void ClosePanel() override { Hide(); }
};

}  // namespace game
