// Coin, challenge and special levels: their maps come from their files and keep their rules,
// including the ways such a level could never end or end twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "game/assets.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/effects.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/star.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/scenes/scenery.hpp"
#include "game/sim/level_sim.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/menus/menus.hpp"

using namespace game;

namespace {

namespace fs = std::filesystem;

// std::to_string writes floats with six decimals, so At(0, -17) becomes "[0.000000, -17.000000]",
// which JSON reads as a plain two-number array.
std::string At(float x, float y) { return "[" + std::to_string(x) + ", " + std::to_string(y) + "]"; }
// A ball that floats where it is put until something moves it.
std::string Ball(float x, float y, const std::string& name = "Ball") {
  // The name is a parameter because the coin level tests tell the level's own ball from other
  // balls by it. Gravity scale 0 lets a test put the ball at a height and find it there many
  // frames later.
  return R"({"name": ")" + name + R"(", "position": )" + At(x, y) +
         R"(, "builder": {"type": "Ball", "gravityScale": 0}})";
}
// A pin standing on a block of its own.
std::string PinAt(float x, float y) {
  // The block has no position of its own, so its corners are worked out from the pin's. PinAt(0,
  // -4) gets a block from x -0.4 to 0.4 with its top at -4.61 and its bottom at -5.1. Pins one
  // unit apart therefore keep a gap of 0.2 between their blocks.
  const std::string floor = At(x - 0.4f, y - 0.61f) + ", " + At(x + 0.4f, y - 0.61f) + ", " + At(x + 0.4f, y - 1.1f) + ", " +
                            At(x - 0.4f, y - 1.1f);
  // The result is two JSON objects with a comma between them, so it fits inside a children list
  // but is not valid JSON alone.
  return R"({"name": "Pin", "position": )" + At(x, y) + R"(, "builder": {"type": "Pin"}}, {"name": "Block", "builder": )" +
         R"({"type": "Ground", "points": [)" + floor + "]}}";
}
// The collider is a trigger: a ball overlaps the star and passes through instead of bouncing off
// it.
std::string StarAt(float x, float y) {
  return R"({"name": "Star", "position": )" + At(x, y) +
         R"(, "components": [{"type": "CircleCollider2D", "isTrigger": true, "radius": 0.45}, {"type": "Star"}]})";
}
// Unlike the star, a coin carries no component of its own beside the trigger; its tag marks it.
std::string CoinAt(float x, float y) {
  return R"({"name": "Coin", "tag": "Coin", "position": )" + At(x, y) +
         R"(, "components": [{"type": "CircleCollider2D", "isTrigger": true, "radius": 0.4}]})";
}
// The comma goes in front of the second and later items, so an empty list gives an empty string
// and the children array around it stays valid.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ", ";
    s += v[i];
  }
  return s;
}
// Builds a whole level file. The map component sits on the root, and the Dynamic and Static groups
// sit under one Template. `extra` is a complete object, such as the one from Markers, that becomes
// a third child of Template. When it is empty its comma is dropped too, since JSON allows no
// trailing comma.
std::string Level(const std::string& map, const std::vector<std::string>& dynamic, const std::vector<std::string>& stat,
                  const std::string& extra = "") {
  return R"({"format": 1, "root": {"name": "L", "components": [)" + map +
         R"(], "children": [{"name": "Template", "children": [{"name": "Dynamic", "children": [)" + Join(dynamic) +
         R"(]}, {"name": "Static", "children": [)" + Join(stat) + "]}" + (extra.empty() ? "" : ", " + extra) + "]}]}}";
}
std::string Group(const std::string& name, const std::vector<std::string>& children) {
  return R"({"name": ")" + name + R"(", "children": [)" + Join(children) + "]}";
}
// Gives one child per height, at x 0, so the length of the list sets how many start points a
// challenge level has: {0, -17} makes two.
std::string Markers(const std::vector<float>& ys) {
  std::vector<std::string> m;
  for (float y : ys) m.push_back(R"({"name": "Top", "position": )" + At(0, y) + "}");
  return R"({"name": "StartPoints", "children": [)" + Join(m) + "]}";
}
// A special level whose round groups each hold one ball and three stars; `bonus` adds a pin
// to the first round.
std::string Special(bool bonus = false) {
  // The groups go into Static and Dynamic stays empty. The three rounds share the same coordinates
  // in the file; the tests below find them 15 apart in x once the level plays.
  std::vector<std::string> groups;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> c = {Ball(0, 4), StarAt(-3, -4), StarAt(0, -4), StarAt(3, -4)};
    if (bonus && i == 0) c.push_back(PinAt(-4, -6));
    groups.push_back(Group("Round" + std::to_string(i + 1), c));
  }
  return Level(R"({"type": "SpecialLevelMap"})", {}, groups);
}

