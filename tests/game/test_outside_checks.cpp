// The game as an outside check sees it: whole headless runs with --trace, --dump-state,
// --dev and --strict-script, read back from their files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/registry.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/app/game_app.hpp"
#include "game/assets.hpp"

using namespace game;

namespace {

namespace fs = std::filesystem;
using eng::Json;

// Plays the whole game in-process through RunGame, then judges it by what the run left on disk: a
// trace with one JSON event per line, a dump of the scene and the profile database. A GameRun owns
// its folder and the options that point into it; a test adjusts the options, writes a script if it
// needs input, calls Go and then reads Trace and Dump. Shifted retimes a stored script, Find looks
// up an object in a dump and Opened reduces panel events to their final state. The folder goes
// with the GameRun, so its files must be read while it lives.
struct GameRun {
  fs::path dir;
  GameOptions o;
  // Under the shared temporary folder, apart from every other process's runs.
  explicit GameRun(const std::string& name)
      : dir(fs::path(testing::TempDir()) / ("sf_outside_" + std::to_string(getpid()) + "_" + name)) {
    // A looped test uses the same name in each round and an aborted run can leave its folder
    // behind, so the folder is emptied first: a stale trace or profile would be taken for this
    // run's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    o.app.headless = true;
    o.app.dataDir = (dir / "data").string();
    o.app.dumpState = (dir / "state.json").string();
    o.traceFile = (dir / "trace.jsonl").string();
    o.quiet = true;
  }
  // Locals declared after the GameRun are destroyed before it, so a KeyValueStore opened on the
  // profile is gone by the time its folder is removed.
  ~GameRun() { fs::remove_all(dir); }
  // A script from lines; frames counted from 1.
  void Script(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the script is on disk in full
    // before Go starts the game.
    std::ofstream((dir / "script.txt").string()) << text;
    o.app.inputScript = (dir / "script.txt").string();
  }
  // Returns the game's exit code: 0 for a normal end, 3 when strictScript is set and a script step
  // failed.
  int Go() { return RunGame(o); }
  // Level 1 straight from the command line, played with its stored winning script.
  int WinLevelOne() {
    // Replaces any level, run length and script set before the call; options outside these three
    // keep their values.
    o.level = "normal:1";
    o.app.frames = 400;
    o.app.inputScript = AssetPath("levels/normal/001.win.txt");
    return Go();
  }
  // Reads the file afresh on each call and keeps the order of the events; an empty name keeps them
  // all. A file that cannot be opened gives an empty list, so a test that indexes the result needs
  // to know it has entries.
  std::vector<Json> Trace(const std::string& event = "") const {
    std::vector<Json> out;
    std::ifstream in(o.traceFile);
    for (std::string line; std::getline(in, line);) {
      Json j = Json::parse(line);
      if (event.empty() || j["event"] == event) out.push_back(std::move(j));
    }
    return out;
  }
  Json Dump() const { return Json::parse(std::ifstream(o.app.dumpState)); }
};

// A stored script moved by `by` frames.
std::string Shifted(const std::string& file, int by) {
  std::ifstream in(AssetPath(file));
  std::stringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // A step must have a space after its frame number: with none, substr(space) would throw.
    const size_t space = line.find(' ');
    // With by = 130, "85 tap X" becomes "215 tap X": the number is rewritten, and substr(space)
    // brings the rest along with its leading space.
    out << std::stoi(line.substr(0, space)) + by << line.substr(space) << '\n';
  }
  return out.str();
}

// The dumped object at a path of names, or null.
const Json* Find(const Json& dump, const std::string& path) {
  // A std::function because the lambda calls itself. The pointer it returns leads into the
  // caller's dump, so the dump has to stay in a variable for as long as the result is used.
  std::function<const Json*(const Json&, const std::string&)> in = [&](const Json& list, const std::string& prefix) -> const Json* {
    for (const Json& o : list) {
      const std::string p = prefix + o.value("name", std::string());
      if (p == path) return &o;
      // Descends only where the wanted path continues below this object. The slash matters: for
      // "Main/Level10/Pin", an object at "Main/Level1" is skipped, though its bare path is a
      // prefix too.
      if (path.rfind(p + "/", 0) != 0 || !o.contains("children")) continue;
      // A miss below one object does not end the search, since a later sibling may carry the same
      // name.
      if (const Json* hit = in(o["children"], p + "/")) return hit;
    }
    return nullptr;
  };
  return in(dump["scene"]["roots"], "");
}

