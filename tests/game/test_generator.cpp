// The level generator: the same candidates for a seed, and each reason to turn one down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "game/assets.hpp"
#include "game/sim/generator.hpp"

namespace game {
namespace {
namespace fs = std::filesystem;
using eng::Vec2;

// Pins down the level generator in two stages. The plain tests compose levels from a parsed recipe
// and compare their JSON, shapes, block lists and fingerprints without playing them. The
// GeneratorPlay fixture then writes small levels to a temporary asset folder and has them judged
// by simulation, each built to draw one particular verdict. The asset folder is state shared with
// the game, so the fixture points it at its own files only while a level is judged.
Recipe Chapter() {
  std::string error;
  // The band of 0 to 100 is wide so that difficulty does not decide a verdict in tests that are
  // about something else; the test for OutOfBand narrows it on a copy.
  Recipe r = ParseRecipe(R"({"name": "t", "allow": ["swing", "double", "rope", "ramp", "steps", "quarterpipe",
                              "spikes", "water", "saw", "second"], "band": [0, 100], "seed": 5})",
                         error);
  EXPECT_EQ(error, "");
  return r;
}

TEST(Generator, ComposesTheSameCandidatesForASeed) {
  Recipe r = Chapter();
  std::vector<std::string> first;
  for (int i = 0; i < 8; ++i) first.push_back(ComposeLevel(r, i).json);
  // The second pass starts again from index 0 after all eight were composed, so state carried from
  // one call to the next would show as a difference.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ComposeLevel(r, i).json, first[static_cast<size_t>(i)]) << i;
  // Indices and seeds give levels of their own.
  for (int i = 1; i < 8; ++i) EXPECT_NE(first[static_cast<size_t>(i)], first[0]);
  // The seed is changed on the parsed recipe itself, which works only because ComposeLevel reads
  // it at the time of the call.
  r.seed = 6;
  EXPECT_NE(ComposeLevel(r, 0).json, first[0]);
  // The gadget blocks draw from the same source.
  std::string error;
  Recipe g = ParseRecipe(R"({"allow": ["swing", "double", "cannon", "portal", "door", "spikes"], "seed": 7})", error);
  ASSERT_EQ(error, "");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ComposeLevel(g, i).json, ComposeLevel(g, i).json) << i;
}

// Each string is wrong in its own way: a root that is no object, an unknown block, a band whose
// low end is above its high end, an introduced block that is not allowed, a ramp on its own, an
// unknown theme and a count of zero. Only the presence of an error is checked, so its wording can
// change freely.
TEST(Generator, RecipeFaultsAreNamed) {
  for (const char* bad : {"[1]", R"({"allow": ["rocket"]})", R"({"allow": ["rope"], "band": [9, 3]})",
                          R"({"allow": ["rope"], "introduce": ["ramp"]})", R"({"allow": ["ramp"]})",
                          R"({"allow": ["rope"], "theme": "lava"})", R"({"allow": ["rope"], "count": 0})"}) {
    std::string error;
    ParseRecipe(bad, error);
    EXPECT_NE(error, "") << bad;
  }
}

// Sets no kind, so it depends on a fresh Shape being a circle by default.
Shape Circle(const char* what, Vec2 at, float r) {
  Shape s;
  s.what = what;
  s.at = at;
  s.radius = r;
  return s;
}
// The points are world coordinates and the position stays at its default, unlike the other two
// helpers, which place a shape by its centre.
Shape Ground(std::vector<Vec2> pts) {
  Shape s;
  s.kind = Shape::Kind::Polygon;
  s.what = "ground";
  s.points = std::move(pts);
  return s;
}
// With a half height of 0.55, a pin centred at -6.39 has its foot at -6.94, which leaves a gap of
// 0.06 over a floor at -7. That gap keeps a standing pin from counting as an overlap.
Shape Pin(Vec2 at) {
  Shape s;
  s.kind = Shape::Kind::Box;
  s.what = "pin";
  s.at = at;
  s.half = {0.16f, 0.55f};
  return s;
}

