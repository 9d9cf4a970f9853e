#pragma once
#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace game {

// The skin shop. Until the shop lands it is an empty page the controller can open and close.
class ShopPanel : public Panel {
  SF_COMPONENT(ShopPanel)
 public:
  void Init() override {}
  void Close() override { Deactive(); }
  void OnClickCoinBtn() {}
};

}  // namespace game