// The last event for the panel decides: open, closed, open gives true. A panel with no event at
// all counts as closed.
bool Opened(const std::vector<Json>& trace, const std::string& panel) {
  bool open = false;
  for (auto& e : trace)
    if (e["event"] == "panel" && e["name"] == panel) open = e["open"];
  return open;
}

TEST(OutsideChecks, TheTraceOfAWonLevelOneListsTheWinTheStoredKeysAndTheJingle) {
  GameRun r("won1");
  ASSERT_EQ(r.WinLevelOne(), 0);
  auto trace = r.Trace();
  ASSERT_FALSE(trace.empty());
  uint64_t last = 0;
  for (auto& e : trace) {
    // Several events can share a frame, so the numbers may repeat but must not go back.
    EXPECT_GE(e["frame"].get<uint64_t>(), last);
    last = e["frame"];
  }
  auto ends = r.Trace("level_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["outcome"], "won");
  EXPECT_EQ(ends[0]["stars"], 3);
  const uint64_t wonAt = ends[0]["frame"];
  // Keeps just the writes made on the winning frame; if a key was written twice on it, the later
  // value stays.
  std::map<std::string, Json> stored;
  for (auto& s : r.Trace("store"))
    if (s["frame"] == wonAt) stored[s["key"]] = s["value"];
  // A key that was not stored on that frame is created here as a null value, which equals no
  // number, so a lost write fails the check instead of crashing it.
  EXPECT_EQ(stored["LevelState1"], 2);
  EXPECT_EQ(stored["StarLevel1"], 3);
  EXPECT_EQ(stored["CurrentLevel"], 1);
  EXPECT_EQ(stored["Coin"], 15);
  bool jingle = false;
  for (auto& s : r.Trace("sound")) jingle = jingle || (s["clip"] == "win" && s["channel"] == "effects");
  EXPECT_TRUE(jingle);
  EXPECT_TRUE(Opened(trace, "WinGamePanel"));
  auto screens = r.Trace("screen");
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens.back()["to"], "win");
  auto scales = r.Trace("time_scale");
  // The first two changes are the stop and the restart around the level's opening. Twelve frames
  // for 0.2 s means the headless run steps 60 frames a second.
  ASSERT_GE(scales.size(), 2u);
  EXPECT_EQ(scales[0]["to"], 0.0);
  EXPECT_EQ(scales[1]["frame"].get<int>() - scales[0]["frame"].get<int>(), 12);  // the level's 0.2 s freeze
}

TEST(OutsideChecks, HomePlayLoseHomeEndsOnTheHomeScreenWithNoPanelAndNoLevel) {
  GameRun r("walk");
  // The stored steps are moved past the tap at 120, and the losing game has until 720 for its
  // panel to come up. The 80 frames after that let the return to the home screen finish.
  r.Script("120 tap Main/Pages/Home/PlayButton\n" + Shifted("levels/normal/001.lose.txt", 130) +
           "720 tap Main/InGame/GameOverPanel/Card/HomeButton\n");
  r.o.app.frames = 800;
  // Makes the exit code depend on the taps: if the game over panel were not up at 720, its button
  // could not be tapped and Go would return 3.
  r.o.strictScript = true;
  ASSERT_EQ(r.Go(), 0);
  Json dump = r.Dump();
  // The dump still names the lost level's outcome after the return home; that the level itself is
  // gone is checked on the map object below.
  EXPECT_EQ(dump["level"]["outcome"], "lost");
  auto ends = r.Trace("level_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["outcome"], "lost");
  auto trace = r.Trace();
  EXPECT_EQ(r.Trace("screen").back()["to"], "home");
  for (const char* p : {"GameOverPanel", "GameUI", "WinGamePanel", "PausePanel"}) EXPECT_FALSE(Opened(trace, p)) << p;
  EXPECT_TRUE(Opened(trace, "Home"));
  const Json* map = Find(dump, "Main/Levels/MapNormal/Level001");
  ASSERT_TRUE(map);
  // The default is true, so this passes only if the dump really holds the key with false.
  EXPECT_EQ(map->value("active", true), false);
  // A loaded level hangs below this object under a name such as map0, so a child whose name begins
  // with "map" would be level content left behind.
  for (auto& ch : map->value("children", Json::array())) EXPECT_NE(ch["name"].get<std::string>().rfind("map", 0), 0u);
}

TEST(OutsideChecks, ATapOnAMissingOrHiddenWidgetIsAnErrorAndFailsAStrictRun) {
  // Strictness changes the exit code alone: both rounds must run to the end and log the same two
  // errors.
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict);
    GameRun r("strict");
    // The first path names no widget. The second names one that exists, but its panel is closed
    // while the home screen is up.
    r.Script("100 tap Main/Pages/Home/NoSuchButton\n110 tap Main/InGame/GameOverPanel/Card/HomeButton\n");
    r.o.app.frames = 130;
    r.o.strictScript = strict;
    EXPECT_EQ(r.Go(), strict ? 3 : 0);
    auto errors = r.Trace("script_error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]["path"], "Main/Pages/Home/NoSuchButton");
    EXPECT_EQ(errors[0]["frame"], 100);
    EXPECT_EQ(errors[1]["path"], "Main/InGame/GameOverPanel/Card/HomeButton");
  }
}