// A round's ball dropped into a cup, or hung on a rope above it, or landed on a crate a tap clears.
const std::string cup = R"({"name": "Cup", "builder": {"type": "Ground", "points": [[-2, -2], [2, -2], [2, -3], [-2, -3]]}})";
// The side walls rise 2 above the cup's top at y -2 and leave 3.6 between them, so a ball dropped
// at x 0.3 cannot roll out.
const std::string wallL = R"({"name": "WallL", "builder": {"type": "Ground", "points": [[-2, -2], [-1.8, -2], [-1.8, 0], [-2, 0]]}})";
const std::string wallR = R"({"name": "WallR", "builder": {"type": "Ground", "points": [[1.8, -2], [2, -2], [2, 0], [1.8, 0]]}})";
// No gravity scale here, so unlike the balls from Ball() this one falls. Its id is what a "#b"
// reference points to.
const std::string falling = R"({"name": "Ball", "id": "b", "position": [0.3, 0], "builder": {"type": "Ball"}})";
// belowHook names the ball by id, so the rope has to be put in a level together with `hanging`.
// The path starts at y 3 and runs 2.5 down, ending at y 0.5.
const std::string rope =
    R"({"name": "Rope", "position": [0, 3], "components": [{"type": "Rope", "HangLastSegment": true, "belowHook": "#b"}],)"
    R"( "builder": {"type": "Rope", "path": [[0, 0], [0, -2.5]], "segments": 8, "bottom": "hang"}})";
// Height 0.5 is where the rope ends, 3 - 2.5, so the ball starts at its hook.
const std::string hanging = R"({"name": "Ball", "id": "b", "position": [0, 0.5], "builder": {"type": "Ball"}})";
// It shares its x of 0.3 with the falling ball, which therefore lands on it, and `fixed` keeps it
// in place under the ball.
const std::string crate = R"({"name": "Crate", "position": [0.3, -1.6], "builder": {"type": "WoodBox", "size": [1.6, 0.6], "fixed": true}})";

// Writes level files into a data folder of their own and plays them with the real game.
struct ModeLevels : ::testing::Test {
  // Progress is kept in memory, and gtest builds a new fixture for each test, so no saved progress
  // passes from one test to the next.
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  // Stays null until Boot, so a test can write its level files before the game starts.
  std::unique_ptr<eng::Runtime> rt;
  fs::path dir;
  // The asset folder that was set before the test, put back in TearDown.
  std::string keep;

  void SetUp() override {
    keep = AssetDir();
    // The process id and the test name together keep tests that run at the same time in separate
    // processes out of each other's folders.
    dir = fs::temp_directory_path() / ("sf-modes-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // std::ofstream creates no folders, so without these Write would fail without a sound and the
    // level would simply be absent.
    for (const char* m : {"normal", "challenge", "special", "coin"}) fs::create_directories(dir / "levels" / m);
    SetAssetDir(dir.string());
    SetPrefs(&store);
    // devKeys is static and outlives a test, so it is cleared here as well as in TearDown.
    LevelMap::devKeys = false;
  }
  void TearDown() override {
    // The runtime goes first, while the store and the data folder its scene was set up with are
    // still in place.
    rt.reset();
    // The store is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    SetPrefs(nullptr);
    SetAssetDir(keep);
    LevelMap::devKeys = false;
    fs::remove_all(dir);
  }
  void Write(const char* mode, int n, const std::string& json) {
    // Level 7 of "coin" becomes levels/coin/007.json. The stream below is a temporary, closed at
    // the end of its statement, so the file is complete when Write returns.
    char name[32];
    std::snprintf(name, sizeof name, "%03d.json", n);
    std::ofstream(dir / "levels" / mode / name) << json;
  }
  void Boot() {
    rt = std::make_unique<eng::Runtime>();
    SetUpMainScene(*rt);
    // Hides the home screen if the scene brought one up, so levels can be started directly.
    if (auto* home = HomeController::Instance) home->Hide();
  }
  // Starts a level and returns its map as T, or null when the map is of another class, which
  // callers catch with ASSERT_NE. The runtime is booted on the first call; later calls in the same
  // test reuse it, which is how the retry tests see what carries over. Contacts during the 15
  // frames have already happened when it returns, so a coin lying on the ball is counted by then.
  template <typename T>
  T* Start(GameMode mode, int n) {
    if (!rt) Boot();
    StartLevel(mode, n);
    Frames(15);  // past the 0.2 s freeze
    return dynamic_cast<T*>(GameController::Instance->levelMap.get());
  }
  // The step is the same for each frame, so the results do not depend on how fast the machine
  // runs.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(eng::Time::kHeadlessFrame);
  }
  GameController& gc() { return *GameController::Instance; }
  eng::Vec3 Rig() { return gc().camTransform->transform().localPosition(); }
  // Collects the balls of the whole level, including those of rounds not yet in play.
  std::vector<BowlingBall*> Balls() { return gc().levelMap->content->GetComponentsInChildren<BowlingBall>(true); }
  // Moves a ball out of play, as falling far below the camera does.
  void Lose(BowlingBall* b) {
    // The height is taken from the rig because the camera may have moved down. The two frames
    // afterwards let the level notice the loss before the caller looks at the outcome.
    b->transform()->SetPosition({b->transform()->position().x, Rig().y - 40, 0});
    Frames(2);
  }
};