// A ball high on one side, pins standing on a floor low on the other.
std::vector<Shape> Sound() {
  // The ball reaches up to 5.5 on the left and the floor lies at -7 on the right, so the set spans
  // both halves of the view in height and in width.
  return {Circle("ball", {-3, 5}, 0.5f), Ground({{0, -7}, {5.4f, -7}, {5.4f, -7.6f}, {0, -7.6f}}), Pin({3, -6.39f})};
}

TEST(Generator, ShapesAreJudgedForOverlapAndTheView) {
  // Shapes in extra are added to the sound set, while a non-empty instead replaces it, because a
  // missing half cannot be shown by adding pieces.
  struct Case {
    const char* name;
    std::vector<Shape> extra;
    std::vector<Shape> instead;
    Verdict want;
  };
  // Some numbers behind the cases: the sunk pin reaches down to -7.45, below the floor's top at
  // -7. The pin at the right edge extends to 5.66, and the ball under the HUD has its top at 8.
  // The narrow column covers the height but only -0.5 to 0.5 in width.
  const std::vector<Case> cases = {
      {"sound", {}, {}, Verdict::Kept},
      {"a pin sunk into its floor", {Pin({1, -6.9f})}, {}, Verdict::Overlap},
      {"a ball inside a pin", {Circle("ball", {3, -6.4f}, 0.45f)}, {}, Verdict::Overlap},
      {"a pin past the right edge", {Pin({5.5f, -6.39f})}, {}, Verdict::OutOfView},
      {"a ball under the HUD", {Circle("ball", {0, 7.5f}, 0.5f)}, {}, Verdict::OutOfView},
      {"only the top half", {}, {Circle("ball", {-3, 5}, 0.5f), Circle("ball", {3, 2}, 0.5f)}, Verdict::HalfView},
      {"one narrow column", {}, {Circle("ball", {0, 5}, 0.5f), Pin({0.2f, -7})}, Verdict::HalfView},
  };
  for (const Case& c : cases) {
    std::vector<Shape> shapes = c.instead.empty() ? Sound() : c.instead;
    shapes.insert(shapes.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(CheckShapes(shapes), c.want) << c.name;
  }
  // Ground touching ground is how outlines are built.
  auto shapes = Sound();
  // This slab shares the area from 0 to 0.5 in x and -7 to -7.6 in y with the sound floor, a real
  // overlap that would be refused between a pin and the ground.
  shapes.push_back(Ground({{-1, -7}, {0.5f, -7}, {0.5f, -8}, {-1, -8}}));
  EXPECT_EQ(CheckShapes(shapes), Verdict::Kept);
}

TEST(Generator, BlastBlocksStandClearOnThePinFloor) {
  std::string error;
  Recipe r = ParseRecipe(R"({"name": "t", "allow": ["rope", "swing", "ramp", "steps", "quarterpipe", "water",
                              "glass", "bomb", "tnt"], "band": [0, 100], "seed": 3})",
                         error);
  ASSERT_EQ(error, "");
  // These counters keep the test from passing on nothing: the checks inside the loop would all
  // hold if no glass, bomb or TNT were ever placed.
  int placed = 0, both = 0;
  for (int i = 0; i < 40; ++i) {
    const Composed c = ComposeLevel(r, i);
    // The floor's height is worked out from a pin, as its centre less 0.61, so -6.39 gives -7.
    // Without a pin the value stays far below everything, and any blast piece then fails the foot
    // check.
    float floorTop = -1e9f;
    for (const Shape& s : c.shapes)
      if (s.what == "pin") floorTop = s.at.y - 0.61f;
    std::set<std::string> here;
    for (const Shape& s : c.shapes) {
      if (s.what != "glass" && s.what != "bomb" && s.what != "tnt") continue;
      here.insert(s.what);
      // Standing on the floor the pins stand on, not floating over it or sunk into it.
      const float foot = s.kind == Shape::Kind::Circle ? s.at.y - 0.42f : s.at.y - s.half.y;
      EXPECT_NEAR(foot, floorTop, 0.02f) << i << " " << s.what;
      // The quotes are part of the search text, so a longer word that merely contains the name
      // does not match.
      const std::string builder = s.what == "glass" ? "\"Glass\"" : s.what == "bomb" ? "\"Bomb\"" : "\"TNT\"";
      EXPECT_NE(c.json.find(builder), std::string::npos) << i;
    }
    // Each block used is named once, and every one named stands.
    EXPECT_EQ(here.size(), std::count_if(c.blocks.begin(), c.blocks.end(), [&](const std::string& b) {
                return here.count(b) == 1;
              })) << i;
    EXPECT_EQ(here.size(), std::count_if(c.blocks.begin(), c.blocks.end(), [](const std::string& b) {
                return b == "glass" || b == "bomb" || b == "tnt";
              })) << i;
    // Nothing a block adds overlaps a pin, the ground or another piece.
    EXPECT_NE(CheckShapes(c.shapes), Verdict::Overlap) << i;
    placed += !here.empty();
    both += here.size() > 1;
  }
  EXPECT_GT(placed, 20);
  EXPECT_GT(both, 0);
  // A crate gate keeps the floor to itself.
  r.allow.push_back("gate");
  for (int i = 0; i < 40; ++i) {
    const Composed c = ComposeLevel(r, i);
    const bool gate = std::find(c.blocks.begin(), c.blocks.end(), "gate") != c.blocks.end();
    const bool blast = std::find_if(c.blocks.begin(), c.blocks.end(), [](const std::string& b) {
                         return b == "glass" || b == "bomb" || b == "tnt";
                       }) != c.blocks.end();
    EXPECT_FALSE(gate && blast) << i;
  }
}

