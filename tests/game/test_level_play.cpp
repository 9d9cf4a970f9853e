// Level play driven headless through the real game code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/audio/clip_library.hpp"
#include "engine/content/prefab.hpp"
#include "game/assets.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderers.hpp"
#include "game/content/game_types.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/hazards.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/prefs.hpp"
#include "playground.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/scenes/scenery.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/level_sim.hpp"
#include "game/sim/solver.hpp"
#include "game/state_dump.hpp"
#include "game/ui/menus/menus.hpp"
#include "engine/storage/kv_store.hpp"

using namespace game;
using eng::Vec2;

namespace {

// ---------- the catalogue ----------

TEST(LevelCatalogue, LookupsLinksAndNames) {
  const Catalogue& c = SharedCatalogue();
  EXPECT_EQ(c[0]->Get(403)->level, 402);
  EXPECT_EQ(c[3]->Get(31)->level, 30);
  for (int m = 0; m < kTotalMode; ++m) {
    auto& d = *c[static_cast<size_t>(m)];
    EXPECT_EQ(d.Count(), Controller::GetTotalLevel(static_cast<GameMode>(m)));
    EXPECT_EQ(d.Get(d.Count())->next, nullptr);
    EXPECT_EQ(d.Get(d.Count() - 1)->next, d.Get(d.Count()));
  }
  EXPECT_TRUE(LevelData(5, GameMode::Normal).Equals(*c[0]->Get(5)));
  EXPECT_FALSE(LevelData(5, GameMode::Normal).Equals(*c[3]->Get(5)));
  struct Case { int n; const char* s; };
  for (auto k : {Case{0, "000"}, Case{7, "007"}, Case{42, "042"}, Case{99, "099"}, Case{100, "100"}, Case{402, "402"}})
    EXPECT_EQ(Controller::convertLv(k.n), k.s);
}

// ---------- every shipped level, as the checker sees it ----------

// The component and builder types a level file names.
std::set<std::string> TypesIn(const std::string& file) {
  std::set<std::string> types;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "type" && it->is_string()) types.insert(it->get<std::string>());
        walk(*it);
      }
    } else if (j.is_array()) {
      for (auto& e : j) walk(e);
    }
  };
  std::ifstream in(file);
  walk(nlohmann::json::parse(in));
  return types;
}

// Levels, in catalogue order, so that every type any of `all` uses appears in `perType` of
// them (or in all that use it): each pick is the level that adds the most still wanted.
std::vector<ShippedLevel> CoveringLevels(const std::vector<ShippedLevel>& all, int perType) {
  std::vector<std::set<std::string>> types;
  std::map<std::string, int> wanted;
  for (auto& l : all) {
    types.push_back(TypesIn(l.file));
    for (auto& t : types.back()) wanted[t] = std::min(perType, wanted[t] + 1);
  }
  std::vector<bool> picked(all.size(), false);
  for (;;) {
    size_t best = all.size();
    int bestGain = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (picked[i]) continue;
      int gain = 0;
      for (auto& t : types[i]) gain += wanted[t] > 0;
      if (gain > bestGain) best = i, bestGain = gain;
    }
    if (best == all.size()) break;
    picked[best] = true;
    for (auto& t : types[best]) wanted[t] = std::max(0, wanted[t] - 1);
  }
  std::vector<ShippedLevel> out;
  for (size_t i = 0; i < all.size(); ++i)
    if (picked[i]) out.push_back(all[i]);
  return out;
}

constexpr int kSanitizerLevelsPerType = 2;

// Under the sanitizers a level's check costs about four times its release time, and levels
// made of the same pieces run the same code, so that build plays a covering set (every type
// in two levels); the release suite plays every level. SF_ALL_LEVELS=1 plays them all there too.
std::vector<ShippedLevel> LevelsToPlay() {
#ifdef SF_LEVEL_SAMPLE
  const char* all = std::getenv("SF_ALL_LEVELS");
  if (!all || std::string(all) != "1") return CoveringLevels(ShippedLevels(), kSanitizerLevelsPerType);
#endif
  return ShippedLevels();
}

TEST(ShippedLevels, TheSanitizerSetHasEveryTypeInTwoLevels) {
  const auto all = ShippedLevels();
  const auto some = CoveringLevels(all, kSanitizerLevelsPerType);
  std::map<std::string, int> inAll, inSome;
  for (auto& l : all)
    for (auto& t : TypesIn(l.file)) ++inAll[t];
  for (auto& l : some)
    for (auto& t : TypesIn(l.file)) ++inSome[t];
  for (auto& [type, n] : inAll) EXPECT_GE(inSome[type], std::min(n, kSanitizerLevelsPerType)) << type;
}

class ShippedLevelTest : public ::testing::TestWithParam<ShippedLevel> {};

TEST_P(ShippedLevelTest, IsWinnableNotWonByNothingDeterministicAndForgiving) {
  LevelSimulator sim;  // as in the checker: each run after the first retries the level
  auto r = CheckLevel(GetParam(), 3, /*slowMotion=*/true);
  std::string all;
  for (auto& p : r.problems) all += p + "; ";
  EXPECT_TRUE(r.ok) << ModeFolder(GetParam().mode) << ":" << GetParam().level << ": " << all;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelTest, ::testing::ValuesIn(LevelsToPlay()),
                         [](const auto& info) { return ModeFolder(info.param.mode) + std::to_string(info.param.level); });

TEST(ShippedLevels, ChapterOneIsThere) {
  int normal = 0;
  for (auto& l : ShippedLevels()) normal += l.mode == GameMode::Normal && l.level <= 12;
  EXPECT_EQ(normal, 12);
}

// ---------- the checker's early stop ----------

// A level of one ball on one rope, from `ballJson` (ball, rope and anchor), with two pins on a
// shelf to the right, written where the level loader looks for normal:<n>.
std::string StopLevel(const std::string& dynamic) {
  return R"({"format":1,"root":{"name":"Level","components":[{"type":"LevelMap"}],"children":[
    {"name":"Template","children":[{"name":"Dynamic","children":[)" + dynamic + R"(]},
    {"name":"Static","children":[
      {"name":"Shelf","builder":{"type":"Ground","points":[[1.4,0],[4,0],[4,-0.5],[1.4,-0.5]]}},
      {"name":"Pin1","position":[1.8,0.61],"builder":{"type":"Pin"}},
      {"name":"Pin2","position":[2.25,0.61],"builder":{"type":"Pin"}}]}]}]}})";
}

