// The game, run headless as its own process and in this one, against a real server on
// loopback: settings reaching the store, level reports from two players, the counts in the
// level list, the credentials file, and a server that goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.hpp"
#include "engine/net/http_client.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/cloud/server.hpp"
#include "game/services/services.hpp"
#include "../helpers/server_process.hpp"
#include "../helpers/state_dump.hpp"
#include "store.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using sftest::ReadJsonFile;
using sftest::TextAt;


// A file that cannot be opened gives an empty string, so a search in the result fails as an
// ordinary expectation.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}


// The application controller's navigation state in a state dump, or -1.
int ControllerScreen(const json& dump) {
  // Only the direct children of the roots are searched, and the first Controller found decides.
  // The dump is const, so "scene" and "roots" must exist, while value() copes with missing
  // children, components or types.
  for (auto& r : dump["scene"]["roots"])
    for (auto& ch : r.value("children", json::array()))
      for (auto& c : ch.value("components", json::array()))
        if (c.value("type", "") == "Controller") return c.value("current", -1);
  return -1;
}

// Each test gets its own folder, holding an asset tree and one data folder per player. The game
// runs as child processes on them.
struct GameWithServer : ::testing::Test {
  // The assets path is built from this one, so this has to be declared first.
  fs::path dir = sftest::FreshFolder("game");
  fs::path assets = dir / "assets";
  // Everything is linked except the challenge folder, which is a real directory of copies. A level
  // can then be added there without writing into the shipped assets.
  void SetUp() override {
    // The shipped data, with a stand-in for challenge level 1 where none is shipped yet.
    fs::create_directories(assets / "levels");
    for (auto& e : fs::directory_iterator(SF_ASSET_DIR))
      if (e.path().filename() != "levels") fs::create_directory_symlink(e.path(), assets / e.path().filename());
    for (auto& e : fs::directory_iterator(fs::path(SF_ASSET_DIR) / "levels"))
      if (e.path().filename() != "challenge") fs::create_symlink(e.path(), assets / "levels" / e.path().filename());
    fs::create_directories(assets / "levels" / "challenge");
    // Iterating over a missing directory throws, hence the check first.
    if (const fs::path shipped = fs::path(SF_ASSET_DIR) / "levels" / "challenge"; fs::exists(shipped))
      for (auto& e : fs::directory_iterator(shipped)) fs::copy(e.path(), assets / "levels" / "challenge" / e.path().filename());
    if (!fs::exists(assets / "levels" / "challenge" / "001.json"))
      fs::copy(fs::path(SF_ASSET_DIR) / "levels" / "normal" / "001.json", assets / "levels" / "challenge" / "001.json");
  }
  // remove_all deletes the links themselves and does not follow them, so the shipped assets stay.
  void TearDown() override { fs::remove_all(dir); }

  // The data argument names a player's folder under the test's own: the same name again is the
  // same player, a new name is a new one. An empty server leaves the --server option out.
  int Game(const std::string& server, const std::string& data, std::vector<std::string> extra) {
    std::vector<std::string> argv{SF_GAME_BINARY, "--headless", "--quiet", "--net-sync", "--data-dir", (dir / data).string(), "--assets", assets.string()};
    if (!server.empty()) argv.insert(argv.end(), {"--server", server});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return sftest::RunProcess(argv);
  }
  fs::path Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // game process reads it.
    std::ofstream(dir / name) << text;
    return dir / name;
  }
};

TEST_F(GameWithServer, ARemoteSettingReachesTheDumpedStoreAndABadOneIsSkipped) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  ASSERT_EQ(server.ConfigSet("HardestLevelUnlock", "30"), 0);
  // The server accepts "none" with exit code 0, so it is the game that turns the value down.
  ASSERT_EQ(server.ConfigSet("PinNumber", "none"), 0);
  ASSERT_EQ(server.ConfigSet("version", "2.0.1"), 0);
  ASSERT_EQ(Game(server.url(), "p", {"--frames", "10", "--dump-state", (dir / "s.json").string()}), 0);
  json store = ReadJsonFile(dir / "s.json")["store"];
  // The setting was given as the text "30" and is a number in the game's store.
  EXPECT_EQ(store["HardestLevelUnlock"], 30);
  EXPECT_EQ(store["Version"], "2.0.1");
  EXPECT_FALSE(store.contains("PinNumber")) << "a bad value is not stored";
}

