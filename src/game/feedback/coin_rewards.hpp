#pragma once
// The small coin pieces of the screens: the free-coins button, the not-enough-coins notice
// and the gift pop-up that offers free coins.
#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace eng {
class Text;
}

namespace game {

// 100 coins for a rewarded advertisement watched to its end (at once with the test switch).
class FreeCoinBtn : public eng::Component {
  SF_COMPONENT(FreeCoinBtn)
 public:
  static constexpr int kCoins = 100;
  void FreeCoinRewrad();
  // Pays, shows the new balance with a burst of coins and says so in the message box.
  void OnRewardedFreeCoin();

 private:
  bool asking_ = false;  // one request at a time: a second tap while it loads asks nothing
};

// The not-enough-coins notice, shown over a level when a hint costs more than the player
// has. The level waits (time scale 0) while it is open, and the back key stays with it.
// OnClose (its GET COINS button) leaves the level for the shop's coin page; Dismiss (its close
// button and the back key) goes back to the level.
class Noticoin : public PanelInterface {
  SF_COMPONENT(Noticoin)
 public:
  eng::Handle<eng::Text> messageText;

  using PanelInterface::SetUp;
  // Opens it for something that costs `price` coins.
  void SetUp(int price);
  void OnClose() override;
  void Dismiss();
  void ClosePanel() override { Dismiss(); }
  void Update() override;

 private:
  void Leave();
  float timeScale_ = 1;
};

// The gift pop-up (screen `gift`), holding a free-coins button.
class GiftPanel;
GiftPanel* BuildGiftPanel(eng::GameObject* popups);
Noticoin* BuildNoticoin(eng::GameObject* popups);

}  // namespace game