std::string HungBall(float ax, float ay, float bx, float by) {
  char buf[512];
  std::snprintf(buf, sizeof buf, R"({"name":"Ball","id":"ball","position":[%g,%g],"builder":{"type":"Ball","mass":8}},
    {"name":"Rope","position":[%g,%g],"components":[{"type":"Rope","HangLastSegment":true,"belowHook":"#ball"}],
     "builder":{"type":"Rope","path":[[0,0],[%g,%g]],"segments":10}})",
                bx, by, ax, ay, (bx - ax) * (1 - 0.5 / std::hypot(bx - ax, by - ay)),
                (by - ay) * (1 - 0.5 / std::hypot(bx - ax, by - ay)));
  return buf;
}

// A ramp down into the pins, closed by a crate a tap smashes.
const std::string kCrateRamp = R"({"name":"Ramp","builder":{"type":"Ground","points":[[-4,2.6],[1.4,0],[1.4,-0.5],[-4,-0.5]]}},
    {"name":"Crate","position":[0.6,1.0],"builder":{"type":"WoodBox","size":[0.4,1.2],"fixed":true}})";

// Level files written as normal:1, normal:2... of a scratch data folder, which is the assets
// folder while this lives.
struct ScratchLevels {
  std::filesystem::path dir;
  std::string keep = AssetDir();
  ScratchLevels(const std::string& tag, const std::vector<std::string>& levels)
      : dir(std::filesystem::temp_directory_path() / ("sf-" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir / "levels" / "normal");
    for (size_t i = 0; i < levels.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%03zu.json", i + 1);
      std::ofstream(dir / "levels" / "normal" / name) << levels[i];
    }
    SetAssetDir(dir.string());
  }
  ~ScratchLevels() {
    SetAssetDir(keep);
    std::filesystem::remove_all(dir);
  }
};

TEST(LevelChecker, AnIdleRunStopsEarlyOnlyWhenNoPinCanBeReachedAgain) {
  struct Case {
    const char* what;
    std::string dynamic;
    bool stopsEarly;
    const char* outcome;
    uint64_t latest = 120;  // frames
  };
  const std::vector<Case> cases = {
      {"a ball hanging still far from the pins", HungBall(-3, 6, -3, 3), true, "playing"},
      // A small swing that never gets there, on a rope long enough to: no proof from the rope;
      // once it has gone over the same arc for several seconds with no input to come, it stops.
      {"a ball whose rope could reach the pins", HungBall(0.6, 4, 0.1, 1.65), true, "playing", 480},
      {"a ball that swings into the pins", HungBall(0, 4, -2.85, 2.35), false, "won"},
  };
  std::vector<std::string> files;
  for (auto& c : cases) files.push_back(StopLevel(c.dynamic));
  ScratchLevels scratch("stop", files);
  for (size_t i = 0; i < cases.size(); ++i) {
    SimOptions o;
    o.level = static_cast<int>(i) + 1;
    o.maxFrames = 500;
    SimResult full = SimulateLevel(o, nullptr);
    o.stopWhenSettled = true;
    SimResult early = SimulateLevel(o, nullptr);
    EXPECT_EQ(full.outcome, cases[i].outcome) << cases[i].what;
    EXPECT_EQ(early.outcome, full.outcome) << cases[i].what;
    EXPECT_EQ(early.pinsKnocked, full.pinsKnocked) << cases[i].what;
    EXPECT_EQ(early.settled, cases[i].stopsEarly) << cases[i].what;
    if (cases[i].stopsEarly) {
      EXPECT_LT(early.frames, cases[i].latest) << cases[i].what;
    }
  }
}

// A ball on a crate above a turning bar, and a second crate with nothing on it: only smashing
// the first crate while the bar is out of the way drops the ball onto the ramp to the pins.
TEST(LevelSolver, OnlyATapOnTheRightCrateAtTheRightTimeWins) {
  const std::string level = R"({"format":1,"root":{"name":"Level","components":[{"type":"LevelMap"}],"children":[
    {"name":"Template","children":[{"name":"Dynamic","children":[
      {"name":"Ball","position":[-3.5,2.85],"builder":{"type":"Ball","mass":8,"radius":0.5}},
      {"name":"Crate","position":[-3.5,1.95],"builder":{"type":"WoodBox","size":[1.2,0.6],"fixed":true}},
      {"name":"Decoy","position":[3.2,3.5],"builder":{"type":"WoodBox","size":[1.2,0.6],"fixed":true}}]},
    {"name":"Static","children":[
      {"name":"Bar","position":[-2.6,-0.9],"builder":{"type":"Platform","size":[3.4,0.3],"lip":"none"},
       "components":[{"type":"RotateMySelf","speed":-80}]},
      {"name":"Wall","builder":{"type":"Ground","points":[[-0.6,1.5],[-0.1,1.5],[-0.1,-3.3],[-0.6,-3.3]]}},
      {"name":"Ramp","builder":{"type":"Ground","points":[[-4.3,-5],[-3.6,-5.1],[-0.7,-6.9],[1,-7.3],[5.45,-7.3],[5.45,-8.3],[-4.3,-8.3]]}},
      {"name":"Stop","builder":{"type":"Ground","points":[[4.9,-7.3],[5.45,-7.3],[5.45,-4.3],[4.9,-4.3]]}},
      {"name":"Pin1","position":[2.3,-6.69],"builder":{"type":"Pin"}},
      {"name":"Pin2","position":[2.75,-6.69],"builder":{"type":"Pin"}},
      {"name":"Pin3","position":[3.2,-6.69],"builder":{"type":"Pin"}}]}]}]}})";
  ScratchLevels scratch("tap", {level});
  LevelGadgets g = CountGadgets(GameMode::Normal, 1);
  ASSERT_EQ(g.crates, 2);
  // The ball must fall through the bar's sweep: some moments are blocked, some clear.
  std::set<int> wonWithCrate[2];
  for (int crate = 0; crate < 2; ++crate)
    for (int f = 15; f <= 240; f += 5) {
      Plan p;
      p.cuts.push_back({f, crate, 0, false, PlannedCut::Kind::Tap, 0});
      if (RunPlan(GameMode::Normal, 1, p).result.outcome == "won") wonWithCrate[crate].insert(f);
    }
  EXPECT_TRUE(wonWithCrate[1].empty());
  EXPECT_FALSE(wonWithCrate[0].empty());
  EXPECT_LT(wonWithCrate[0].size(), 46u) << "the bar never gets in the way";

  SolveOptions o;
  o.maxCuts = 1;
  o.workers = 1;
  SolveReport r = SolveLevel(GameMode::Normal, 1, o);
  ASSERT_TRUE(r.solved) << r.note;
  EXPECT_EQ(r.fewestCuts, 1);
  ASSERT_FALSE(r.winning.events().empty());
  const auto& press = r.winning.events().front();
  EXPECT_EQ(press.verb, "wdown");
  EXPECT_NEAR(press.a.x, -3.5f, 0.3f);
  EXPECT_NEAR(press.a.y, 1.95f, 0.3f);
  SimOptions replay;
  replay.level = 1;
  EXPECT_EQ(SimulateLevel(replay, &r.winning).outcome, "won");
  EXPECT_FALSE(r.losing.events().empty());
}

