#pragma once
#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/panel.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/level_map.hpp"

namespace eng {
class Text;
}

namespace game {

// The in-game heads-up display.
class GameUI : public eng::Component, public ICleanable {
  SF_COMPONENT(GameUI)
 public:
  static inline GameUI* Instance = nullptr;
  LevelDataPtr previousData = MakeLevelData(0, GameMode::Normal);
  eng::Handle<eng::Text> levelText;

  void Awake() override;
  void OnDestroy() override;
  // Sets the HUD up for a level; the level is now what the back key acts on.
  void SetUp(LevelDataPtr levelData);
  void Clean() override;
  void Show() { Active(); }
  void Active();
  void Deactive();
  bool visible() const;
};

// The level-complete panel; opened by the level-play controller after a win.
class WinGamePanel : public Panel {
  SF_COMPONENT(WinGamePanel)
 public:
  static inline WinGamePanel* Instance = nullptr;
  int timesOpened = 0;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Active() override;
  void Deactive() override;
  void OnNextLevelButton();
  void OnClickReplayButton();
};

// The game-over panel; opened by the level-play controller after a loss.
class GameOverPanel : public Panel {
  SF_COMPONENT(GameOverPanel)
 public:
  static inline GameOverPanel* Instance = nullptr;
  int timesOpened = 0;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void SetUp() override;
  void Deactive() override;
  void OnClickReplayButton();
  void OnClickSkipButton();
};

// Stops the game while open; the back key is ignored meanwhile.
class PausePanel : public Panel {
  SF_COMPONENT(PausePanel)
 public:
  static inline PausePanel* Instance = nullptr;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Active() override;
  void Deactive() override;
  // Back to the level: time runs again, the sound comes back.
  void ReturnGame();
  void OnClickContinueButton() { ReturnGame(); }
  void MoveToHome();
};

// Asks before a paid skip.
class SkipConfirm : public PanelInterface {
  SF_COMPONENT(SkipConfirm)
 public:
  void SetUp() override;
  void ClosePanel() override { Hide(); }
};

// The offer to take three stars instead of the ones earned, counted down in physics steps.
class Get3StarController : public PanelInterface {
  SF_COMPONENT(Get3StarController)
 public:
  bool isCountDown = false;
  bool success = false;
  void ClosePanel() override { Hide(); }
};

// The in-game screens of the main scene, built on `canvas`.
struct InGameScreens {
  GameUI* hud = nullptr;
  WinGamePanel* win = nullptr;
  GameOverPanel* over = nullptr;
  PausePanel* pause = nullptr;
  SkipConfirm* skip = nullptr;
  Get3StarController* get3Star = nullptr;
};
InGameScreens BuildInGameScreens(eng::GameObject* canvas);

}  // namespace game