TEST(OutsideChecks, ALevelLeftInPlayEndsAsLeft) {
  GameRun r("left");
  r.Script("120 tap Main/Pages/Home/PlayButton\n200 key Escape\n");
  // Thirty more frames run after the key, so an end logged on 200 comes from the key and not from
  // the closing of the run.
  r.o.app.frames = 230;
  ASSERT_EQ(r.Go(), 0);
  auto ends = r.Trace("level_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["outcome"], "left");
  EXPECT_EQ(ends[0]["frame"], 200);  // the frame the key went down
}

TEST(OutsideChecks, TheTestSwitchAndTheDeveloperKeysOnlyWithDev) {
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev);
    GameRun r("dev");
    r.o.developer = dev;
    r.o.level = "normal:1";
    // F1 writes its picture here when the developer keys are on, so the folder's contents tell
    // whether the key was answered.
    r.o.captureDir = (r.dir / "shots").string();
    r.Script("30 key F1\n");
    r.o.app.frames = 40;
    ASSERT_EQ(r.Go(), 0);
    const Json dump = r.Dump();
    const Json* controller = Find(dump, "Main/Controller");
    ASSERT_TRUE(controller);
    bool isTest = false;
    for (auto& comp : (*controller)["components"])
      if (comp["type"] == "Controller") isTest = comp["isTest"];
    EXPECT_EQ(isTest, dev);
    // The order of the test matters: is_empty throws for a path that does not exist, and without
    // developer keys the folder may never be made.
    EXPECT_EQ(fs::exists(r.dir / "shots") && !fs::is_empty(r.dir / "shots"), dev);
  }
}

TEST(OutsideChecks, TheDumpGivesEachBodysPlaceInTheWorld) {
  GameRun r("bodies");
  r.o.level = "normal:1";
  r.o.app.frames = 30;
  ASSERT_EQ(r.Go(), 0);
  const Json dump = r.Dump();
  // The segment sits several objects deep, so its place in the world has to take in the offsets of
  // its parents.
  const Json* rope = Find(dump, "Main/Levels/MapNormal/Level001/map0/Dynamic/Rope/Segment0");
  ASSERT_TRUE(rope);
  ASSERT_TRUE(rope->contains("body"));
  const Json& body = (*rope)["body"];
  for (const char* k : {"worldPosition", "worldRotation", "velocity", "angularVelocity"}) EXPECT_TRUE(body.contains(k)) << k;
  // The rope hangs from its anchor high in the level: the world place is not the local one.
  EXPECT_GT(body["worldPosition"][1].get<double>() - (*rope)["position"][1].get<double>(), 1);
}

TEST(OutsideChecks, ALevelPlaysOnTheSameFramesFromTheHomeScreenAsFromTheCommandLine) {
  GameRun direct("direct");
  ASSERT_EQ(direct.WinLevelOne(), 0);
  // Length of the level in frames, from its start event to its end event. The EXPECTs do not stop
  // the lambda, hence the -1 when either event is absent, which keeps it from indexing an empty
  // list.
  auto span = [](const GameRun& r) {
    auto starts = r.Trace("level_start"), ends = r.Trace("level_end");
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(ends.size(), 1u);
    return starts.empty() || ends.empty() ? -1 : ends[0]["frame"].get<int>() - starts[0]["frame"].get<int>();
  };
  const int expected = span(direct);
  ASSERT_GT(expected, 0);
  // The level starts on the frame the play button's press ends, whatever came before it.
  for (int tap : {120, 121, 123}) {
    SCOPED_TRACE(tap);
    GameRun home("home");
    home.o.app.frames = tap + 400;
    {
      // A first, short run finds the frame on which the level starts for this tap. The run that
      // follows makes the same tap, so its level starts on the same frame and the winning steps
      // can be placed from there.
      GameRun probe("probe");
      probe.Script(std::to_string(tap) + " tap Main/Pages/Home/PlayButton\n");
      probe.o.app.frames = tap + 30;
      ASSERT_EQ(probe.Go(), 0);
      auto starts = probe.Trace("level_start");
      ASSERT_EQ(starts.size(), 1u);
      const int startFrame = starts[0]["frame"];
      // If the probe reported a start on frame 130, a stored step at 85 would be played at 215,
      // just as far into the level as in the direct run.
      home.Script(std::to_string(tap) + " tap Main/Pages/Home/PlayButton\n" + Shifted("levels/normal/001.win.txt", startFrame));
    }
    ASSERT_EQ(home.Go(), 0);
    EXPECT_EQ(span(home), expected);
  }
}