TEST(Generator, GlassAndBlastsAreKindsOfTheirOwn) {
  // Both the position and the structure are fixed, which leaves the builder type as the only thing
  // that can set two fingerprints apart.
  auto level = [](const char* type) {
    return std::string(R"({"root": {"children": [{"position": [1, -6], "builder": {"type": ")") + type + R"("}}]}})";
  };
  const auto glass = StructureOf(level("Glass")), bomb = StructureOf(level("Bomb")), tnt = StructureOf(level("TNT")),
             spikes = StructureOf(level("Spikes"));
  EXPECT_GT(Distance(glass, bomb), 0.99);
  EXPECT_GT(Distance(bomb, spikes), 0.99);
  // Bomb and TNT count as one kind, so swapping one for the other at the same spot leaves a level
  // a full copy.
  EXPECT_DOUBLE_EQ(Distance(bomb, tnt), 0);
}

TEST(Generator, NearCopiesAreCloseAndOtherLevelsFar) {
  Recipe r = Chapter();
  const std::string a = ComposeLevel(r, 0).json;
  // The same level with every piece moved a little to the right.
  nlohmann::json moved = nlohmann::json::parse(a);
  // A std::function is needed because the lambda calls itself for the children. Objects without a
  // position are passed through, but their children are still visited.
  std::function<void(nlohmann::json&)> nudge = [&](nlohmann::json& n) {
    if (n.is_object() && n.contains("position")) n["position"][0] = n["position"][0].get<double>() + 0.3;
    if (n.is_object() && n.contains("children"))
      for (auto& c : n["children"]) nudge(c);
  };
  nudge(moved["root"]);
  const std::string nudged = moved.dump();
  // The original is parsed and dumped again before comparing, since a difference in spacing or key
  // order against the raw text would otherwise pass for a move.
  ASSERT_NE(nudged, nlohmann::json::parse(a).dump());
  eng::InputScript win, other;
  ASSERT_EQ(win.Parse("120 swipe -3 4 -1.4 4 5\n"), "");
  ASSERT_EQ(other.Parse("30 wdown 2 -3\n31 wup 2 -3\n200 swipe 1 5 2.6 5 5\n"), "");
  Fingerprint fa = StructureOf(a), fn = StructureOf(nudged);
  // Both copies get the same winning input, while the other levels get a different one, so the
  // fingerprints compare how a level is solved as well as how it is built.
  AddSolution(fa, win);
  AddSolution(fn, win);
  EXPECT_DOUBLE_EQ(Distance(fa, fa), 0);
  EXPECT_LT(Distance(fa, fn), r.minDistance);
  // Only the farthest of the eleven has to exceed the limit; some candidates from one recipe may
  // well resemble the first.
  double far = 0;
  for (int i = 1; i < 12; ++i) {
    Fingerprint fb = StructureOf(ComposeLevel(r, i).json);
    AddSolution(fb, other);
    far = std::max(far, Distance(fa, fb));
  }
  EXPECT_GT(far, r.minDistance);
  EXPECT_GT(Distance(StructureOf(a), StructureOf(R"({"root": {"children": []}})")), 0.99);
}

// A recipe that introduces a block shows it in every candidate, in the file as in the list.
TEST(Generator, AnIntroducedBlockIsInEveryCandidate) {
  struct Case {
    const char* block;
    const char* builder;
  };
  for (const Case& c : {Case{"cannon", "\"Cannon\""}, Case{"portal", "\"Portal\""}, Case{"door", "\"Door\""},
                        Case{"second", "\"Rope\""}}) {
    std::string error;
    Recipe r = ParseRecipe(std::string(R"({"allow": ["swing", "double", "ramp", "steps", "cannon", "portal", "door",
                                             "second", "spikes"], "seed": 3, "introduce": [")") + c.block + "\"]}",
                           error);
    ASSERT_EQ(error, "") << c.block;
    for (int i = 0; i < 10; ++i) {
      const Composed l = ComposeLevel(r, i);
      // The block list and the JSON are checked separately, so a block that is listed but never
      // written, or written but not listed, fails either way.
      EXPECT_NE(std::find(l.blocks.begin(), l.blocks.end(), c.block), l.blocks.end()) << c.block << " " << i;
      EXPECT_NE(l.json.find(c.builder), std::string::npos) << c.block << " " << i;
    }
  }
  // Without it, the other middles still come up.
  std::string error;
  Recipe r = ParseRecipe(R"({"allow": ["swing", "ramp", "cannon", "portal"], "seed": 3})", error);
  // Counts levels without a ramp. Strictly between 0 and 16 means that at least one level has the
  // ramp and at least one does without it.
  int gadgets = 0;
  for (int i = 0; i < 16; ++i) {
    const auto& b = ComposeLevel(r, i).blocks;
    gadgets += std::find(b.begin(), b.end(), "ramp") == b.end();
  }
  EXPECT_GT(gadgets, 0);
  EXPECT_LT(gadgets, 16);
}

// Two levels alike but for the gadget that carries the ball are not copies of each other.
TEST(Generator, TheFingerprintTellsGadgetsApart) {
  std::string error;
  Recipe r = ParseRecipe(R"({"allow": ["swing", "cannon"], "seed": 4})", error);
  const std::string cannon = ComposeLevel(r, 0).json;
  nlohmann::json j = nlohmann::json::parse(cannon);
  // The empty default lets a builder without a type be skipped instead of throwing.
  std::function<void(nlohmann::json&)> swap = [&](nlohmann::json& n) {
    if (n.is_object() && n.contains("builder") && n["builder"].value("type", "") == "Cannon") n["builder"]["type"] = "Fan";
    if (n.is_object() && n.contains("children"))
      for (auto& c : n["children"]) swap(c);
  };
  swap(j["root"]);
  ASSERT_NE(cannon.find("\"Cannon\""), std::string::npos);
  // A dump has no space after the colon, so this text matches only the type field. A piece may
  // still carry the old name, which does not matter here.
  ASSERT_EQ(j.dump().find("\"type\":\"Cannon\""), std::string::npos);
  EXPECT_GT(Distance(StructureOf(cannon), StructureOf(j.dump())), 0.02);
}

// Plays fixture levels with the real game from a data folder of their own.
struct GeneratorPlay : ::testing::Test {
  fs::path dir;
  // The asset folder in use before the test, needed both to read shipped levels and to put the
  // setting back.
  std::string keep;
  void SetUp() override {
    keep = AssetDir();
    // The process id and the test name keep runs in parallel from writing into, or deleting, each
    // other's folder.
    dir = fs::temp_directory_path() / ("sf-gen-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "levels" / "normal");
    // The language files are linked, not copied. Removing the folder later deletes the link and
    // leaves its target alone.
    if (fs::exists(fs::path(keep) / "lang")) fs::create_directory_symlink(fs::path(keep) / "lang", dir / "lang");
  }
  // The setting is restored before the folder goes, so the game is not left pointing at a deleted
  // path.
  void TearDown() override {
    SetAssetDir(keep);
    fs::remove_all(dir);
  }
  void Write(int n, const std::string& json) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d.json", n);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a judge opens it.
    std::ofstream(dir / "levels" / "normal" / name) << json;
  }
  // Reads from the saved folder whatever the current setting is. A file that cannot be opened
  // gives an empty string, not an error.
  std::string Shipped(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d.json", n);
    std::ifstream f(fs::path(keep) / "levels" / "normal" / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Judges one written level under a small, fixed search budget: one worker, at most two cuts and
  // 400 simulations. The shapes come from Sound(), not from the level file, so the verdict rests
  // on play.
  Judged JudgeFully(const Recipe& r, int n) {
    SetAssetDir(dir.string());
    SolveOptions o;
    o.workers = 1;
    o.maxCuts = 2;
    o.maxSimulations = 400;
    Judged j = JudgeLevel(r, n, Sound(), o);
    SetAssetDir(keep);
    return j;
  }
  Verdict Judge(const Recipe& r, int n) { return JudgeFully(r, n).verdict; }
};

// Both arguments are lists of JSON objects joined by commas, without brackets. The order of
// Dynamic before Static matters to code that reaches them by index.
std::string Level(const std::string& dynamic, const std::string& statics) {
  return R"({"format": 1, "root": {"name": "L", "components": [{"type": "LevelMap"}], "children": [{"name": "Template",
    "children": [{"name": "Dynamic", "children": [)" + dynamic + R"(]}, {"name": "Static", "children": [)" + statics + "]}]}]}}";
}
const char* kFloorPins = R"({"name": "G", "builder": {"type": "Ground", "points": [[-5.4, -6], [5.4, -6], [5.4, -7], [-5.4, -7]]}},
  {"name": "P1", "position": [1.0, -5.39], "builder": {"type": "Pin"}},
  {"name": "P2", "position": [1.5, -5.39], "builder": {"type": "Pin"}})";
