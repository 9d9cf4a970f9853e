#pragma once
// Proposes levels from building blocks and judges them: sound at the start, won by a solver
// plan with a player's margin, losable, inside a difficulty band and unlike every other level.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "game/sim/solver.hpp"

namespace game {

// What a chapter may be made of, read from a small JSON file.
struct Recipe {
  std::string name;                // the chapter's idea, for reports
  std::vector<std::string> allow;  // building blocks a candidate may use (see kBlocks)
  std::vector<std::string> introduce;  // blocks first met in this chapter
  double minDifficulty = 0, maxDifficulty = 1e9;
  int count = 12;        // levels wanted
  uint64_t seed = 1;
  int minActions = 1;
  std::string theme = "wood";  // ground style
  double minDistance = 0.2;    // fingerprints closer than this are near-copies
};
// Every block a recipe may allow.
extern const std::vector<std::string> kBlocks;

// Reads a recipe; on a fault `error` says what and the recipe is the default one.
Recipe ParseRecipe(const std::string& text, std::string& error);

// One shape of a composed level, as the soundness checks see it.
struct Shape {
  enum class Kind { Circle, Box, Polygon } kind = Kind::Circle;
  std::string what;                  // "ball", "pin", "ground", "crate", ...
  eng::Vec2 at;                      // circle or box centre
  float radius = 0;                  // circle
  eng::Vec2 half;                    // box half size
  std::vector<eng::Vec2> points;     // polygon outline
  bool solid = true;                 // takes part in the overlap check
};

struct Composed {
  std::string json;           // the level file
  std::vector<Shape> shapes;
  std::vector<std::string> blocks;  // blocks used
};

// The candidate `index` of a recipe: the same recipe, seed and index give the same level.
Composed ComposeLevel(const Recipe& r, int index);

// Why a candidate was turned down; Kept when it was not.
enum class Verdict {
  Kept,
  Overlap,       // two solid shapes overlap at the start
  OutOfView,     // a piece lies outside the portrait view
  HalfView,      // the machine leaves a large part of the view empty
  MovesAtRest,   // something that is not a mover moves before the first input
  IdleWins,      // doing nothing wins
  Unsolved,      // no winning plan with the margin found
  FewActions,    // wins with fewer actions than the recipe asks
  NotLosable,    // no plausible wrong plan loses
  OutOfBand,     // the solver's difficulty lies outside the band
  Decoy,         // a cannon, portal or door it shows plays no part in its win
  CheckFails,    // the level checker turns it down
  NearCopy,      // too close to a shipped level or a kept candidate
  Count
};
const char* VerdictName(Verdict v);

// Soundness from the shapes alone: overlap, view and use of the view.
Verdict CheckShapes(const std::vector<Shape>& shapes);

// What a structure and a solution look like, as vectors of non-negative weights.
struct Fingerprint {
  std::vector<double> structure, solution;
};
Fingerprint StructureOf(const std::string& levelJson);
void AddSolution(Fingerprint& f, const eng::InputScript& win);
// 0 for the same level, 1 for nothing in common.
double Distance(const Fingerprint& a, const Fingerprint& b);

struct Judged {
  Verdict verdict = Verdict::Kept;
  SolveReport report;
  double difficulty = 0;
};

// True when every cannon of normal level `level` fires, every portal sends and every door opens
// on the way to the win `win` plays.
bool GadgetsCarryTheWin(int level, const eng::InputScript& win);

// Plays normal level `level` of the current data folder (which holds the candidate's file) and
// judges it against the recipe; fingerprints are compared later, by the caller.
Judged JudgeLevel(const Recipe& r, int level, const std::vector<Shape>& shapes, const SolveOptions& o);

}  // namespace game