// The crate and pump levels have no rope for the shared sweep to cut. As the sweep does with
// ropes: one tap at some moment, or every gadget tapped in reverse order, then everything
// still there tapped at 10 s; each play must end the level. (Left alone, a ball held on a
// crate stays in play, as one hanging on a rope does.)
TEST(ShippedLevels, TapOnlyLevelsEndHoweverTheyAreTapped) {
  auto tap = [](int target, int frame) { return PlannedCut{frame, target, 0, false, PlannedCut::Kind::Tap, 0}; };
  for (int level : {80, 82, 84}) {
    if (!LevelIsShipped(GameMode::Normal, level)) continue;
    const LevelGadgets g = CountGadgets(GameMode::Normal, level);
    const int targets = g.crates + g.pumps + g.pressables;
    ASSERT_GT(targets, 0) << level;
    std::vector<Plan> plays;
    for (int t = 0; t < targets; ++t)
      for (int f : {15, 130}) plays.push_back(Plan{{tap(t, f)}});
    Plan backwards;
    for (int t = targets - 1; t >= 0; --t) backwards.cuts.push_back(tap(t, 15 + 40 * (targets - 1 - t)));
    plays.push_back(backwards);
    for (Plan& p : plays) {
      for (int t = 0; t < targets; ++t) p.cuts.push_back(tap(t, 600 + 20 * t));
      // The plan's run gives its taps as played; the full run, without the solver's early
      // stop, shows whether the game itself ends the level.
      const eng::InputScript taps = RunPlan(GameMode::Normal, level, p, 1, 1800).script;
      SimOptions o;
      o.level = level;
      o.maxFrames = 1800;
      const SimResult r = SimulateLevel(o, &taps);
      EXPECT_TRUE(r.outcome == "won" || r.outcome == "lost") << "normal:" << level << " " << p.ToText() << ": " << r.outcome;
      if (r.outcomeFrame >= 600) {
        EXPECT_GE(taps.lastFrame(), 600u) << "the taps at 10 s were not played";
      }
    }
  }
}

TEST(LevelPlay, ALevelThatCanNoLongerBeWonIsLostAfterAShortBeat) {
  const std::string ledge = R"({"name":"Ledge","builder":{"type":"Ground","points":[[-4.5,0],[-1.5,0],[-1.5,-0.5],[-4.5,-0.5]]}})";
  struct Case {
    const char* what;
    std::string dynamic;
    const char* script;
    const char* outcome;
    double latest = 3.5;  // game seconds
    double earliest = 1.0;
  };
  // A smooth hollow left of the pins, and a ball dropped onto its side: it rocks to and fro for
  // longer than the run.
  const std::string hollow = R"({"name":"Ball","position":[-4.6,1.9],"builder":{"type":"Ball","mass":8}},
    {"name":"Hollow","builder":{"type":"Ground","points":[[-5.6,3.6],[-5.3,1.7],[-5.1,1.472],[-4.9,1.268],[-4.7,1.088],
     [-4.5,0.932],[-4.3,0.8],[-4.1,0.692],[-3.9,0.608],[-3.7,0.548],[-3.5,0.512],[-3.3,0.5],[-3.1,0.512],[-2.9,0.548],
     [-2.7,0.608],[-2.5,0.692],[-2.3,0.8],[-2.1,0.932],[-1.9,1.088],[-1.7,1.268],[-1.5,1.472],[-1.3,1.7],[-1,3.6],
     [-1,-1],[-5.6,-1]]}})";
  // A paddle that turns for ever, away from the ball and the pins.
  const std::string mill = R"({"name":"Mill","position":[-3,5],"builder":{"type":"Platform","size":[2,0.3],"lip":"none"},
    "components":[{"type":"RotateMySelf","speed":90}]},)";
  // A paddle rocking between flat and upright beside a ramp's foot: a ball dropped between them
  // is lifted and let down again for ever, high above the pins.
  const std::string paddle = R"({"name":"Ball","position":[-1.6,6.6],"builder":{"type":"Ball","mass":8}},
    {"name":"Ramp","builder":{"type":"Ground","points":[[-5.7,6.6],[-1.2,4.2],[-1.2,3.6],[-5.7,3.6]]}},
    {"name":"Paddle","position":[-1,4],"builder":{"type":"Platform","size":[2.6,0.3],"lip":"none"},
     "components":[{"type":"RotateLimitAngle","angle1":0,"angle2":80,"speed":60}]})";
  const std::vector<Case> cases = {
      {"a ball resting on a ledge away from the pins", R"({"name":"Ball","position":[-3,0.5],"builder":{"type":"Ball","mass":8}},)" + ledge,
       "", "lost"},
      // The player may still cut: nothing is decided.
      {"a ball hanging still on a rope, away from the pins", HungBall(-3, 6, -3, 3), "", "playing"},
      {"a ball cut down onto a ledge away from the pins", HungBall(-3, 6, -3, 2) + "," + ledge, "30 swipe -4 4.5 -2 4.5 5\n", "lost"},
      {"a ball rocking in a hollow away from the pins", hollow, "", "lost", 12},
      {"a ball resting on a ledge while a paddle turns far from it", mill + R"({"name":"Ball","position":[-3,0.5],"builder":{"type":"Ball","mass":8}},)" + ledge,
       "", "lost"},
      {"a ball carried up and down by a paddle for ever, away from the pins", paddle, "", "lost", 10},
      // Another ball still hangs on a rope: cutting it may yet win.
      {"a ball carried by a paddle while a rope is left to cut", paddle + "," + HungBall(3.5, 6, 3.5, 3), "", "playing"},
      // Only a tap on the crate is left: after the player's first move the crate gets its beat.
      {"a ball cut down to rest against a crate before the pins", HungBall(-3, 6, -3, 3.2) + "," + kCrateRamp, "30 swipe -4 4.5 -2 4.5 5\n",
       "lost", 8, kTapBeat + 1.0},
      {"a ball left on a crate before the player's first move", kCrateRamp + R"(,{"name":"Ball","position":[-0.2,1.4],"builder":{"type":"Ball","mass":8}})",
       "", "playing"},
  };
  std::vector<std::string> files;
  for (auto& c : cases) files.push_back(StopLevel(c.dynamic));
  ScratchLevels scratch("softlock", files);
  for (size_t i = 0; i < cases.size(); ++i) {
    SimOptions o;
    o.level = static_cast<int>(i) + 1;
    o.maxFrames = 900;
    o.framesAfterOutcome = 120;  // on to the game-over panel
    eng::InputScript script;
    ASSERT_EQ(script.Parse(cases[i].script), "");
    SimResult r = SimulateLevel(o, &script);
    EXPECT_EQ(r.outcome, cases[i].outcome) << cases[i].what;
    if (r.outcome != "lost") continue;
    // At rest, asleep, then the beat: not at once, and well before a player gives up.
    EXPECT_GT(r.outcomeTime, cases[i].earliest) << cases[i].what;
    EXPECT_LT(r.outcomeTime, cases[i].latest) << cases[i].what;
    EXPECT_NEAR(r.panelTime - r.outcomeTime, 1.4, 0.05) << cases[i].what << ": the usual game-over sequence";
  }
}

