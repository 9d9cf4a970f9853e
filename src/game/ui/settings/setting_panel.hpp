#pragma once
#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"

namespace game {

// Music, sound and vibration switches (an empty shell until the settings land).
class SettingPanel : public Panel {
  SF_COMPONENT(SettingPanel)
 public:
  void Init() override {}
};

// The rate prompt offered after chosen levels.
class RatePanel : public PanelInterface {
  SF_COMPONENT(RatePanel)
 public:
  int timesShown = 0;
  void resetState() {}
  void SetUp() override;
  void ClosePanel() override { Hide(); }
};

}  // namespace game