// The type in the file picks the class, not the folder: the two normal levels end up with
// different map classes. The five levels are played one after another in the same runtime.
TEST_F(ModeLevels, TheFileNamesTheMapClassAndSetsItsFields) {
  Write("coin", 1, Level(R"({"type": "CoinLevelMap", "levelSub": "c"})", {Ball(0, 4)}, {PinAt(0, -4)}));
  Write("challenge", 1, Level(R"({"type": "HardChallengeLevelMap", "targetPins": [1, 2]})", {Ball(0, 4)},
                              {PinAt(0, -4), PinAt(1, -4), PinAt(2, -4)}, Markers({0, -17})));
  Write("special", 1, Special());
  Write("normal", 1, Level(R"({"type": "TimeLevelMap"})", {Ball(0, 4)}, {PinAt(0, -4)}));
  Write("normal", 2, Level(R"({"type": "LimitLevelMap"})", {Ball(0, 4)}, {PinAt(0, -4), PinAt(1, -4)}));
  // requirePin is the value expected after loading. For the challenge level it is the sum of its
  // targets, 1 + 2 = 3; the special level holds no pin and expects 0.
  struct Case {
    GameMode mode;
    int n;
    const char* type;
    int requirePin;
  };
  for (const Case& c : {Case{GameMode::Coin, 1, "CoinLevelMap", 1}, Case{GameMode::Challenge, 1, "HardChallengeLevelMap", 3},
                        Case{GameMode::Special, 1, "SpecialLevelMap", 0}, Case{GameMode::Normal, 1, "TimeLevelMap", 1},
                        Case{GameMode::Normal, 2, "LimitLevelMap", 2}}) {
    // Asking for the base class lets the cast succeed for whichever map was made, so a wrong class
    // shows up in the name check below and not as a null.
    LevelMap* map = Start<LevelMap>(c.mode, c.n);
    ASSERT_NE(map, nullptr) << c.type;
    EXPECT_EQ(map->type().name, c.type);
    EXPECT_EQ(map->requirePin, c.requirePin) << c.type;
    // The placeholder made way: one map on the object, and the generator plays that one.
    EXPECT_EQ(map->gameObject()->GetComponents<LevelMap>().size(), 1u) << c.type;
    EXPECT_EQ(LevelGenerator::Instance->selectedLevelMap.get(), map) << c.type;
    EXPECT_EQ(gc().outcome, "playing") << c.type;
  }
  // The challenge map is still held in the generator's table after other modes were played, so its
  // fields can be read here.
  auto* ch = dynamic_cast<HardChallengeLevelMap*>(LevelGenerator::Instance->levelMaps[1][0].get());
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->targetPins, (std::vector<int>{1, 2}));
}

