#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/input/input.hpp"
#include "game/level/catalogue.hpp"

namespace game {

// Frames a challenge or special level may take to be played through: 30 s.
constexpr int kRoundLevelFrames = 1800;

// Plays one level headless with the real game code, from a clean in-memory store.
struct SimOptions {
  GameMode mode = GameMode::Normal;
  int level = 1;
  uint64_t seed = 1;
  int maxFrames = 1200;            // 20 s of play at 60 frames a second (frames of game time)
  // Play under the slow-motion switch: twice the frames, each half as long in game time.
  // Frames of the script, the limits and the result stay frames of game time at full speed.
  bool slowMotion = false;
  // Length of one frame: a window runs at its display's rate, so play must not depend on it.
  float frameSeconds = 1.0f / 60.0f;
  bool stopAtOutcome = true;       // stop on the frame the level is won or lost
  int framesAfterOutcome = 0;      // ...or keep running this many frames after it
  // Stop once no input is left and no standing pin can be touched again (PinsOutOfReach):
  // the level can then never be won, and nothing a later frame does would change that.
  bool stopWhenSettled = false;
  // Round levels: stop once this round is reached (0: never), as a round of a search is won.
  int stopAtRound = 0;
  // With a live driver (beforeFrame), the first frame on which it gives no more input.
  uint64_t inputEndsAt = 0;
  std::function<void(uint64_t frame)> onFrame;  // called after every frame (of game time)
  std::function<bool(uint64_t frame)> until;    // after onFrame: true ends the run there
  // Called before each frame's input is read (frame = the frame about to run), for drivers
  // that decide their input from the live state, like the solver.
  std::function<void(uint64_t frame, eng::Input& input)> beforeFrame;
};

struct SimResult {
  // "won", "lost", "bonus" (a special level's bonus pin led into its coin level), "playing"
  // (none of these by the end), "failed"
  std::string outcome = "none";
  int pinsKnocked = 0, pinsToKnock = 0, ballsLost = 0, balls = 0;
  uint64_t frames = 0;            // frames run
  uint64_t outcomeFrame = 0;      // frame on which the outcome was decided
  double panelTime = -1;          // game time the end panel opened, if it did
  double outcomeTime = -1;        // game time the outcome was decided
  int cuts = 0;                   // swipes that cut something
  int stars = 0, round = 0, rounds = 1, coins = 0;  // special stars, round reached, coin-level coins
  bool settled = false;           // stopped early by stopWhenSettled
  uint64_t digest = 0;            // PlayDigest after the last frame
  std::string error;
};

// Plays the level in a fresh runtime, or in the live LevelSimulator's when there is one.
SimResult SimulateLevel(const SimOptions& o, const eng::InputScript* script);

// Plays the level in a new runtime: the live LevelSimulator's, rebuilt, or one of its own.
SimResult SimulateFresh(const SimOptions& o, const eng::InputScript* script);

// Plays level after level in one runtime: the main scene is built once, and each run after
// the first starts its level the way a player would from where the last one ended: the
// level's retry when it is the same level, the menus' level entry otherwise. Both must play
// a level out frame for frame as a fresh process does (tests compare PlayDigest).
// While one exists, SimulateLevel on its thread plays in it. One at a time per thread; it
// must be the newest runtime while it plays.
class LevelSimulator {
 public:
  LevelSimulator();
  ~LevelSimulator();
  LevelSimulator(const LevelSimulator&) = delete;
  LevelSimulator& operator=(const LevelSimulator&) = delete;

  SimResult Run(const SimOptions& o, const eng::InputScript* script);
  // The next run builds a new runtime and main scene, as a fresh process would. (Two main
  // scenes cannot live side by side: their run-wide components are singletons.)
  void Restart();
  static LevelSimulator* Current();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A fingerprint of the level in play: every body's pose, velocity and sleep, the knocked
// pins, lost balls, outcome and the random source. Equal digests on every frame mean two runs
// played the same game.
uint64_t PlayDigest();

}  // namespace game