TEST(LevelPlay, ACrateLeftToTapThrobsThroughItsBeatAndATapThenStillCounts) {
  ScratchLevels scratch("tapbeat", {StopLevel(HungBall(-3, 6, -3, 3.2) + "," + kCrateRamp)});
  const char* cut = "30 swipe -4 4.5 -2 4.5 5\n";
  struct Seen {
    uint64_t throbFrom = 0;  // first frame the crate was drawn larger than at rest
    float widest = 0;        // drawn width of the crate, largest and last
    float last = 0;
  };
  auto play = [&](const std::string& text, Seen& seen) {
    SimOptions o;
    o.maxFrames = 900;
    o.onFrame = [&](uint64_t frame) {
      auto* map = GameController::Instance ? GameController::Instance->levelMap.get() : nullptr;
      auto* box = map && map->content ? map->content->GetComponentInChildren<WoodBox>() : nullptr;
      auto* look = box ? box->GetComponent<eng::SpriteRenderer>() : nullptr;
      if (!look) return;
      if (look->size.x > 0.401f && seen.throbFrom == 0) seen.throbFrom = frame;
      seen.widest = std::max(seen.widest, look->size.x);
      seen.last = look->size.x;
    };
    eng::InputScript script;
    EXPECT_EQ(script.Parse(text), "");
    return SimulateLevel(o, &script);
  };
  Seen idle;
  SimResult lost = play(cut, idle);
  ASSERT_EQ(lost.outcome, "lost");
  ASSERT_GT(idle.throbFrom, 0u) << "the crate never asked for its tap";
  EXPECT_GT(idle.widest, 0.43f);
  EXPECT_FLOAT_EQ(idle.last, 0.4f) << "the crate is left swollen after the beat";
  EXPECT_GE(lost.outcomeFrame, idle.throbFrom + static_cast<uint64_t>(kTapBeat * 60));
  // Half way through the beat the tap opens the ramp and the ball rolls on into the pins.
  const uint64_t at = idle.throbFrom + static_cast<uint64_t>(kTapBeat * 30);
  Seen tapped;
  SimResult won = play(std::string(cut) + std::to_string(at) + " wdown 0.6 1\n" + std::to_string(at + 1) + " wup 0.6 1\n", tapped);
  EXPECT_EQ(won.outcome, "won");
}

// ---------- ropes ----------

// The heaviest ball of all shipped levels.
float HeaviestShippedBall() {
  float heaviest = 0;
  std::function<void(const eng::Json&)> walk = [&](const eng::Json& j) {
    if (j.is_object()) {
      if (j.contains("builder") && j["builder"].value("type", "") == "Ball")
        heaviest = std::max(heaviest, j["builder"].value("mass", 3.0f));
      for (auto& [k, v] : j.items()) walk(v);
    } else if (j.is_array()) {
      for (auto& v : j) walk(v);
    }
  };
  for (auto& l : ShippedLevels()) walk(eng::Json::parse(std::ifstream(l.file), nullptr, false));
  return heaviest;
}

// The largest distance between the two ends of any enabled rope hinge under `root`.
float LargestRopeGap(eng::GameObject* root) {
  float gap = 0;
  for (auto* rope : root->GetComponentsInChildren<Rope>(false))
    for (auto* h : rope->gameObject()->GetComponentsInChildren<eng::HingeJoint2D>(false))
      if (b2Joint* j = h->enabled() ? h->joint() : nullptr) gap = std::max(gap, (j->GetAnchorA() - j->GetAnchorB()).Length());
  return gap;
}

// A hammock like level 8's: one rope between two fixed ends, a ball dropped onto its middle.
std::string Hammock(float ballMass) {
  char buf[768];
  std::snprintf(buf, sizeof buf, R"({"name":"Ball","position":[0,0.7],"builder":{"type":"Ball","mass":%g}},
    {"name":"Rope","position":[-1.8,0],"components":[{"type":"Rope"}],
     "builder":{"type":"Rope","path":[[0,0],[3.6,0]],"segments":12,"bottom":"world"}})", ballMass);
  return buf;
}

TEST(Ropes, AHammockHoldsTheHeaviestShippedBallAtEveryFrameRate) {
  const float mass = HeaviestShippedBall();
  ASSERT_GE(mass, 8.0f);
  ScratchLevels scratch("hammock", {StopLevel(Hammock(mass))});
  const float width = 0.14f;  // the rope builder's segment width
  for (float hz : {30.0f, 60.0f, 144.0f}) {
    SimOptions o;
    o.frameSeconds = 1.0f / hz;
    o.maxFrames = 240;  // frames of game time: 4 s
    float gap = 0, lowest = 1e9f;
    o.onFrame = [&](uint64_t) {
      auto* map = GameController::Instance ? GameController::Instance->levelMap.get() : nullptr;
      if (!map || !map->content) return;
      gap = std::max(gap, LargestRopeGap(map->content.get()));
      if (auto* ball = map->content->GetComponentInChildren<BowlingBall>()) lowest = std::min(lowest, ball->transform()->position().y);
    };
    SimResult r = SimulateLevel(o, nullptr);
    EXPECT_EQ(r.ballsLost, 0) << hz << " Hz";
    EXPECT_LT(gap, width) << "largest gap between linked segments at " << hz << " Hz, ball of mass " << mass;
    EXPECT_GT(lowest, -1.2f) << "the ball sinks through the hammock at " << hz << " Hz";
    std::printf("hammock at %g Hz, ball mass %g: largest gap %.4f, lowest ball centre %.3f\n", hz, mass, gap, lowest);
  }
}