// A ball hung from an anchor at (ax, 5), its rope ending just above it.
const char* kHighPins = R"({"name": "G", "builder": {"type": "Ground", "points": [[-5.4, 0.2], [5.4, 0.2], [5.4, -0.8], [-5.4, -0.8]]}},
  {"name": "P1", "position": [1.0, 0.81], "builder": {"type": "Pin"}},
  {"name": "P2", "position": [1.5, 0.81], "builder": {"type": "Pin"}})";
std::string HungBall(float ax, float bx, float by) {
  // The rope is shortened by the ball's radius of 0.5. For a ball at (1.25, 2) under an anchor at
  // (1.25, 5) the length is 3, k is 2.5 / 3, and the rope ends 2.5 down, at the ball's top. The
  // ball must not sit on the anchor, or the length is zero and the division fails.
  const float dx = bx - ax, dy = by - 5.0f, len = std::sqrt(dx * dx + dy * dy), k = (len - 0.5f) / len;
  char buf[640];
  std::snprintf(buf, sizeof buf,
                R"({"name": "B", "id": "b", "position": [%.2f, %.2f], "builder": {"type": "Ball", "mass": 8, "radius": 0.5}},
    {"name": "R", "position": [%.2f, 5.0], "builder": {"type": "Rope", "path": [[0, 0], [%.2f, %.2f]], "segments": 8,
     "bottom": "hang"}, "components": [{"type": "Rope", "HangLastSegment": true, "belowHook": "#b"}]})",
                bx, by, ax, dx * k, dy * k);
  return buf;
}

