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
// key away from the screens behind while open; the back key itself closes a box that only
// informs (no answer to run, or a close button shown), as its close button would.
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
  void Update() override;

 private:
  std::function<void()> callback_;
};

// The gift of coins (built by BuildGiftPanel): the screen is `gift` while it shows.
class GiftPanel : public PanelInterface {
  SF_COMPONENT(GiftPanel)
 public:
  void OnEnable() override;
  void OnClickOK() { ClosePanel(); }
  void ClosePanel() override;
};

}  // namespace game