// Each case is loaded directly. A bad one must throw an error whose text names both the level file
// and the faulty field.
TEST_F(ModeLevels, ABadRoundLevelIsRefusedNamingFileAndField) {
  const std::vector<std::string> threePins = {PinAt(0, -4), PinAt(1, -4), PinAt(2, -4)};
  // Three pins stand whatever the targets are, so a case can go wrong by the sum of its targets,
  // by their number or by the number of markers.
  auto challenge = [&](const std::string& targets, const std::vector<float>& marks) {
    return Level(R"({"type": "HardChallengeLevelMap", "targetPins": )" + targets + "}", {Ball(0, 4)}, threePins, Markers(marks));
  };
  // Each argument spoils one thing: the number of groups, the ball of the second group, or the
  // stars of the third. Names count from zero, so "R1" is the second group.
  auto special = [&](int groups, bool ballInSecond, int starsInThird) {
    std::vector<std::string> g;
    for (int i = 0; i < groups; ++i) {
      std::vector<std::string> c;
      if (i != 1 || ballInSecond) c.push_back(Ball(0, 4));
      for (int s = 0; s < (i == 2 ? starsInThird : 3); ++s) c.push_back(StarAt(static_cast<float>(s), -4));
      std::string name = "R";
      name += std::to_string(i);
      g.push_back(Group(name, c));
    }
    return Level(R"({"type": "SpecialLevelMap"})", {}, g);
  };
  struct Case {
    const char* what;
    const char* mode;
    std::string json;
    const char* field;  // empty: the level is fine
  };
  // Targets [2, 2] ask for 4 pins where 3 stand. In the case of four rounds the targets add up to
  // 3 and the markers are accepted, so the complaint falls on targetPins. Five targets of 1 ask
  // for too many pins as well, yet StartPoints is the field expected, so the markers have to be
  // checked before the pin sum.
  const std::vector<Case> cases = {
      {"two rounds", "challenge", challenge("[1, 1]", {0, -17}), ""},
      {"four rounds, the HUD's most", "challenge", challenge("[1, 1, 1, 0]", {0, -17, -34, -51}), "targetPins"},
      {"one marker", "challenge", challenge("[1]", {0}), "StartPoints"},
      {"five markers", "challenge", challenge("[1, 1, 1, 1, 1]", {0, -1, -2, -3, -4}), "StartPoints"},
      {"too few targets", "challenge", challenge("[1]", {0, -17}), "targetPins"},
      {"more pins asked than stand", "challenge", challenge("[2, 2]", {0, -17}), "targetPins"},
      {"three good groups", "special", special(3, true, 3), ""},
      {"two groups", "special", special(2, true, 3), "Static"},
      {"a round without a ball", "special", special(3, false, 3), "Static/R1"},
      {"a round with two stars", "special", special(3, true, 2), "Static/R2"},
  };
  // Numbers run through the table across both modes: challenge gets 1 to 6 and special 7 to 10.
  for (size_t i = 0; i < cases.size(); ++i) Write(cases[i].mode, static_cast<int>(i) + 1, cases[i].json);
  Boot();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const GameMode mode = std::string(c.mode) == "challenge" ? GameMode::Challenge : GameMode::Special;
    // Child i stands for level i + 1 even where the folder lacks lower numbers: the first special
    // case is child 6, level 7.
    eng::GameObject* obj = LevelGenerator::Instance->Holder(mode)->GetChild(static_cast<int>(i));
    std::string error;
    try {
      // Init is called here and not through StartLevel, so the exception reaches this test. The
      // error stays empty when nothing is thrown, which is what a good level expects.
      ResolveMap(obj)->Init();
    } catch (const LevelLoadError& e) {
      error = e.what();
    }
    if (std::string(c.field).empty()) {
      EXPECT_EQ(error, "") << c.what;
      continue;
    }
    char file[48];
    // The case at index 8 looks for levels/special/009.json.
    std::snprintf(file, sizeof file, "levels/%s/%03zu.json", c.mode, i + 1);
    EXPECT_NE(error.find(file), std::string::npos) << c.what << ": " << error;
    // The dot in front and the colon behind fence the field in, so an error about "Static/R1"
    // cannot pass for one about "Static".
    std::string field = ".";
    field += c.field;
    field += ":";
    EXPECT_NE(error.find(field), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(ModeLevels, ACoinLevelFollowsItsBallDownInStepsOnlyAfterTheFirstCut) {
  // Its lowest static child at -20: the level runs downwards.
  Write("coin", 1, Level(R"({"type": "CoinLevelMap"})", {Ball(0, 0)}, {PinAt(0, -20)}));
  auto* map = Start<CoinLevelMap>(GameMode::Coin, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(map->isGoingUp);
  Frames(60);  // the camera entrance from x = -10 is over
  EXPECT_NEAR(Rig().x, 0, 1e-4);
  auto* ball = map->ball.get();
  ASSERT_NE(ball, nullptr);
  // Spinning in place, the ball can still reach the pin: the level is not given up as stuck.
  auto place = [&](float y) {
    // The spin is set again at each placing, and with no gravity the ball stays at the height
    // given.
    ball->transform()->SetPosition({0, y, 0});
    ball->SetAngularVelocity(720);
  };
  struct Step {
    float ballY;
    float rigY;  // where the rig rests after it
  };
  // For 60 frames the ball is well below the first threshold without a cut. It goes back to 0
  // before the cut, so the follow begins with nothing to catch up on.
  place(-6);
  Frames(60);
  place(0);
  EXPECT_EQ(Rig().y, 0) << "no follow before the first cut";
  // Called directly in place of a real cut.
  map->OnSlice();
  Frames(20);
  ASSERT_TRUE(map->active);
  // The next step starts once the ball is 2 below the resting height.
  for (const Step& s : {Step{-1.9f, 0}, Step{-2.1f, -5}, Step{-6.9f, -5}, Step{-7.1f, -10}, Step{-25, -25}}) {
    ASSERT_EQ(gc().outcome, "playing");
    place(s.ballY);
    Frames(150);
    EXPECT_NEAR(Rig().y, s.rigY, 1e-3) << "ball at " << s.ballY;
  }
  // The screen walls came down with it.
  auto* walls = ColliderWithScreenSize::Instance;
  EXPECT_NEAR(walls->leftCollider->transform().position().y, -25, 1e-3);
}

TEST_F(ModeLevels, ACoinLevelEndsWithItsOwnBallAndPaysEachCoinOnce) {
  // Two balls counted: the own ball is the one under "Ball" in the static group.
  Write("coin", 1,
        Level(R"({"type": "CoinLevelMap"})", {Ball(3, 4, "Other"), Ball(-3, 4, "Spare")},
              {PinAt(0, -4), Group("Ball", {Ball(-1, 4)}), CoinAt(-1, 4)}));
  auto* map = Start<CoinLevelMap>(GameMode::Coin, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->totalBall, 2);
  EXPECT_EQ(map->coin, 1) << "the ball starts on a coin";
  // Losing this ball is what ends the level, so the test needs to tell it from the other two.
  BowlingBall* own = map->ball->GetComponent<BowlingBall>();
  for (BowlingBall* b : Balls())
    if (b != own) Lose(b);
  EXPECT_EQ(gc().outcome, "playing") << "other balls do not count";
  Lose(own);
  EXPECT_EQ(gc().outcome, "lost");

  // Retried: nothing carried over; twelve coins pay twelve.
  map = Start<CoinLevelMap>(GameMode::Coin, 1);
  // The round before ended with three balls lost, so a count kept over the restart would show
  // here.
  EXPECT_EQ(map->deadBalls(), 0);
  // One coin was already taken at the start, so eleven more make twelve.
  for (int i = 0; i < 11; ++i) map->AddCoin();
  EXPECT_EQ(map->coin, 12);
  // The level has a single pin, so one Check meets its requirement; the frames after it give the
  // win time to come through.
  map->Check();
  Frames(150);
  EXPECT_EQ(gc().outcome, "won");
  EXPECT_EQ(WinGamePanel::Instance->CoinPlus(), 12);

  // Without a ball of its own, a loss still counts and the follow keeps still.
  map = Start<CoinLevelMap>(GameMode::Coin, 1);
  // With the ball gone and the follow switched on by hand, the frames below run the follow on a
  // null ball.
  map->ball.reset();
  map->active = true;
  Frames(5);
  EXPECT_EQ(Rig().y, 0);
}

// Both balls lie 0.1 from the coin's centre, well inside its radius of 0.4, so they touch it in
// the same physics step.
TEST_F(ModeLevels, TwoBallsInOneCoinInOneStepCountItOnce) {
  Write("coin", 1, Level(R"({"type": "CoinLevelMap"})", {Ball(0.1f, 2), Ball(-0.1f, 2)}, {PinAt(0, -4), CoinAt(0, 2)}));
  auto* map = Start<CoinLevelMap>(GameMode::Coin, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->coin, 1);
}

TEST_F(ModeLevels, ChallengeRoundsAdvanceInTheBandOnlyWithTheirPins) {
  // Start points 3 with targets 2, 3, 1: three rounds, six pins.
  std::vector<std::string> pins;
  // Seven pins stand although the targets add up to 6, so the win below must come from the targets
  // and not from clearing the level.
  for (int i = 0; i < 7; ++i) pins.push_back(PinAt(static_cast<float>(i) - 3, -4));
  Write("challenge", 1, Level(R"({"type": "HardChallengeLevelMap", "targetPins": [2, 3, 1]})",
                              {Ball(0, 4), Ball(0, -13), Ball(0, -30)}, pins, Markers({0, -17, -34})));
  auto* map = Start<HardChallengeLevelMap>(GameMode::Challenge, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetTotalRound(), 3);
  EXPECT_EQ(map->requirePin, 6);
  map->Check();
  // Called directly in place of a ball reaching the band.
  map->CheckBallArrive();
  EXPECT_EQ(map->currentRound, 0) << "one pin of two: the band does nothing";
  map->Check();
  map->CheckBallArrive();
  EXPECT_EQ(map->currentRound, 1);
  Frames(600);
  EXPECT_NEAR(Rig().y, -17, 1e-3);
  EXPECT_EQ(GameUI::Instance->currentChallengeRound, 1);
  // The sixth pin wins in whatever round.
  for (int i = 0; i < 4; ++i) map->Check();
  EXPECT_EQ(gc().outcome, "won");
  EXPECT_EQ(map->currentRound, 1);
}

TEST_F(ModeLevels, AChallengeRoundWithNoBallLeftLoses) {
  Write("challenge", 1, Level(R"({"type": "HardChallengeLevelMap", "targetPins": [1, 1]})", {Ball(0, 4), Ball(0, -13)},
                              {PinAt(0, -4), PinAt(0, -21)}, Markers({0, -17})));
  auto* map = Start<HardChallengeLevelMap>(GameMode::Challenge, 1);
  ASSERT_NE(map, nullptr);
  // The ball of round 1 hangs off screen: it cannot save round 0.
  BowlingBall* first = nullptr;
  // Round 0's ball starts at y 4 and round 1's at -13, so the sign of y tells them apart.
  for (BowlingBall* b : Balls())
    if (b->transform()->position().y > 0) first = b;
  ASSERT_NE(first, nullptr);
  Lose(first);
  EXPECT_EQ(gc().outcome, "lost");
  EXPECT_EQ(map->deadBalls(), 1);
}

TEST_F(ModeLevels, AChallengeRoundWhoseBallLiesStillWithNothingLeftToDoIsLost) {
  // Round 0's pins stand clear of the cup; round 1's ball floats off screen, untouched.
  struct Case {
    // `outcome` is what the level must report after the ball has had time to settle.
    const char* name;
    std::vector<std::string> dynamic, stat;
    const char* outcome;
  } cases[] = {
      {"a ball at rest in a cup", {falling}, {cup, wallL, wallR}, "lost"},
      {"a ball still on its rope", {hanging, rope}, {cup}, "playing"},
      {"a ball at rest on a crate a tap can still clear", {falling}, {crate, cup}, "playing"},
  };
  // Each case gets a level number of its own, so it is played from a file not loaded before.
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> dynamic = c.dynamic, stat = c.stat;
    dynamic.push_back(Ball(0, -13));
    // The pin at x 4 stands outside the cup, whose right side ends at x 2, so the ball cannot
    // knock it down by accident.
    for (const std::string& p : {PinAt(4, -4), PinAt(0, -21)}) stat.push_back(p);
    Write("challenge", n, Level(R"({"type": "HardChallengeLevelMap", "targetPins": [1, 1]})", dynamic, stat, Markers({0, -17})));
    ASSERT_NE(Start<HardChallengeLevelMap>(GameMode::Challenge, n), nullptr);
    Frames(60 * 12);
    EXPECT_EQ(gc().outcome, c.outcome);
    ++n;
  }
}

TEST_F(ModeLevels, DeveloperKeysFinishAChallengeOnlyInADevRun) {
  Write("challenge", 1, Level(R"({"type": "HardChallengeLevelMap", "targetPins": [1, 1]})", {Ball(0, 4)},
                              {PinAt(0, -4), PinAt(0, -21)}, Markers({0, -17})));
  // Both runs send the same keys; with devKeys off they must change neither the round nor the
  // outcome.
  for (bool dev : {false, true}) {
    LevelMap::devKeys = dev;
    auto* map = Start<HardChallengeLevelMap>(GameMode::Challenge, 1);
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < 3; ++i) {  // V past the last start point stays there
      // Press and release each get a frame, so the next press counts as a new one.
      eng::Input::Get().QueueKey(eng::Key::V, true);
      Frames(1);
      eng::Input::Get().QueueKey(eng::Key::V, false);
      Frames(1);
    }
    // Two start points make rounds 0 and 1, so three presses still end at 1.
    EXPECT_EQ(map->currentRound, dev ? 1 : 0);
    eng::Input::Get().QueueKey(eng::Key::C, true);
    Frames(2);
    eng::Input::Get().QueueKey(eng::Key::C, false);
    Frames(1);
    EXPECT_EQ(gc().outcome, dev ? "won" : "playing");
  }
}

TEST_F(ModeLevels, SpecialRoundsMoveOnByStarsAndTheLastStarWins) {
  Write("special", 1, Special());
  auto* map = Start<SpecialLevelMap>(GameMode::Special, 1);
  ASSERT_NE(map, nullptr);
  // Finds a star by round and place, also in rounds that are not yet in play.
  auto star = [&](int round, int i) {
    return map->roundObjs[static_cast<size_t>(round)]->GetComponentsInChildren<Star>(true)[static_cast<size_t>(i)]->gameObject();
  };
  EXPECT_FALSE(map->AddStar(star(1, 0))) << "a star of a round not in play";
  // The third star moves currentRound on at once, while the camera follows later.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(map->AddStar(star(0, i)));
  EXPECT_EQ(map->currentRound, 1);
  Frames(60);
  EXPECT_EQ(Rig().x, 0) << "the camera waits 1.7 s";
  Frames(200);
  // Rounds lie 15 apart in x, so round 1 is centred on 15 and round 2 on 30.
  EXPECT_NEAR(Rig().x, 15, 1e-3);
  EXPECT_FALSE(map->roundObjs[0]->activeSelf());
  auto* walls = ColliderWithScreenSize::Instance;
  Frames(2);
  // The mean of the two side walls is the middle of the walled area, whatever the screen width.
  EXPECT_NEAR((walls->leftCollider->transform().position().x + walls->rightCollider->transform().position().x) / 2, 15, 1e-3);
  map->NextRound();  // the HUD's skip
  EXPECT_EQ(map->currentRound, 2);
  // No frame has run since NextRound, so the skip has to move the camera at once, without the wait
  // that follows the stars.
  EXPECT_NEAR(Rig().x, 30, 1e-3);
  for (int i = 0; i < 2; ++i) map->AddStar(star(2, i));
  EXPECT_EQ(gc().outcome, "playing");
  map->AddStar(star(2, 2));
  EXPECT_EQ(gc().outcome, "won");
  // Back at 0 although currentRound had reached 2, so a win leaves no later round behind.
  EXPECT_EQ(map->round, 0);
}

TEST_F(ModeLevels, SpecialLossesBelongToTheBallsOwnRound) {
  Write("special", 1, Special());
  auto* map = Start<SpecialLevelMap>(GameMode::Special, 1);
  ASSERT_NE(map, nullptr);
  auto ballOf = [&](int r) { return map->roundObjs[static_cast<size_t>(r)]->GetComponentInChildren<BowlingBall>(true); };
  auto stars = map->roundObjs[0]->GetComponentsInChildren<Star>(true);
  // Taking the three stars ends round 0. Lose then runs just two frames, so both losses below fall
  // within the camera's wait.
  for (auto* s : stars) map->AddStar(s->gameObject());
  // During the wait the old round's ball is ignored, the new round's counts.
  Lose(ballOf(0));
  EXPECT_EQ(gc().outcome, "playing");
  Lose(ballOf(1));
  EXPECT_EQ(gc().outcome, "lost") << "round 1 has no ball left: the level cannot go on";
  // Retried, it resumes in round 1 with the camera there.
  map = Start<SpecialLevelMap>(GameMode::Special, 1);
  // Round 0 was finished before the loss, so the retry does not go back to it.
  EXPECT_EQ(map->currentRound, 1);
  EXPECT_NEAR(Rig().x, 15, 1e-3);
  EXPECT_EQ(GameUI::Instance->currentChallengeRound, 1);
  // The screen walls stand around that round from its first frame.
  StartLevel(GameMode::Special, 1);
  Frames(1);
  auto* walls = ColliderWithScreenSize::Instance;
  EXPECT_NEAR((walls->leftCollider->transform().position().x + walls->rightCollider->transform().position().x) / 2, 15, 1e-3);
}

TEST_F(ModeLevels, ASpecialRoundWhoseBallLiesStillWithNothingLeftToDoIsLost) {
  // Round 1's stars hang high above the cup.
  // Swung through 170 degrees at 2 a frame, its ball held still the while.
  const std::string cannon = R"({"name": "Cannon", "position": [0.3, -2], "builder": {"type": "Cannon", "shootAngle": 170, "force": 20}})";
  // `frames` comes last and has a default, so cases may leave it out. The cannon case stops at 80
  // because a swing of 170 degrees at 2 a frame takes 85.
  struct Case {
    const char* name;
    std::vector<std::string> round1;
    const char* outcome;
    int frames = 60 * 12;
  } cases[] = {
      {"a ball at rest in a cup", {falling, cup, wallL, wallR}, "lost"},
      {"a ball still on its rope", {hanging, rope, cup}, "playing"},
      {"a ball at rest on a crate a tap can still clear", {falling, crate, cup}, "playing"},
      {"a ball held in a cannon swinging to fire", {falling, cannon}, "playing", 80},
  };
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> first = c.round1;
    // At y 6 the stars are above the ball's start at 0 or 0.5, so falling or hanging it cannot
    // collect one and finish the round.
    for (float x : {-3.f, 0.f, 3.f}) first.push_back(StarAt(x, 6));
    std::vector<std::string> groups = {Group("Round1", first)};
    // The other two rounds are ordinary ones, there because a special level is refused unless it
    // has three groups, each with a ball and three stars.
    for (int i = 1; i < 3; ++i) groups.push_back(Group("Round" + std::to_string(i + 1), {Ball(0, 4), StarAt(-3, -4), StarAt(0, -4), StarAt(3, -4)}));
    Write("special", n, Level(R"({"type": "SpecialLevelMap"})", {}, groups));
    ASSERT_NE(Start<SpecialLevelMap>(GameMode::Special, n), nullptr);
    Frames(c.frames);
    EXPECT_EQ(gc().outcome, c.outcome);
    ++n;
  }
}