TEST(Ropes, TheHammockLevelsPlayTheSameAtThirtySixtyAndOneFortyFourHertz) {
  for (int level : {8, 12}) {
    struct Run {
      std::string outcome;
      std::map<uint64_t, Vec2> ballAtStep;  // at the physics steps a frame ended on
    };
    std::vector<Run> runs;
    for (float hz : {30.0f, 60.0f, 144.0f}) {
      SimOptions o;
      o.level = level;
      o.frameSeconds = 1.0f / hz;
      o.maxFrames = 360;  // frames of game time: 6 s
      Run run;
      o.onFrame = [&](uint64_t) {
        auto* map = GameController::Instance ? GameController::Instance->levelMap.get() : nullptr;
        if (auto* b = map && map->content ? map->content->GetComponentInChildren<BowlingBall>() : nullptr)
          run.ballAtStep[eng::PhysicsWorld::Get().stepCount()] = b->GetComponent<eng::Rigidbody2D>()->position();
      };
      run.outcome = SimulateLevel(o, nullptr).outcome;
      runs.push_back(std::move(run));
    }
    for (size_t i = 1; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].outcome, runs[0].outcome) << "level " << level;
      int compared = 0;
      for (auto& [step, p] : runs[i].ballAtStep) {
        auto it = runs[0].ballAtStep.find(step);
        if (step < 100 || it == runs[0].ballAtStep.end()) continue;
        ++compared;
        EXPECT_LT((p - it->second).Length(), 0.01f) << "level " << level << ", step " << step << ": the ball is elsewhere";
      }
      EXPECT_GT(compared, 20) << "level " << level;
    }
    EXPECT_NE(runs[0].outcome, "won") << "level " << level << " wins itself";
  }
}

// A window's frames last what the display and the load make them; a script, or the hint's
// demonstration, must still cut at the moment of play it was written for.
TEST(LevelPlay, StoredScriptsEndAlikeAtThirtySixtyAndOneFortyFourHertz) {
  struct Case {
    int level;
    const char* script;  // beside the level
    const char* outcome;
  };
  const Case cases[] = {{12, "win", "won"}, {12, "lose", "lost"}, {23, "win", "won"}, {23, "lose", "lost"}};
  for (const Case& c : cases) {
    char name[64];
    std::snprintf(name, sizeof name, "/levels/normal/%03d.%s.txt", c.level, c.script);
    eng::InputScript script;
    ASSERT_EQ(script.LoadFile(AssetDir() + name), "") << name;
    double at60 = -1;
    for (float hz : {60.0f, 30.0f, 144.0f}) {
      SimOptions o;
      o.level = c.level;
      o.frameSeconds = 1.0f / hz;
      SimResult r = SimulateLevel(o, &script);
      EXPECT_EQ(r.outcome, c.outcome) << name << " at " << hz << " Hz";
      // The last pin falls on the same step; a rate's frame may see it up to a frame of its own
      // later. (A loss waits on rest checks timed by frames, so its moment may differ more.)
      if (hz == 60.0f) {
        at60 = r.outcomeTime;
      } else if (r.outcome == "won") {
        EXPECT_NEAR(r.outcomeTime, at60, 1.0 / 30) << name << " at " << hz << " Hz";
      }
    }
  }
}

// ---------- the end sequences ----------

TEST(LevelPlay, WinOpensThePanelTwoSecondsLaterAndLossAfterOnePointFour) {
  for (auto& l : ShippedLevels()) {
    if (l.mode != GameMode::Normal || l.level > 12) continue;
    eng::InputScript win, lose;
    ASSERT_EQ(win.LoadFile(l.winScript), "");
    SimOptions o;
    o.level = l.level;
    o.framesAfterOutcome = 200;
    SimResult w = SimulateLevel(o, &win);
    ASSERT_EQ(w.outcome, "won") << l.level;
    EXPECT_NEAR(w.panelTime - w.outcomeTime, 0.8 + 0.4 + 0.8, 0.05) << l.level;
    EXPECT_EQ(w.pinsKnocked, w.pinsToKnock);
    if (lose.LoadFile(l.loseScript).empty()) {
      SimResult x = SimulateLevel(o, &lose);
      ASSERT_EQ(x.outcome, "lost") << l.level;
      EXPECT_NEAR(x.panelTime - x.outcomeTime, 1.4, 0.05) << l.level;
      // Every ball gone, or all come to rest where no standing pin can be reached.
      EXPECT_LT(x.pinsKnocked, x.pinsToKnock) << l.level;
    }
  }
}

// Hints, replays and the solver rely on a level playing the same however it was reached.
TEST(LevelPlay, RetriedAndSwitchedLevelsPlayFrameForFrameAsInAFreshProcess) {
  using Digests = std::vector<uint64_t>;
  auto play = [](const ShippedLevel& l, const eng::InputScript& s, bool fresh) {
    Digests d;
    SimOptions o;
    o.mode = l.mode;
    o.level = l.level;
    o.onFrame = [&d](uint64_t) { d.push_back(PlayDigest()); };
    if (fresh) SimulateFresh(o, &s);
    else SimulateLevel(o, &s);
    return d;
  };
  auto firstDifference = [](const Digests& a, const Digests& b) -> size_t {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) return i + 1;
    return a.size() == b.size() ? 0 : std::min(a.size(), b.size()) + 1;
  };
  LevelSimulator sim;
  for (auto& l : ShippedLevels()) {
    eng::InputScript win, lose;
    ASSERT_EQ(win.LoadFile(l.winScript), "");
    const eng::InputScript& other = lose.LoadFile(l.loseScript).empty() ? lose : win;
    Digests fromMenus = play(l, other, false);  // the last level played was another one
    Digests fresh = play(l, other, true);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(firstDifference(fromMenus, fresh), 0u) << "level " << l.level << " started after another level";
    play(l, win, false);
    Digests retried = play(l, other, false);
    EXPECT_EQ(firstDifference(retried, fresh), 0u) << "level " << l.level << " retried after a win";
  }
}