// The hint on level 12: the demonstration wins, the level starts again for the player, and
// nothing of the win is stored.
TEST(OutsideChecks, AHintDemonstratesAWinThenRestartsTheLevelUnstored) {
  GameRun r("hint");
  r.o.level = "normal:12";
  r.Script("5 tap Main/InGame/GameUI/TopBar/HintButton\n");
  // Long enough for the demonstration to win and for the level to start once more after it.
  r.o.app.frames = 420;
  r.o.strictScript = true;
  ASSERT_EQ(r.Go(), 0);
  std::vector<std::string> hints, ends;
  for (auto& e : r.Trace("hint")) hints.push_back(e["state"].get<std::string>() + " " + std::to_string(e["price"].get<int>()));
  for (auto& e : r.Trace("level_end")) ends.push_back(e["outcome"]);
  EXPECT_EQ(hints, (std::vector<std::string>{"playing 0", "won 0"}));
  // The demonstration takes over the running level, which ends as retried, and then wins. The
  // player's new start follows that win, so it adds no third end.
  EXPECT_EQ(ends, (std::vector<std::string>{"retried", "won"}));
  EXPECT_EQ(r.Trace("level_start").size(), 3u) << "the level, the demonstration, the player's restart";
  for (auto& e : r.Trace("store")) {
    const std::string key = e["key"];
    // The demonstration really wins, so these are the keys an ordinary win could leave behind.
    // Other writes are allowed, such as the count of hints used.
    EXPECT_TRUE(key != "LevelState12" && key != "PinProgress" && key.rfind("Star", 0) != 0) << key;
  }
  Json dump = r.Dump();
  EXPECT_EQ(dump["level"]["outcome"], "playing");
  EXPECT_FALSE(Opened(r.Trace(), "WinGamePanel"));
  const Json* hud = Find(dump, "Main/InGame/GameUI/TopBar/HintButton");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->value("active", true), true) << "the button is back for the next hint";
}

// The level's first hint is free; later ones cost the stored price (30 unless set), and too few
// coins with no rewarded advertisement loaded (none loads headless) start nothing: the notice
// offers coins instead.
TEST(OutsideChecks, AHintAfterTheFirstCostsItsPrice) {
  // Row by row: no use yet leaves 100 coins untouched; one use costs 100 - 30 = 70; 29 coins are
  // one short of 30 and stay; a stored price of 10 takes exactly the 10 coins there are, so having
  // just the price is enough.
  struct Case {
    const char* prefs;
    const char* state;
    int coinsAfter;
  } cases[] = {
      {R"({"Coin": 100})", "playing", 100},
      {R"({"Coin": 100, "HintUse_12": 1})", "playing", 70},
      {R"({"Coin": 29, "HintUse_12": 1})", "refused", 29},
      {R"({"Coin": 10, "HintUse_12": 2, "HintPrice": 10})", "playing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    GameRun r("hintprice");
    std::ofstream((r.dir / "prefs.json").string()) << c.prefs;
    r.o.prefsFile = (r.dir / "prefs.json").string();
    r.o.level = "normal:12";
    r.Script("5 tap Main/InGame/GameUI/TopBar/HintButton\n");
    // Stops early on purpose: the hint's first event and its payment are what count here, not the
    // end of the demonstration.
    r.o.app.frames = 40;
    ASSERT_EQ(r.Go(), 0);
    auto hints = r.Trace("hint");
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints[0]["state"], c.state);
    eng::KeyValueStore store = eng::KeyValueStore::Open(r.dir / "data" / "profile.db");
    // With -1 as the default, a profile that holds no coin entry matches none of the rows.
    EXPECT_EQ(store.GetInt("Coin", -1), c.coinsAfter);
  }
}