TEST_F(ModeLevels, ABonusPinLeadsOnceIntoTheCoinLevelOfTheSameNumber) {
  // The number 7 is shared by both files, and the switch below has to land on the coin level of
  // that number.
  Write("special", 7, Special(true));
  Write("coin", 7, Level(R"({"type": "CoinLevelMap"})", {Ball(0, 4)}, {PinAt(0, -4)}));
  auto* map = Start<SpecialLevelMap>(GameMode::Special, 7);
  ASSERT_NE(map, nullptr);
  // Two bonus pins in one step.
  map->Check();
  map->Check();
  EXPECT_EQ(gc().selectedLevelData->mode, GameMode::Special) << "not from inside the contact";
  // While the switch is pending the level takes no more stars, even from the round in play.
  EXPECT_FALSE(map->AddStar(map->roundObjs[0]->GetComponentInChildren<Star>(true)->gameObject()));
  Frames(2);
  EXPECT_EQ(gc().selectedLevelData->mode, GameMode::Coin);
  EXPECT_EQ(gc().selectedLevelData->level, 7);
  // The map is read from the controller again, because the pointer from Start belongs to the
  // special level that was left.
  EXPECT_NE(dynamic_cast<CoinLevelMap*>(gc().levelMap.get()), nullptr);
  EXPECT_EQ(gc().levelMap->copiesMade(), 1) << "switched once";
}

