#pragma once
#include <array>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/level/catalogue.hpp"

namespace game {

// Navigation states held in Controller::current and Controller::prev.
enum class screen : int32_t {
  shop = 0, home, menuchap, menulevel, game, pause, gameover, win, quit, endchapter, message,
  get3star, adsOffLine, setting, adpanel, comingsoon, wifi, specialpanel, skip, gift, challengemenu
};

// The application controller: owns every screen, the navigation state and the back key,
// and decides what follows a level.
class Controller : public eng::Component {
  SF_COMPONENT(Controller)
 public:
  static inline Controller* Instance = nullptr;
  static constexpr std::array<int32_t, kTotalMode> totalLevelList{402, 10, 20, 30};
  static constexpr int TOTAL_MODE = kTotalMode;
  static int GetTotalLevel(GameMode mode) { return totalLevelList[static_cast<size_t>(mode)]; }
  static std::string convertLv(int level);

  screen current = screen::shop;
  screen prev = screen::home;
  eng::Handle<eng::GameObject> topUI;
  bool isTest = false;
  bool isPausing = false;
  bool specialLevel = true;
  int firstBonusLevel = 15;
  LevelDataPtr lastSelectedLevelData;
  LevelDataPtr levelDataTest;
  float timeBack = 0;
  float delayBack = 0.3f;
  bool canBack = true;

  void Awake() override;
  void OnDestroy() override;
  // The back key (Escape on the desktop), read every frame.
  void Update() override;

  void ActiveGame(LevelDataPtr levelData);
  void PrepareGame(LevelDataPtr levelData);
  void Retry();
  void NextLevel();
  void GameToLevel();
  // Shows the menu top bar (child 0 of topUI) or the home top bar (child 1).
  void SetTopBar(bool menu);
  void ShowTopUI(bool menu);

 private:
  eng::Routine ActiveGameRoutine(LevelDataPtr levelData);
};

}  // namespace game