// Round and coin levels leave the camera rig, and the screen walls that follow it, far from
// home; the next level must not start with them there.
TEST(LevelPlay, ALevelAfterOneThatMovedTheCameraPlaysAsInAFreshProcess) {
  struct Frame {
    float wallX, wallY;
    uint64_t digest;
    bool operator==(const Frame&) const = default;
  };
  auto record = [](std::vector<Frame>& out) {
    return [&out](uint64_t) {
      auto* walls = ColliderWithScreenSize::Instance;
      ASSERT_TRUE(walls && walls->leftCollider);
      eng::Vec3 p = walls->leftCollider->transform().position();
      out.push_back({p.x, p.y, PlayDigest()});
    };
  };
  const std::vector<ShippedLevel> levels = ShippedLevels();
  const ShippedLevel& l = levels[0];
  eng::InputScript win;
  ASSERT_EQ(win.LoadFile(l.winScript), "");
  SimOptions o;
  o.mode = l.mode;
  o.level = l.level;
  o.maxFrames = 90;
  LevelSimulator sim;
  std::vector<Frame> fresh, retried, after;
  o.onFrame = record(fresh);
  SimulateFresh(o, &win);
  SimOptions away = o;
  away.maxFrames = 40;  // past the start's pause, so the walls have followed the rig
  away.onFrame = [](uint64_t) {
    if (auto* gc = GameController::Instance; gc && gc->camTransform) gc->camTransform->transform().SetLocalPosition({30, -20, 0});
  };
  SimulateLevel(away, nullptr);
  o.onFrame = record(retried);
  SimulateLevel(o, &win);
  EXPECT_TRUE(retried == fresh) << "retried";
  SimOptions other = away;
  other.level = levels[1].level;
  SimulateLevel(other, nullptr);
  o.onFrame = record(after);
  SimulateLevel(o, &win);
  EXPECT_TRUE(after == fresh) << "started after another level";
}

// The game resumes a special level at the round its last play reached; a script always
// starts from the first round, as in a fresh process.
TEST(LevelPlay, ASimulatedSpecialLevelStartsAtItsFirstRoundHoweverTheLastPlayEnded) {
  SimOptions o;
  o.mode = GameMode::Special;
  o.level = 1;
  o.maxFrames = 30;
  if (!LevelIsShipped(o.mode, o.level)) GTEST_SKIP() << "no special level ships";
  LevelSimulator sim;
  SimResult fresh = SimulateFresh(o, nullptr);
  for (bool retry : {true, false}) {
    auto* special = dynamic_cast<SpecialLevelMap*>(GameController::Instance->levelMap.get());
    ASSERT_TRUE(special);
    special->round = 2;  // as a play lost in round 3 leaves it
    SimOptions normal;
    normal.maxFrames = 5;
    if (!retry) SimulateLevel(normal, nullptr);
    SimResult again = SimulateLevel(o, nullptr);
    EXPECT_EQ(again.round, 0) << retry;
    EXPECT_EQ(again.digest, fresh.digest) << retry;
  }
}

TEST(LevelPlay, AHeadlessWinThroughItsFireworksSynthesizesNoSound) {
  auto& library = eng::ClipLibrary::Shared();
  std::set<std::string> before;
  for (auto& name : library.Names())
    if (library.IsSynthesized(name)) before.insert(name);
  eng::InputScript win;
  ASSERT_EQ(win.LoadFile(ShippedLevels()[0].winScript), "");
  SimOptions o;
  o.framesAfterOutcome = 200;  // the panel, the fireworks and the winning cue
  ASSERT_EQ(SimulateLevel(o, &win).outcome, "won");
  for (auto& name : library.Names()) {
    if (!before.count(name)) {
      EXPECT_FALSE(library.IsSynthesized(name)) << name;
    }
  }
}

TEST(LevelPlay, AMissingLevelFileLeavesPlayWithoutACrash) {
  SimOptions o;
  o.level = 401;  // no file shipped for it
  o.maxFrames = 30;
  EXPECT_EQ(SimulateLevel(o, nullptr).outcome, "failed");
}

TEST(LevelPlay, SameSeedAndScriptGiveTheSameDumpedState) {
  auto run = [] {
    eng::KeyValueStore store;
    SetPrefs(&store);
    std::string text;
    {
      eng::Runtime rt;
      rt.random.Seed(7);
      SetUpMainScene(rt);
      eng::InputScript s;
      EXPECT_EQ(s.Parse("40 swipe -3 4.2 3 4.2 8\n"), "");
      s.Attach(eng::Input::Get());
      StartLevel(GameMode::Normal, 2);
      for (int i = 0; i < 240; ++i) rt.Frame(1.0f / 60);
      text = DumpState(rt).dump();
    }
    SetPrefs(nullptr);
    return text;
  };
  std::string a = run(), b = run();
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(std::hash<std::string>{}(a), std::hash<std::string>{}(b));
}

// ---------- pieces in a small world of their own ----------

TEST_F(Playground, PinKnocksOnlyPastItsTiltAndSpeedLimits) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  struct Case { float rot; Vec2 vel; bool knocked; };
  for (auto c : std::vector<Case>{{45.0f, {0, 0}, false}, {45.1f, {0, 0}, true}, {-45.1f, {0, 0}, true},
                                  {0, {10.0f, 0}, false}, {0, {10.1f, 0}, true}}) {
    auto* root = Load(R"({"format":1,"root":{"name":"P","builder":{"type":"Pin"}}})");
    auto* pin = root->GetComponent<Pin>();
    auto* rb = root->GetComponent<eng::Rigidbody2D>();
    root->transform().SetLocalRotation(c.rot);
    Frames(1);
    rb->SetAngularVelocity(0);
    rb->SetVelocity(c.vel);
    rb->SetLinearDrag(0);
    Frames(1);
    EXPECT_EQ(pin->isDead, c.knocked) << "rotation " << c.rot << " speed " << c.vel.x;
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Playground, PinKnockedByABallOnlyAboveFiftyOfEnergy) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  for (auto [speed, knocked] : std::vector<std::pair<float, bool>>{{10.0f, false}, {10.1f, true}}) {
    auto* root = Load(R"({"format":1,"root":{"name":"W","children":[
      {"name":"Pin","position":[0,0],"builder":{"type":"Pin"}},
      {"name":"Ball","position":[-2,0],"builder":{"type":"Ball","mass":1,"radius":0.3}}]}})");
    Frames(1);
    auto* pin = root->Find("Pin")->GetComponent<Pin>();
    auto* ball = root->Find("Ball")->GetComponent<eng::Rigidbody2D>();
    ball->SetVelocity({speed, 0});
    Frames(30);
    EXPECT_EQ(pin->isDead, knocked) << "speed " << speed;
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Playground, AKnockedPinFliesALowArcAndComesToRest) {
  // A ball rolling in at a walking pace, as when it leaves a ramp; pins as the levels stand them.
  for (float speed : {6.0f, 10.0f}) {
    auto* root = Load(R"({"format":1,"root":{"name":"W","children":[
      {"name":"Floor","builder":{"type":"Ground","points":[[-6,-1],[6,-1],[6,0],[-6,0]]}},
      {"name":"Pin","position":[0,0.61],"builder":{"type":"Pin"}},
      {"name":"Pin2","position":[0.5,0.61],"builder":{"type":"Pin"}},
      {"name":"Ball","position":[-2,0.5],"builder":{"type":"Ball","mass":8}}]}})");
    Frames(1);
    root->Find("Ball")->GetComponent<eng::Rigidbody2D>()->SetVelocity({speed, 0});
    auto* pin = root->Find("Pin")->GetComponent<eng::Rigidbody2D>();
    float top = 0;
    for (int f = 0; f < 180; ++f) {
      Frames(1);
      top = std::max(top, pin->position().y);
    }
    EXPECT_TRUE(root->Find("Pin")->GetComponent<Pin>()->isDead) << speed;
    EXPECT_LT(top - 0.61f, 4.5f) << "the pin flies over a quarter of the screen at ball speed " << speed;
    std::printf("ball at %g: the knocked pin rose %.2f\n", speed, top - 0.61f);
    Frames(300);
    int awake = 0;
    for (auto* p : root->GetComponentsInChildren<Pin>()) awake += p->GetComponent<eng::Rigidbody2D>()->body()->IsAwake();
    EXPECT_EQ(awake, 0) << "the pins still creep five seconds later, ball speed " << speed;
    rt->scene.DestroyImmediate(root);
  }
}