TEST_F(ModeLevels, APickedStarFliesToItsHudSlotAndIsCountedOnce) {
  // The ball sits on the first star.
  Write("special", 1, Level(R"({"type": "SpecialLevelMap"})", {},
                            {Group("R1", {Ball(-3, -4), StarAt(-3, -4), StarAt(0, -4), StarAt(3, -4)}),
                             Group("R2", {Ball(0, 4), StarAt(-3, -4), StarAt(0, -4), StarAt(3, -4)}),
                             Group("R3", {Ball(0, 4), StarAt(-3, -4), StarAt(0, -4), StarAt(3, -4)})}));
  Boot();
  // Where each flight ends, read as it lands.
  std::vector<eng::Vec3> landed;
  // The game's own handler is kept and called by the wrapper, so the HUD still fills its slot.
  // Boot has to come first, so that the scene is set up before the handler is wrapped.
  auto hud = StarEffect::onArrive;
  StarEffect::onArrive = [&](int n) {
    // Positions are read before the HUD's handler runs, and inactive effects are skipped, so one
    // landing adds one entry.
    for (auto* e : rt->scene.FindObjectsOfType<StarEffect>())
      if (e->gameObject()->activeSelf()) landed.push_back(e->transform()->position());
    hud(n);
  };
  auto* map = Start<SpecialLevelMap>(GameMode::Special, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->currentStar, 1);
  Frames(120);
  // The ball stays on the star for all these frames, so a star counted per contact would push the
  // number above 1.
  EXPECT_EQ(map->currentStar, 1) << "the ball resting on the star took it once";
  ASSERT_EQ(landed.size(), 1u);
  // On the HUD slot's place in the world, not at the layout origin.
  eng::GameObject* slot = GameUI::Instance->GetMarkSpecial(0);
  // The slot is laid out on the screen and the effect flies in the world, so the slot's centre is
  // converted through the main camera before the two are compared.
  const eng::Vec2 want = eng::Camera::main()->ScreenToWorldPoint({eng::FrameOf(*slot).Center(), 0}).xy();
  EXPECT_NEAR(landed[0].x, want.x, 0.05);
  EXPECT_NEAR(landed[0].y, want.y, 0.05);
  // A height above 5 rules out a flight that ended near the world's origin, even if the slot's own
  // place were computed wrongly.
  EXPECT_GT(landed[0].y, 5);
  // Slot 0 is filled and slot 1 is not, so the one star filled one slot.
  EXPECT_EQ(GameUI::Instance->stars[0]->sprite, GameUI::Instance->starSprite);
  EXPECT_EQ(GameUI::Instance->stars[1]->sprite, GameUI::Instance->noStarSprite);
}

}  // namespace
