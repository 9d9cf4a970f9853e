#pragma once
// The level maps of the coin, challenge and special modes. A level file names its map class
// ("CoinLevelMap", "HardChallengeLevelMap", "SpecialLevelMap", or the plain kinds
// "LevelMap", "TimeLevelMap", "LimitLevelMap") and sets its fields; see ResolveMap.
#include <array>
#include <vector>

#include "engine/physics/physics.hpp"
#include "game/level/level_map.hpp"
#include "game/level/map_views.hpp"

namespace game {

// How long the round in play has been seen stuck (its balls still, nothing left to move them),
// looked at four times a second; a round stuck for the soft-lock beat is lost.
struct StuckWatch {
  float sinceCheck = 0;  // game seconds
  double since = -1;     // game time the round was first seen stuck, or -1
  int round = -1;        // the round the fields below belong to
  bool moved = false;    // a ball of that round has been seen moving

  void Reset() { *this = {}; }
  // `stuck(moved)` judges the round now; true once it has held for the beat.
  template <class Judge>
  bool Lost(int inPlay, double now, float dt, Judge stuck) {
    sinceCheck += dt;
    if (sinceCheck < 0.25f) return false;
    sinceCheck = 0;
    if (round != inPlay) {
      round = inPlay;
      moved = false;
    }
    if (!stuck(moved)) since = -1;
    else if (since < 0) since = now;
    else return now - since >= kSoftLockBeat;
    return false;
  }
};

// Behave exactly as the base map.
class TimeLevelMap : public LevelMap {
  SF_COMPONENT(TimeLevelMap)
};
class LimitLevelMap : public LevelMap {
  SF_COMPONENT(LimitLevelMap)
};

// A tall level: after the first cut the camera rig follows the level's ball up (or down) in
// steps of kStep world units while the ball collects coins; the coins are paid on the
// level-complete panel.
class CoinLevelMap : public LevelMap, public ICoinMap {
  SF_COMPONENT(CoinLevelMap)
 public:
  static constexpr float kStep = 5;          // world units between camera rests
  static constexpr float kLead = 3;          // the follow looks this far ahead of the ball
  static constexpr float kMaxMove = 0.2f;    // world units per physics step
  static constexpr float kEntranceX = -10;   // the rig slides in from here at every set-up
  static constexpr float kDownBelow = -15;   // a static child lower than this: the level runs down

  eng::Handle<eng::Rigidbody2D> ball;
  bool isGoingUp = true;
  int coin = 0;
  bool active = false;
  float lockPosY = 0;
  bool canMoveCam = false;
  float tempPosY = -1;

  void Init() override;
  void SetUp(LevelDataPtr levelData, IOnLevelFinished* listenner) override;
  void CheckBallFalling(BowlingBall* ball) override;
  void FixedUpdate() override;
  int Coin() const override { return coin; }
  void AddCoin() override;
  void OnSlice();

 private:
  eng::Routine ArmCutting();
  eng::Routine CameraEntrance();
  void FindBall();
};

// A tall level of rounds stacked downwards. Each round asks for its `targetPins`; a ball
// passing the band below the rig after that moves the camera to the next round's start point.
class HardChallengeLevelMap : public LevelMap, public IRoundMap {
  SF_COMPONENT(HardChallengeLevelMap)
 public:
  static constexpr int kMinStartPoints = 2, kMaxStartPoints = 4;  // children of "StartPoints"

  int currentRound = 0;
  std::vector<eng::Handle<eng::GameObject>> startPoints;
  std::vector<int> targetPins;
  int currentRoundPin = 0;

  void Init() override;
  void SetUp(LevelDataPtr levelData, IOnLevelFinished* listenner) override;
  void Check() override;
  void CheckBallArrive() override;
  // Counts the ball as the base map does; the level is also lost once no ball that can still
  // play the round in play is left (the balls of later rounds hang off screen, out of reach).
  void CheckBallFalling(BowlingBall* ball) override;
  void Update() override;
  int GetTotalRound() const { return static_cast<int>(startPoints.size()) + 1; }
  // The round whose marker lies nearest to height `y` (world units).
  int RoundAtHeight(float y) const;
  void PrepareRound(int) {}
  int StartPointCount() const override { return static_cast<int>(startPoints.size()); }
  int Round() const override { return currentRound; }
  // Rounds of a challenge level are not skipped one by one.
  void NextRound() override {}

 private:
  void MoveToRound(int r);
  eng::Routine CameraMove(float targetY);
  eng::RoutineHandle move_;
  // Whether the balls that can play the round in play, and its pins, lie still for good.
  bool RoundStuckNow(bool& moved) const;
  StuckWatch stuck_;
  std::vector<float> markerHeights_;
  // The live balls with the round each started in.
  std::vector<std::pair<eng::Handle<BowlingBall>, int>> ballRounds_;
};

// Three rounds side by side, kRoundGap apart; three stars finish a round, the third round
// the level. Its pins are bonus pins: one knocked turns the level into its coin level.
class SpecialLevelMap : public LevelMap, public IRoundMap, public IStarMap {
  SF_COMPONENT(SpecialLevelMap)
 public:
  static constexpr int kRounds = 3, kStarsPerRound = 3;
  static constexpr float kRoundGap = 15;

  int currentRound = 0;
  int round = 0;
  std::vector<int> targetPins;
  int currentRoundPin = 0;
  std::array<eng::Handle<eng::GameObject>, kRounds> roundObjs;
  std::array<int, kRounds> totalBalls{};
  int roundBall = 0;
  bool isRoundFinished = false;
  int currentStar = 0;

  void Init() override;
  void SetUp(LevelDataPtr levelData, IOnLevelFinished* listenner) override;
  void Check() override;
  void CheckBallFalling(BowlingBall* ball) override;
  void Update() override;
  void PrepareRound(int r);
  int GetTotalRound() const { return kRounds; }
  int StartPointCount() const override { return 0; }
  int Round() const override { return round; }
  void NextRound() override;
  int CurrentStar() const override { return currentStar; }
  int CurrentRound() const override { return currentRound; }
  bool AddStar(const eng::GameObject* star) override;
  // A bonus pin was knocked in this play (the switch to the coin level is on its way).
  bool bonusTaken() const { return bonusTaken_; }
  // Stars collected in this play, over all rounds.
  int starsTaken() const { return starsTaken_; }

 private:
  // The round group `go` lies in, or -1.
  int RoundOf(const eng::GameObject* go) const;
  void ShowRound(int r);
  eng::Routine CameraMove(int fromRound);
  void SwitchToCoinLevel(int level);
  bool bonusTaken_ = false;
  int starsTaken_ = 0;
  eng::RoutineHandle move_;
  // True when the round's balls, after moving, all lie still with no rope left above them
  // and nothing around them moving.
  bool RoundBallsStranded(bool& moved) const;
  StuckWatch stuck_;
};

// What a play of any map has reached, for tools, tests and state dumps.
struct MapProgress {
  int stars = 0;         // stars collected (special levels)
  int round = 0;         // round in play, from 0
  int rounds = 1;        // rounds of the level
  int coins = 0;         // coins collected (coin levels)
  bool bonus = false;    // a bonus pin was knocked (special levels)
  int balls = 0;         // the level's balls: its own ball, each round's, or the counted ones
};
MapProgress ProgressOf(const LevelMap& map);

}  // namespace game
