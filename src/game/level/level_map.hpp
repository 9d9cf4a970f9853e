#pragma once
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/settle.hpp"

namespace game {

class LevelMap;
class Pin;
class BowlingBall;

class IOnLevelFinished {
 public:
  virtual ~IOnLevelFinished() = default;
  virtual void OnFinished(LevelMap* levelMap, int totalStar, bool isSkipped) = 0;
};

class ICleanable {
 public:
  virtual ~ICleanable() = default;
  virtual void Clean() = 0;
};

constexpr float LEVEL_WAIT_TIME = 0.2f;
// A level that can no longer be won is lost once it has stayed so for this many game
// seconds, so the player sees the pile come to rest before the game-over sequence starts.
constexpr float kSoftLockBeat = 0.5f;
// Once the player has moved, a level whose only move left is a tap on a crate or a pump that
// holds a resting body (the ball came to rest against the crate before the pins) is lost
// after this many game seconds, while the gadget throbs to offer the tap.
constexpr float kTapBeat = 2.0f;
// Nothing is decided in a level's first second: a newcomer is still looking.
constexpr float kLevelLookTime = 1.0f;

struct LevelLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One level: an untouched template of its content, a fresh live copy per play, and the
// counts of knocked pins and lost balls.
class LevelMap : public eng::Component, public ICleanable {
  SF_COMPONENT(LevelMap)
 public:
  LevelDataPtr levelData;
  eng::Handle<eng::GameObject> tempMap;
  eng::Handle<eng::GameObject> dynamicObj;
  eng::Handle<eng::GameObject> content;
  eng::Handle<eng::GameObject> dynamicContent;
  eng::Handle<eng::GameObject> cloneMap;
  eng::Handle<eng::GameObject> cloneDynamicObj;
  int requirePin = 3;
  int currentPin = 0;
  int totalBall = 0;
  bool isInit = false;
  int totalEarnedStar = 0;
  std::string levelSub;
  bool isTut = false;
  std::vector<eng::Handle<Pin>> pins;
  // Where the level's content is read from on first set-up (relative to the assets folder).
  std::string file;

  // In slot order; the mode variants override SetUp, Init, Check and CheckBallFalling.
  void Clean() override;
  // Loses the level when nothing can reach a standing pin any more (PinsOutOfReach).
  void Update() override;
  virtual void SetUp(LevelDataPtr levelData, IOnLevelFinished* listenner);
  virtual void Init();
  virtual void Attach(eng::GameObject* content);
  virtual void CheckBallFalling(BowlingBall* ball);
  virtual void Check();
  // Only the hard-challenge maps count balls passing into the next round.
  virtual void CheckBallArrive() {}

  void Finish();
  void PlayPinKnockSFX();
  void ResetPinKnockSFX();
  void Active();
  void Deactive();
  void HideLevel();
  void OnClean();
  void MakeClone();
  bool ReverseStep();

  int deadBalls() const { return currentDeadBall; }
  bool attached() const { return isAttached; }
  int copiesMade() const { return t; }
  // Reads the level file into this map object the first time; throws LevelLoadError. The
  // map that plays the level: this one, or, when the file names another map class, a new
  // component of that class beside this placeholder (ResolveMap then removes the placeholder).
  LevelMap* EnsureContent();

  // Developer shortcuts of the round maps (C and V); only a `--dev` run sets this.
  static inline bool devKeys = false;

 protected:
  int currentDeadBall = 0;
  IOnLevelFinished* listenner = nullptr;
  eng::Handle<eng::GameObject> tutHolder;
  void FindTemplate(bool countBalls);
  eng::Routine ActivationPause();
  // Steps every variant shares at its first set-up: the file read, the template and its
  // dynamic group found (balls counted when `countBalls`), the tutorial holder, an empty
  // "Dynamic" group where there is none. Throws LevelLoadError.
  void InitTemplate(bool countBalls);
  // The template's pins under "Static", in child order.
  std::vector<Pin*> TemplatePins() const;
  // Throws LevelLoadError for a level won by its pins that has none.
  void RequirePins(size_t count) const;
  // Numbers the template's pins nearest to `from` first, when the "PinNumber" setting is 1.
  void NumberPins(std::vector<Pin*> pinsInOrder, float fromX, float fromY) const;
  // A data mistake in this level's file: "levels/..json: Type.field: why".
  LevelLoadError FileError(const std::string& field, const std::string& why) const;
  // The template's balls (the dynamic group's and any under "Static").
  std::vector<BowlingBall*> TemplateBalls() const;
  void EndFreeze();
  void OnDisable() override;

 private:
  bool isAttached = false;
  int t = 0;
  bool canPlayPinKnocSFX = true;
  bool cleaning = false;
  bool freezing_ = false;
  float sinceSettleCheck_ = 0;  // game seconds
  double settledSince_ = -1;    // game time the level was first seen unwinnable, or -1
  double tapLeftSince_ = -1;    // game time only a tap was first seen left, or -1
  SwayWatch sway_;
  double startedAt_ = 0;        // game time the level was set up
};


// Owns the level maps of all modes and sets up the one that belongs to a level.
class LevelGenerator : public eng::Component, public IOnLevelFinished, public ICleanable {
  SF_COMPONENT(LevelGenerator)
 public:
  static inline LevelGenerator* Instance = nullptr;
  std::array<eng::Handle<eng::GameObject>, kTotalMode> mapholder;
  std::vector<std::vector<eng::Handle<LevelMap>>> levelMaps;
  eng::Handle<eng::GameObject> listLevel;
  eng::Handle<LevelMap> selectedLevelMap;
  LevelDataPtr selectedLevelData;

  void Awake() override;
  void OnDestroy() override;
  void Init();
  void SetUp(IOnLevelFinished* listenner, LevelDataPtr levelData);
  void Clean() override;
  void OnFinished(LevelMap* levelMap, int totalStar, bool isSkipped) override;
  eng::GameObject* Holder(GameMode m) const { return mapholder[static_cast<size_t>(m)].get(); }
  // Points listLevel at the mode's holder and makes the level's map object active; the map,
  // or null when the holder has no such level.
  LevelMap* ActivateMap(GameMode mode, int level);

 private:
  IOnLevelFinished* listenner = nullptr;
  bool isInit = false;
};

// The map that plays the level of map object `mapObj`: its file is read the first time, and
// when the file names another map class than the placeholder's, the placeholder is replaced
// by a map of that class. Null when the object has no map. Throws LevelLoadError. Never call
// it from inside the map object's own operations.
LevelMap* ResolveMap(eng::GameObject* mapObj);

// Components of the type named `type` on `go` and everything under it, shown or hidden (by
// name, so that a count needs no header of the type).
int CountNamedComponents(const eng::GameObject* go, const std::string& type);

// The path of a level's file inside the assets folder: levels/<mode>/<NNN>.json.
std::string LevelFilePath(GameMode mode, int level);
// Whether a level can be played: it lies within its mode and its file ships with the game.
// Every path that starts a level asks this first. The answer for a file is kept for the run.
bool LevelIsShipped(GameMode mode, int level);
// Replaces the file check (tests); null goes back to looking for the file.
void SetLevelShippedCheck(std::function<bool(GameMode, int)> check);
// Builds the four map holders with one placeholder map object per level, nothing loaded.
void BuildMapHolders(LevelGenerator& gen, eng::GameObject* parent);

}  // namespace game