TEST_F(GameWithServer, TwoPlayersOpeningChallengeOneShowZeroOfTwoInTheLevelList) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  for (const char* p : {"one", "two"}) ASSERT_EQ(Game(server.url(), p, {"--frames", "20", "--level", "challenge:1"}), 0);
  // The same player again: still two players.
  ASSERT_EQ(Game(server.url(), "one", {"--frames", "20", "--level", "challenge:1"}), 0);
  // A player whose credentials are gone cannot report as itself again: the run goes on.
  const fs::path kept = dir / "kept-credentials.json";
  // Moved aside and not deleted, because the file checks at the end need it back in place.
  fs::rename(dir / "one" / "credentials.json", kept);
  ASSERT_EQ(Game(server.url(), "one", {"--frames", "20", "--level", "challenge:1"}), 0);
  // The run without credentials must not register under a new secret and write a fresh file.
  EXPECT_FALSE(fs::exists(dir / "one" / "credentials.json"));
  fs::rename(kept, dir / "one" / "credentials.json");
  // Each run's level-start event reached the server before the run ended.
  EXPECT_GE(sfs::OpenSqliteStore(server.db().string())->EventCount(), 3);

  const fs::path prefs = Write("p.json", R"({"CurrentLevel": 50})");
  // Each line is a frame number, an action and an object path. Player three only opens the list
  // and not the level, so the count stays at two.
  const fs::path walk = Write("walk.txt", "100 tap Main/Pages/Home/Mid/ModeButton\n130 tap Main/Pages/ModeMenu/HardMode\n");
  ASSERT_EQ(Game(server.url(), "three", {"--prefs", prefs.string(), "--input-script", walk.string(), "--frames", "200",
                                          "--dump-state", (dir / "s.json").string()}),
            0);
  json dump = ReadJsonFile(dir / "s.json");
  // The text is passes, then opens: two players opened the level and none passed it.
  EXPECT_EQ(dump["store"]["UserPass1_1"], "0/2");
  EXPECT_EQ(TextAt(dump, "/Main/Pages/MenuLevel/Buttons/Level1/Face/Counts/Winners"), "0");
  EXPECT_EQ(TextAt(dump, "/Main/Pages/MenuLevel/Buttons/Level1/Face/Counts/Players"), "2");

  // The device's secret lives in its own private file, never in the store.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "one" / "credentials.json").c_str(), &st), 0);
  // The mask drops the file type bits. 0600 lets the owner read and write and gives nobody else
  // access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string secret = ReadJsonFile(dir / "one" / "credentials.json")["secret"];
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(dump.dump().find(secret), std::string::npos);
}

TEST_F(GameWithServer, WithTheServerStoppedTheGameReachesHomeAndAPlayTapIsLogged) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  const std::string url = server.url();
  // Starting and then stopping a server gives a well-formed loopback address that no longer has
  // this server behind it.
  server.Stop();
  const fs::path walk = Write("play.txt", "100 tap Main/Pages/Home/PlayButton\n");
  ASSERT_EQ(Game(url, "p", {"--frames", "100", "--dump-state", (dir / "home.json").string()}), 0);
  EXPECT_EQ(ControllerScreen(ReadJsonFile(dir / "home.json")), 1) << "the home screen";
  ASSERT_EQ(Game(url, "p", {"--frames", "130", "--input-script", walk.string()}), 0);
  // The event is found in the player's own folder, so logging a play does not depend on a server.
  EXPECT_NE(ReadText(dir / "p" / "events.jsonl").find(R"("event":"level_001")"), std::string::npos);
  EXPECT_EQ(Game("", "p", {"--frames", "5", "--offline"}), 0);
}

TEST_F(GameWithServer, AServerThatStopsMidRunAnswersZeroOfZeroWithinTheTimeOut) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  // The game keeps using this local store until SetPrefs(nullptr) at the end, which has to come
  // before the store goes out of scope.
  game::SetPrefs(&store);
  {
    eng::Runtime rt;
    game::ServicesOptions o;
    o.serverUrl = server.url();
    ASSERT_EQ(game::StartServices(rt, o), "");
    // Asks for a level's counts and runs frames until the callback has filled the text in. Returns
    // the text, empty if no answer came, and the seconds it took.
    auto ask = [&](int level) {
      std::optional<std::string> got;
      game::Server::GetUserPass(level, game::GameMode::Challenge, [&](std::string t) { got = std::move(t); });
      const auto t0 = std::chrono::steady_clock::now();
      // Six seconds is more than the 4.5 allowed below, so a late answer is still measured and
      // fails on its time.
      while (!got && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(6)) {
        rt.Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return std::pair{got, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()};
    };
    game::Server::SetUserPass(2, game::GameMode::Challenge, 1);
    // Thirty frames with 5 ms of sleep each give the report at least 150 ms to reach the server
    // before the counts are asked for.
    for (int i = 0; i < 30; ++i) {
      rt.Frame(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto [before, t1] = ask(2);
    // A pass was reported without an open, and the server does not add one by itself, so the text
    // is "1/0".
    EXPECT_EQ(before, "1/0");
    server.Stop();
    auto [after, t2] = ask(2);
    // "0/0" and not the earlier "1/0" shows that the last answer is not reused once the server is
    // gone. An empty optional would fail here too.
    EXPECT_EQ(after, "0/0");
    EXPECT_LT(t2, 4.5);
    // Services are stopped while the runtime they were started on still exists.
    game::StopServices(rt);
  }
  game::SetPrefs(nullptr);
}

}  // namespace
