#pragma once
#include <functional>
#include <string>

#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace eng {
class Text;
}

namespace game {

// A message box: a title, a text, one of five button layouts and an OK that runs the caller's
// answer. It keeps the back key away from the screens behind while open; the back key itself
// closes a box that only informs (no answer to run, or a close button shown), as its close
// button would.
//
// The answer is stored by the plain SetUp only; the other layouts keep the one stored before,
// and OK runs it every time it is pressed. An answer may therefore run more than once: callers
// give answers that can.
class MessageController : public PanelInterface {
  SF_COMPONENT(MessageController)
 public:
  eng::Handle<eng::Text> title;
  eng::Handle<eng::Text> message;       // the plain text
  eng::Handle<eng::Text> message2;      // the text beside a skin picture
  eng::Handle<eng::Text> playText;      // the play button's label
  eng::Handle<eng::GameObject> closeButton;
  eng::Handle<eng::GameObject> okBtn1;  // the lone OK
  eng::Handle<eng::GameObject> okBtn2;  // OK beside a play or shop button
  eng::Handle<eng::GameObject> playBtn, shopBtn;
  eng::Handle<eng::GameObject> previewSkin;  // its image shows "ball_skin_N"
  // What the play and shop buttons lead to (set by the scene, which knows those screens).
  std::function<void()> onPlay, onShop;

  using PanelInterface::SetUp;
  // Plain: the text and the lone OK; `callback` (may be none) is stored.
  void SetUp(const std::string& titleText, const std::string& messageText, std::function<void()> callback,
             bool showClose = false);
  // The text with OK and a shop button.
  void SetUpShop(const std::string& titleText, const std::string& messageText);
  // A skin picture beside the text, with the lone OK, or with OK and the shop button.
  void SetUpSkin(const std::string& titleText, const std::string& messageText, int skinID);
  void SetUpShopSkin(const std::string& titleText, const std::string& messageText, int skinID);
  // A locked mode: OK and a play button for the next normal level, or only OK once the normal
  // mode is finished.
  void SetUpChallenge(const std::string& titleText, const std::string& messageText);
  void ActiveClose();
  void OnClickOk();
  void OnClickClose();
  void OpenShop();
  void PlayNormalMode();
  void ClosePanel() override;
  void OnEnable() override;
  void Update() override;
  bool hasAnswer() const { return static_cast<bool>(callback_); }

 private:
  enum class Layout { Plain, Shop, Skin, ShopSkin, Challenge };
  void Show(const std::string& titleText, const std::string& messageText, Layout layout, int skinID = -1);
  std::function<void()> callback_;
};

// The next-level message: a note between a won level and the next. Its OK closes it, and
// the closing goes on to the next level (Controller::NextLevel); until then the back key
// waits.
class MessagePanel : public PanelInterface {
  SF_COMPONENT(MessagePanel)
 public:
  eng::Handle<eng::Text> title, messageText;

  using PanelInterface::SetUp;
  void SetUp(const std::string& titleText, const std::string& text);
  void OnEnable() override;
  void OnClickOkButton() { Deactive(); }
  void ClosePanel() override;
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