// A pin's knock is heard and seen: the HUD's caption names it as the first pin falls, and is
// gone again once its time is up.
TEST(OutsideChecks, APinsKnockShowsItsCaptionOnTheHud) {
  // The dump shows a single moment, so the level is run twice with different lengths. The knock
  // must fall on frames 101 to 120: the short run then ends at most 20 frames after it, the long
  // one at least 56.
  for (int frames : {121, 176}) {
    SCOPED_TRACE(frames);
    GameRun r("cue");
    r.o.level = "normal:12";
    r.o.app.inputScript = AssetPath("levels/normal/012.win.txt");
    r.o.app.frames = frames;
    ASSERT_EQ(r.Go(), 0);
    // Zero means no knock found yet, so later knocks do not replace the first.
    int knock = 0;
    for (auto& e : r.Trace("sound"))
      if (e["clip"].get<std::string>().rfind("pin_knock", 0) == 0 && knock == 0) knock = e["frame"];
    ASSERT_GT(knock, 100);
    ASSERT_LT(knock, 121);
    const Json dump = r.Dump();
    const Json* cue = Find(dump, "Main/InGame/GameUI/SoundCue");
    const Json* text = Find(dump, "Main/InGame/GameUI/SoundCue/Text");
    ASSERT_TRUE(cue && text);
    const bool shown = frames == 121;
    EXPECT_EQ(cue->value("active", true), shown);
    std::string caption;
    for (auto& comp : (*text)["components"])
      if (comp["type"] == "Text") caption = comp["text"];
    if (shown) {
      EXPECT_EQ(caption, "KNOCK");
    }
  }
}

// With too few coins a rewarded advertisement pays for the hint, only when watched to its end:
// then the demonstration plays and wins, no coin is spent and the use is counted.
TEST(OutsideChecks, ARewardedAdvertisementWatchedToItsEndPaysForAHint) {
  // An advertisement that finishes starts the hint and raises the count of uses from 1 to 2. One
  // that is closed early leaves the level, the count and the coins as they were.
  struct Case {
    const char* ads;
    std::vector<std::string> states;
    int usesAfter;
  } cases[] = {
      {"rewarded loaded 0.2\nrewarded finished 0.5\n", {"asking", "playing", "won"}, 2},
      {"rewarded loaded 0.2\nrewarded closed 0.5\n", {"asking", "refused"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ads);
    GameRun r("hintad");
    std::ofstream((r.dir / "prefs.json").string()) << R"({"Coin": 10, "HintUse_12": 1})";
    std::ofstream((r.dir / "ads.txt").string()) << c.ads;
    r.o.prefsFile = (r.dir / "prefs.json").string();
    r.o.ads = "script:" + (r.dir / "ads.txt").string();
    r.o.level = "normal:12";
    r.Script("5 tap Main/InGame/GameUI/TopBar/HintButton\n");
    // More frames than the free hint needs, because the demonstration waits until the
    // advertisement is over.
    r.o.app.frames = 500;
    ASSERT_EQ(r.Go(), 0);
    std::vector<std::string> states;
    for (auto& e : r.Trace("hint")) states.push_back(e["state"]);
    EXPECT_EQ(states, c.states);
    int rewarded = 0;
    for (auto& e : r.Trace("ad_request")) rewarded += e["kind"] == "rewarded";
    EXPECT_EQ(rewarded, 1);
    eng::KeyValueStore store = eng::KeyValueStore::Open(r.dir / "data" / "profile.db");
    EXPECT_EQ(store.GetInt("Coin", -1), 10);
    EXPECT_EQ(store.GetInt("HintUse_12", -1), c.usesAfter);
    // Three starts are the level, the demonstration and the player's restart; a refused hint
    // leaves the first start alone.
    EXPECT_EQ(r.Trace("level_start").size(), c.usesAfter == 2 ? 3u : 1u);
  }
}

// Level 1 with one tap on its rope where the stored swipe crosses it: won with the switch on,
// nothing cut with it off.
TEST(OutsideChecks, WithTapToCutOneTapWinsLevelOne) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    GameRun r("tap");
    std::ofstream((r.dir / "prefs.json").string()) << (on ? R"({"TapToCut": 1})" : R"({"TapToCut": 0})");
    r.o.prefsFile = (r.dir / "prefs.json").string();
    r.o.level = "normal:1";
    // Press and lift are at the same point one frame apart, so there is no stroke that could cut
    // the rope as a swipe does.
    r.Script("85 wdown -0.65 4.54\n86 wup -0.65 4.54\n");
    r.o.app.frames = 400;
    ASSERT_EQ(r.Go(), 0);
    EXPECT_EQ(r.Dump()["level"]["outcome"], on ? "won" : "playing");
  }
}

}  // namespace