const char* kRopeLevel = R"({"format":1,"root":{"name":"R","children":[
  {"name":"Ball","id":"ball","position":[0,-3.5],"builder":{"type":"Ball"}},
  {"name":"Rope","position":[0,0],"components":[{"type":"Rope","HangLastSegment":true,"belowHook":"#ball"}],
   "builder":{"type":"Rope","path":[[0,0],[0,-3]],"segments":10}},
  {"name":"Bridge","position":[2,0],"components":[{"type":"Rope"}],
   "builder":{"type":"Rope","path":[[0,0],[2.5,0]],"segments":8,"bottom":"world"}}]}})";

TEST_F(Playground, CuttingARopeRemovesWhatTheRulesSay) {
  auto* root = Load(kRopeLevel);
  Frames(2);
  auto* rope = root->Find("Rope")->GetComponent<Rope>();
  auto* bridge = root->Find("Bridge")->GetComponent<Rope>();
  auto active = [](Rope* r) {
    std::string s;
    for (auto& rb : r->segmentRBs) s += rb->gameObject()->activeSelf() ? '#' : '.';
    return s;
  };
  // Several segments found by one ray: cut at the highest, whatever the order.
  rope->Slice(rope->segmentRBs[6].get());
  rope->Slice(rope->segmentRBs[3].get());
  EXPECT_EQ(active(rope), "###.......");
  EXPECT_FALSE(root->Find("Rope/Segment9")->GetComponent<eng::DistanceJoint2D>()->enabled());
  // Both ends fixed: only the cut segment goes.
  bridge->Slice(bridge->segmentRBs[4].get());
  EXPECT_EQ(active(bridge), "####.###");
  // A cut rope sits on layer 0, out of the swipe's reach.
  EXPECT_EQ(rope->segmentRBs[0]->gameObject()->layer(), 0);
  float y0 = root->Find("Ball")->transform().position().y;
  Frames(30);
  EXPECT_LT(root->Find("Ball")->transform().position().y, y0 - 1.0f);  // the ball falls free
}

TEST_F(Playground, SwipesCutOnlyWhenArmedAndOnlyOnce) {
  auto* root = Load(kRopeLevel);
  auto* slice = SliceController::Instance;
  ASSERT_NE(slice, nullptr);
  slice->Active();
  Frames(2);
  auto* rope = root->Find("Rope")->GetComponent<Rope>();
  auto* bridge = root->Find("Bridge")->GetComponent<Rope>();
  auto play = [&](const std::string& text, int frames) {
    eng::InputScript s;
    ASSERT_EQ(s.Parse(text), "");
    eng::InputScript shifted;
    for (auto e : s.events()) {
      e.frame += eng::Runtime::Get().clock.frame;
      shifted.Add(e);
    }
    shifted.Attach(eng::Input::Get());
    Frames(frames);
  };
  // A quick tap that barely moves cuts nothing.
  play("1 wdown -0.2 -1.5\n3 wup -0.1 -1.5\n", 10);
  EXPECT_EQ(slice->cutsMade(), 0);
  EXPECT_FALSE(rope->cut());
  // One straight swipe across both ropes: both cut, one notification.
  int notified = 0;
  slice->RegisterSliceEvent(std::function<void()>([&] { ++notified; }));
  play("1 swipe -1 -1.2 4 0.3 6\n", 40);
  EXPECT_TRUE(rope->cut());
  EXPECT_TRUE(bridge->cut());
  EXPECT_EQ(slice->cutsMade(), 1);
  EXPECT_EQ(notified, 1);
  // A one-shot listener fires once; a cut rope is no longer hit.
  play("1 swipe -1 -0.8 1 -0.8 6\n", 40);
  EXPECT_EQ(slice->cutsMade(), 1);
  EXPECT_EQ(notified, 1);
}

// Plays `text` into `shifted` with its frames counted from now; the parse error, if any.
std::string AttachFromNow(eng::InputScript& shifted, const char* text) {
  eng::InputScript s;
  if (std::string e = s.Parse(text); !e.empty()) return e;
  for (auto e : s.events()) {
    e.frame += eng::Runtime::Get().clock.frame;
    shifted.Add(e);
  }
  shifted.Attach(eng::Input::Get());
  return "";
}

TEST_F(Playground, AFlickCutsAlongTheLineFromWhereTheFingerPressed) {
  // The hanging rope runs down x = 0; each flick presses left of it and has moved past it by
  // the first frame the game sees.
  struct Case {
    const char* what;
    const char* script;
  };
  const std::vector<Case> cases = {
      {"press and first move in one frame", "1 wdown -1 -1.5\n1 wmove 0.5 -1.5\n3 wup 1.5 -1.5\n"},
      {"press, move and release in two frames", "1 wdown -1 -1.5\n1 wmove 0.5 -1.5\n2 wup 1.5 -1.5\n"},
      {"the whole flick in one frame", "1 wdown -1 -1.5\n1 wmove 0.5 -1.5\n1 wup 1.5 -1.5\n"},
  };
  for (auto& c : cases) {
    auto* root = Load(kRopeLevel);
    auto* slice = SliceController::Instance;
    ASSERT_NE(slice, nullptr);
    slice->Active();
    Frames(2);
    eng::InputScript shifted;
    ASSERT_EQ(AttachFromNow(shifted, c.script), "");
    Frames(10);
    EXPECT_TRUE(root->Find("Rope")->GetComponent<Rope>()->cut()) << c.what;
    EXPECT_FALSE(root->Find("Bridge")->GetComponent<Rope>()->cut()) << c.what;
    eng::Input::Get().beforeFrame = nullptr;
    rt->scene.DestroyImmediate(root);
    Frames(1);
  }
}