TEST_F(GeneratorPlay, EachReasonToTurnALevelDown) {
  Recipe r = Chapter();
  // A ball over the pins: every cut wins, none loses.
  Write(1, Level(HungBall(1.25f, 1.25f, 2.0f), kFloorPins));
  // A ball left loose on a slope rolls off before anyone touches it.
  Write(2, Level(R"({"name": "B", "position": [-3, 0.6], "builder": {"type": "Ball", "mass": 8, "radius": 0.5}})",
                 std::string(kFloorPins) + R"(, {"name": "S", "builder": {"type": "Ground", "points": [[-4, 0.5], [-2, -0.5], [-2, -1], [-4, 0]]}})"));
  // Held out to the side, the ball swings into the pins by itself.
  Write(3, Level(HungBall(1.25f, 4.6f, 2.6f), kHighPins));
  // Pins on a high shelf the ball can never reach.
  Write(4, Level(HungBall(-3.0f, -3.0f, 2.0f),
                 R"({"name": "G", "builder": {"type": "Ground", "points": [[2, 4], [5.4, 4], [5.4, 3], [2, 3]]}},
                    {"name": "P1", "position": [3.0, 4.61], "builder": {"type": "Pin"}})"));
  Write(5, Shipped(2));
  EXPECT_EQ(Judge(r, 1), Verdict::NotLosable);
  // The ball's centre starts about 0.54 from the slope, just over its radius, so it touches down
  // and rolls at once.
  EXPECT_EQ(Judge(r, 2), Verdict::MovesAtRest);
  EXPECT_EQ(Judge(r, 4), Verdict::Unsolved);
  // The full result is kept because its report is judged again below under other recipes, without
  // another solve.
  const Judged kept = JudgeFully(r, 5);
  EXPECT_EQ(kept.verdict, Verdict::Kept);
  // Stricter recipes turn the same solution down (the solver already looks for two cuts, so
  // their own solve would find the same).
  Recipe two = r;
  // Only the action count is raised, so the verdict shows that the solution found takes fewer than
  // two.
  two.minActions = 2;
  EXPECT_EQ(JudgeSolution(two, kept.report), Verdict::FewActions);
  Recipe easy = r;
  easy.maxDifficulty = 5;
  EXPECT_EQ(JudgeSolution(easy, kept.report), Verdict::OutOfBand);
  // A cannon off in a corner the ball never reaches.
  nlohmann::json decoy = nlohmann::json::parse(Shipped(2));
  // The indices follow root, Template, Static, so the shipped level must have the layout that
  // Level() writes.
  decoy["root"]["children"][0]["children"][1]["children"].push_back(
      {{"name", "Cannon"}, {"position", {4.4, 6.4}}, {"builder", {{"type", "Cannon"}, {"shootAngle", 30}, {"force", 100}}}});
  Write(6, decoy.dump());
  EXPECT_EQ(Judge(r, 6), Verdict::Decoy);
  // The rope holds the ball about 4.12 from its anchor at height 5, so at the bottom of the swing
  // its centre is near 0.88, among pins centred at 0.81. The verdict is stored so that the failure
  // message can name it without a second solve.
  const Verdict swung = Judge(r, 3);
  EXPECT_EQ(swung, Verdict::IdleWins) << VerdictName(swung);
}

}  // namespace
}  // namespace game
