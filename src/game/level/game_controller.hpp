#pragma once
#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/level_map.hpp"

namespace game {

class SliceController;
class GameUI;
class IRoundDisplay;

// Game time and physics under the slow-motion switch, as a share of real time.
constexpr float kSlowMotionSpeed = 0.5f;

// Turns a chosen level into a level on screen and carries it to its end.
class GameController : public eng::Component, public IOnLevelFinished, public ICleanable {
  SF_COMPONENT(GameController)
 public:
  static inline GameController* Instance = nullptr;
  int currentLevel = 0;
  LevelDataPtr selectedLevelData = MakeLevelData(0, GameMode::Normal);
  eng::Handle<LevelGenerator> levelHolder;
  eng::Handle<GameUI> ui;
  eng::Handle<SliceController> sliceController;
  eng::Handle<LevelMap> levelMap;
  eng::Handle<eng::GameObject> camTransform;
  int totalCoin = 0;
  bool isWon = false;
  bool isWaiting = false;
  bool isReplaying = false;
  int star = 1;
  // Coins the last win paid (stored with the win; the level-complete panel shows them).
  int wonCoins = 0;
  bool canPress = true;
  bool isClicked = false;
  // A hint's demonstration is in play: its win is not stored and no end panel opens (the
  // demonstration restarts the level for the player).
  bool demonstration = false;

  void Awake() override;
  void OnDestroy() override;

  void SetUp(LevelDataPtr levelData);
  void Clean() override;
  void Show();
  void OnFinished(LevelMap* levelMap, int totalStar, bool isSkipped) override;
  void WinGame(int totalStar);
  void GameOver();
  // State, stars, coins and progress of a win, written the moment the level is won (WinGame).
  void StoreWin();
  // The stars of the level in play (`star`) and the coins for those above its best; again
  // when a reward raises them.
  void StoreStars();
  // Opens the level-complete panel; the win itself was stored when the level was won.
  void DisplayWinGame();
  void PrePareNextLevel(LevelDataPtr levelData);
  void PrePareCoinLevel(LevelDataPtr levelData);
  void ClearLevel();
  // A level still in play ends without an outcome (`how`: "left", "skipped"); for the trace.
  void LeftInPlay(const std::string& how) const;
  void ResetGame();
  void StopCorou();
  // The HUD, as the round-based level maps drive it; null without one.
  IRoundDisplay* RoundDisplay() const;

  // What a level ended as, for tools and state dumps: "playing", "won" or "lost".
  std::string outcome;
  // Game time at which the level-complete or game-over panel was reached (for checks).
  double panelTime = -1;
  // Game time at which the outcome was decided.
  double outcomeTime = -1;
  bool setUpFailed = false;

 private:
  eng::Routine WinSequence();
  eng::Routine GameOverSequence();
  void SwitchInPlace(LevelDataPtr levelData);
  void TraceOutcome(const std::string& how) const;
};

}  // namespace game