TEST_F(Playground, WithTapToCutATapCutsTheNearestSegmentOfTheTappedRopeOnly) {
  // The hanging rope's segments are 0.3 long from y = 0 down; the bridge's 0.3125 from x = 2.
  struct Case {
    const char* what;
    const char* tap;
    const char* rope;
    const char* bridge;
  };
  const std::vector<Case> cases = {
      {"beside the hanging rope's fifth segment", "1 wdown 0.1 -1.4\n3 wup 0.1 -1.4\n", "####......", "########"},
      {"on the bridge's fourth segment", "1 wdown 3.1 0.05\n2 wup 3.1 0.05\n", "##########", "###.####"},
      {"out of reach of both", "1 wdown 1.0 -1.5\n3 wup 1.0 -1.5\n", "##########", "########"},
      // Ends within reach of the rope but never crosses it.
      {"a drag past the arm distance is a swipe, not a tap", "1 wdown 1.2 -1.4\n4 wup 0.2 -1.4\n", "##########",
       "########"},
  };
  auto active = [](Rope* r) {
    std::string s;
    for (auto& rb : r->segmentRBs) s += rb->gameObject()->activeSelf() ? '#' : '.';
    return s;
  };
  for (auto& c : cases) {
    auto* root = Load(kRopeLevel);
    auto* slice = SliceController::Instance;
    ASSERT_NE(slice, nullptr);
    slice->Active();
    slice->tapToCut = true;
    Frames(2);
    eng::InputScript shifted;
    ASSERT_EQ(AttachFromNow(shifted, c.tap), "");
    Frames(6);
    EXPECT_EQ(active(root->Find("Rope")->GetComponent<Rope>()), c.rope) << c.what;
    EXPECT_EQ(active(root->Find("Bridge")->GetComponent<Rope>()), c.bridge) << c.what;
    eng::Input::Get().beforeFrame = nullptr;
    slice->tapToCut = false;
    rt->scene.DestroyImmediate(root);
    Frames(1);
  }
}

TEST_F(Playground, ABallIsLostOnlyPastThirtyBelowTheCameraRig) {
  for (auto [y, lost] : std::vector<std::pair<float, bool>>{{-30.0f, false}, {-30.2f, true}, {40.2f, true}}) {
    auto* root = Load(R"({"format":1,"root":{"name":"B","builder":{"type":"Ball","gravityScale":0}}})");
    auto* ball = root->GetComponent<BowlingBall>();
    root->transform().SetLocalPosition({0, y, 0});
    Frames(2);
    EXPECT_EQ(ball->isDead, lost) << y;
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Playground, SettingUpALevelTwiceReplacesItsCopy) {
  StartLevel(GameMode::Normal, 1);
  Frames(3);
  auto* map = GameController::Instance->levelMap.get();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->content->name(), "map0");
  StartLevel(GameMode::Normal, 1);
  Frames(3);
  EXPECT_EQ(map->content->name(), "map1");
  EXPECT_EQ(map->currentPin, 0);
  int live = 0;
  for (int i = 0; i < map->gameObject()->childCount(); ++i)
    live += map->gameObject()->GetChild(i)->name().rfind("map", 0) == 0;
  EXPECT_EQ(live, 1);
  for (auto& p : map->pins) EXPECT_FALSE(p->isDead);
  EXPECT_EQ(eng::Time::timeScale(), 0.0f);  // frozen for the first 0.2 s
  Frames(12);
  EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

TEST_F(Playground, TheFirstEndReportDecides) {
  StartLevel(GameMode::Normal, 1);
  Frames(15);
  auto* gc = GameController::Instance;
  auto* map = gc->levelMap.get();
  for (int i = 0; i < map->requirePin; ++i) map->Check();
  map->CheckBallFalling(nullptr);  // the last ball in the same frame
  EXPECT_EQ(gc->outcome, "won");
  Frames(150);
  EXPECT_GT(gc->panelTime, 0);
  EXPECT_EQ(Prefs().GetInt("LevelState1", 0), 2);
  EXPECT_EQ(Prefs().GetInt("CurrentLevel", 0), 1);
  EXPECT_EQ(Prefs().GetInt("KnockedPin", 0), map->requirePin);
  EXPECT_NEAR(Prefs().GetFloat("PinProgress", 0), 0.1f, 1e-6);
}

// What the Rope, Pin and Ball builders make counts against the file's object limit: a small
// file of long ropes once grew past it (an 88 KB one took 47 s and 688 MB to set up).
TEST(LevelFiles, BuiltObjectsCountAgainstTheObjectLimit) {
  RegisterGameTypes();
  // Pieces in groups of at most 1000 (a list holds at most 4096 items).
  auto level = [](int count, const std::string& piece) {
    const std::string one = R"({"name": "P", "builder": {"type": ")" + piece +
                            (piece == "Rope" ? R"(", "path": [[0, 0], [0, -3]], "segments": 200}})" : R"("}})");
    std::string text = R"({"format": 1, "root": {"name": "L", "children": [)";
    for (int g = 0; g * 1000 < count; ++g) {
      text.append(g ? "," : "").append(R"({"name": "G", "children": [)");
      for (int i = g * 1000; i < std::min(count, g * 1000 + 1000); ++i) text.append(i > g * 1000 ? "," : "").append(one);
      text.append("]}");
    }
    return text.append("]}}");
  };
  const struct {
    int count;
    const char* piece;
    bool loads;
  } cases[] = {
      {99, "Rope", true},     // 99 * 201 objects and 2 more
      {100, "Rope", false},   // 100 * 201
      {9990, "Pin", true},    // each with its number label: 19980 and 11 more
      {10000, "Pin", false},
      {10000, "Ball", false},  // each with its shine
  };
  for (const auto& c : cases) {
    eng::Runtime rt;
    const auto r = eng::LoadPrefab(level(c.count, c.piece), "many.json", nullptr, rt.scene);
    EXPECT_EQ(static_cast<bool>(r.root), c.loads) << c.count << " " << c.piece;
    if (!c.loads) {
      EXPECT_NE(r.error.find("more than 20000 objects"), std::string::npos) << r.error;
      EXPECT_TRUE(rt.scene.roots().empty());
    }
  }
}

}  // namespace
