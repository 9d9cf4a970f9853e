#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "game/sim/level_sim.hpp"

namespace game {

// One planned action, started at `frame`: by default a cut, a short straight swipe across a
// rope's segment.
struct PlannedCut {
  enum class Kind { Cut, Drag, Hold, Tap, Burst };
  int frame = 0;
  int rope = 0;      // index among the level's ropes, in hierarchy order
  int segment = 0;   // index of the segment within the rope, top first
  // A sweep: one long level swipe across the whole screen at the height of that segment,
  // cutting whatever it crosses.
  bool sweep = false;
  // Drag: press the draggable pad `rope` (index among the level's pads) and slide it to
  // `amount` percent of the way from its rail's first end to its second.
  // Hold: press the spin pad `rope` for `amount` frames.
  // Tap: press and lift at once on tap target `rope`: the level's crates, its pumps, any other
  // gadget a press works that is neither dragged nor held, then its balls (which a tap pops
  // while they float in a bubble).
  // Burst: a short swipe through balloon `rope` where it is.
  Kind kind = Kind::Cut;
  int amount = 0;
};
struct Plan {
  std::vector<PlannedCut> cuts;
  std::string ToText() const;
};

// What one simulated plan did.
struct PlanRun {
  SimResult result;
  eng::InputScript script;  // the swipes as played, replayable as they stand
};

// Where a plan plays in a level of rounds: after the cuts that won the rounds before, on the
// ropes of round `round` (its group in a special level, its floor in a challenge level).
struct RoundContext {
  const eng::InputScript* before = nullptr;
  int round = 0;
  bool rounds = false;  // the level has rounds: a plan wins by reaching the next one
  uint64_t from = 0;    // first frame of the round, with the camera at rest on it
};

// Plays a plan: each swipe is aimed at where its segment is on the frame it starts.
PlanRun RunPlan(GameMode mode, int level, const Plan& plan, uint64_t seed = 1, int maxFrames = 1200,
                const RoundContext& ctx = {});

// The same script with every event moved by `shift` frames (never before frame 1).
eng::InputScript ShiftScript(const eng::InputScript& s, int shift);

// True when the script still wins with all its actions moved up to `margin` frames either way.
bool WinsWithMargin(GameMode mode, int level, const eng::InputScript& s, int margin, uint64_t seed = 1);

struct SolveOptions {
  int maxCuts = 3;
  int maxSimulations = 12000;  // enough for three cuts on three ropes
  double maxSeconds = 300;
  int workers = 2;       // processes
  int margin = 3;        // frames a human may be early or late
  uint64_t seed = 1;
};

struct SolveReport {
  bool solved = false;
  eng::InputScript winning;      // a margin-proof winning script (round by round)
  eng::InputScript losing;       // a script that cuts and loses
  eng::InputScript bonus;        // special levels: a script that ends on a bonus pin
  int fewestCuts = 0;
  int plansTried = 0;
  int plansWon = 0;
  int widestWindow = 0;          // widest run of consecutive first-cut timings that win (frames)
  int simulations = 0;
  double seconds = 0;
  int ropes = 0;
  std::string note;
  // A single number for ordering levels: more cuts, fewer winning plans and narrower
  // windows make it larger.
  double Difficulty() const;
  std::string Line(const std::string& levelName) const;
};

SolveReport SolveLevel(GameMode mode, int level, const SolveOptions& o);

// The ropes of a level as they are at the start (of a round level: of round `ctx.round`, once
// the cuts before it have played): segment counts in hierarchy order.
std::vector<int> RopeSegments(GameMode mode, int level, const RoundContext& ctx = {});

// What a finger can work in a level besides ropes.
struct LevelGadgets {
  int dragPads = 0, spinPads = 0;
  int crates = 0;     // wooden crates a tap smashes
  int pumps = 0;      // pumps a tap puffs
  int pressables = 0; // any other gadget a press works that is neither dragged nor held
  int balloons = 0;   // balloons a swipe bursts
  std::vector<int> bubbling;  // balls that start or may end up in a bubble, by index among the level's balls
};
LevelGadgets CountGadgets(GameMode mode, int level);

// Frames a planned drag takes from press to lift.
inline constexpr int kDragFrames = 24;

}  // namespace game
