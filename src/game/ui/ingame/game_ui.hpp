#pragma once
#include "engine/core/registry.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/level_map.hpp"

namespace game {

// The in-game heads-up display. Holds the level on show; its widgets arrive with the HUD.
class GameUI : public eng::Component, public ICleanable {
  SF_COMPONENT(GameUI)
 public:
  static inline GameUI* Instance = nullptr;
  LevelDataPtr previousData = MakeLevelData(0, GameMode::Normal);
  void Awake() override;
  void OnDestroy() override;
  void SetUp(LevelDataPtr levelData);
  void Clean() override;
  void Active();
  void Deactive();
};

// The level-complete panel; opened by the level-play controller after a win.
class WinGamePanel : public eng::Component {
  SF_COMPONENT(WinGamePanel)
 public:
  static inline WinGamePanel* Instance = nullptr;
  void Awake() override;
  void OnDestroy() override;
  void Active();
  void Deactive();
  int timesOpened = 0;
};

// The game-over panel; opened by the level-play controller after a loss.
class GameOverPanel : public eng::Component {
  SF_COMPONENT(GameOverPanel)
 public:
  static inline GameOverPanel* Instance = nullptr;
  void Awake() override;
  void OnDestroy() override;
  void SetUp();
  void Deactive();
  int timesOpened = 0;
};

}  // namespace game
