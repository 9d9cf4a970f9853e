#pragma once
// The small coin pieces of the screens: the free-coins button, the not-enough-coins notice
// and the gift pop-up that offers free coins.
#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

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

// The not-enough-coins notice: closing it leads to the shop's coin page.
class Noticoin : public PanelInterface {
  SF_COMPONENT(Noticoin)
 public:
  void OnClose() override;
  void ClosePanel() override { OnClose(); }
};

// The gift pop-up (screen `gift`), holding a free-coins button.
class GiftPanel;
GiftPanel* BuildGiftPanel(eng::GameObject* popups);

}  // namespace game
