#pragma once
#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace game {

// The watch-an-ad-or-wait offer and the no-connection notice (shells until the offers land).
class WatchAdPanel : public PanelInterface {
  SF_COMPONENT(WatchAdPanel)
 public:
  void ToHome();
  void ClosePanel() override { Hide(); }
};
class WifiPanel : public PanelInterface {
  SF_COMPONENT(WifiPanel)
 public:
  void ClosePanel() override;
};

}  // namespace game
