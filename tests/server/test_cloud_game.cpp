// The cloud save of the game against real servers on loopback: in this process through the
// panel, headless as two players with their own data folders, and a restore killed half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "../helpers/server_process.hpp"
#include "../helpers/state_dump.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/cloud/cloud_record.hpp"
#include "game/services/cloud/cloud_save.hpp"
#include "game/services/services.hpp"

using nlohmann::json;
namespace fs = std::filesystem;
using game::CloudSavingPanel;
using View = CloudSavingPanel::View;

namespace {

using sftest::ReadJsonFile;
using sftest::TextAt;

constexpr const char* kGame = "org.slatefable.game";

// Three normal levels won, with 3, 2 and 1 stars, and some coins.
void SeedProgress(eng::KeyValueStore& s) {
  // The sum of 6 stars over 3 levels is what the conflict test later expects in the uploaded
  // record.
  const int stars[] = {3, 2, 1};
  for (int l = 1; l <= 3; ++l) {
    s.SetInt("LevelState" + std::to_string(l), 2);
    s.SetInt("StarLevel" + std::to_string(l), stars[l - 1]);
  }
  s.SetInt("CurrentLevel", 3);
  s.SetInt("Chapter1", 0);
  s.SetInt("Coin", 250);
  s.SetInt(game::kPlayMinutesKey, 42);
}

// The main scene with its services in this process, on a store file of its own.
struct CloudInGame : ::testing::Test {
  // Declared before store, which opens its file inside this folder.
  fs::path dir = sftest::FreshFolder("cloud-game");
  eng::KeyValueStore store = eng::KeyValueStore::Open(dir / "prefs.db");
  std::unique_ptr<eng::Runtime> rt;

  void Start(const std::string& url) {
    // The scene and services are set up after the preferences point at this test's store, so they
    // find its progress and not another's.
    game::SetPrefs(&store);
    rt = std::make_unique<eng::Runtime>();
    game::SetUpMainScene(*rt);
    game::ServicesOptions o;
    o.serverUrl = url;
    o.sync = true;
    o.dataDir = dir / "data";
    o.ownInstallId = true;
    // StartServices returns an error text, empty on success. The assertion leaves only Start, not
    // the test that called it.
    ASSERT_EQ(game::StartServices(*rt, o), "");
    Frames(60);
  }
  void TearDown() override {
    // rt is null when a test fails before Start. Otherwise the services stop while the runtime
    // they were started on still exists.
    if (rt) {
      game::StopServices(*rt);
      rt.reset();
    }
    // The store is a member of this fixture and dies with it, so the global pointer must not
    // outlive it.
    game::SetPrefs(nullptr);
    fs::remove_all(dir);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(1.0f / 60);
  }
  // Frames until `done` holds, for at most six seconds of real time.
  bool Until(const std::function<bool()>& done) {
    // The limit is in real time because the servers answer in real time, while each frame advances
    // the game by a fixed 1/60 s. The condition is not tested again after the settling frames.
    const auto t0 = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(6)) return false;
      rt->Frame(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Frames(30);  // the panel's animations settle
    return true;
  }
  CloudSavingPanel& Panel() { return *CloudSavingPanel::Instance; }
  bool LogIn() {
    // Cleared so that the wait below ends on the id this login brings, not on one left by an
    // earlier login.
    Panel().currentId.clear();
    game::CloudSaveController::LoginForCloudSave();
    return Until([&] { return Panel().visible() && !Panel().currentId.empty(); });
  }
};

// Follows the revision through both ways out of a conflict. The first save makes 1 and the other
// device's save makes 2, so this device's upload is refused. KeepServer takes over 2; after a
// second, forced refusal KeepDevice overwrites it and makes 3.
TEST_F(CloudInGame, AStaleUploadMeetsTheNewerSaveAndThePlayerKeepsEither) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  SeedProgress(store);
  Start(server.url());
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(Panel().shownText(), "NO SAVE FOUND");
  const std::string account = Panel().currentId;
  Panel().SaveData();
  ASSERT_TRUE(Until([&] { return !Panel().visible(); })) << "the panel closes on \"Save data successfully!\"";
  EXPECT_EQ(Panel().revision, 1);

  // Another device of the account saves in between.
  ASSERT_TRUE(LogIn());
  Panel().ShowLinkCode();
  ASSERT_TRUE(Until([&] { return Panel().view == View::Code; }));
  const std::string shown = Panel().shownText();
  // The marker "enter-n-" is 8 characters long, so the code is the 8 characters after it. The
  // panel's own text writes a line break as "-n-"; the state dump in the two-device test has a
  // real newline there.
  const std::string code = shown.substr(shown.find("enter-n-") + 8, 8);
  // The second device is played by plain HTTP calls: it registers, gets a token and redeems the
  // code, after which its token reaches the first device's account.
  httplib::Client http("127.0.0.1", server.port());
  auto reg = http.Post("/v1/devices", json{{"device_id", "other"}}.dump(), "application/json");
  ASSERT_TRUE(reg && reg->status == 201);
  auto tok = http.Post("/v1/auth/token", json{{"device_id", "other"}, {"secret", json::parse(reg->body)["secret"]}}.dump(), "application/json");
  ASSERT_TRUE(tok && tok->status == 200);
  const httplib::Headers auth{{"Authorization", "Bearer " + json::parse(tok->body)["token"].get<std::string>()}};
  ASSERT_EQ(http.Post("/v1/link", auth, json{{"code", code}}.dump(), "application/json")->status, 200);
  game::SaveData theirs;
  // A value this device's three levels cannot produce, so it shows whose save is being read.
  theirs.totalLevel = 99;
  httplib::Headers ifMatch = auth;
  // Names the revision the server holds at this point, so this upload is accepted and becomes
  // revision 2.
  ifMatch.emplace("If-Match", "1");
  ASSERT_EQ(http.Post("/datas", ifMatch, game::CloudSaveController::UploadBody(account, theirs), "application/json")->status, 200);

  // This device still holds revision 1: its upload is refused and the newer save kept.
  Panel().SaveData();
  ASSERT_TRUE(Until([&] { return Panel().view == View::Conflict; }));
  EXPECT_EQ(Panel().serverRevision, 2);
  // The answer wraps the stored save in "data", and the save's own "data" is the record as text,
  // hence the second parse below.
  auto kept = json::parse(http.Get(("/datas/user/" + account + "/game/" + kGame).c_str(), auth)->body)["data"];
  EXPECT_EQ(kept["__v"], 2);
  EXPECT_EQ(json::parse(kept["data"].get<std::string>())["totalLevel"], 99);
  // Keeping the cloud's shows it; saving from there goes on from its revision.
  Panel().KeepServer();
  ASSERT_TRUE(Until([&] { return Panel().view == View::Record && Panel().revision == 2; }));
  EXPECT_NE(Panel().shownText().find("Total Level: 99"), std::string::npos) << Panel().shownText();
  // Or keeping this device's: after another refusal, the upload goes over the newer one.
  Panel().revision = 1;
  // With revision 1 held against the server's 2, this upload is refused again and brings the
  // conflict back.
  Panel().SaveData();
  ASSERT_TRUE(Until([&] { return Panel().view == View::Conflict; }));
  Panel().KeepDevice();
  ASSERT_TRUE(Until([&] { return !Panel().visible(); }));
  EXPECT_EQ(Panel().revision, 3);
  auto latest = json::parse(http.Get(("/datas/user/" + account + "/game/" + kGame).c_str(), auth)->body)["data"];
  json record = json::parse(latest["data"].get<std::string>());
  // These values come from SeedProgress: 3 levels won, 3 + 2 + 1 = 6 stars, 42 minutes and 250
  // coins. The 99 of the other device is gone.
  EXPECT_EQ(record["totalLevel"], 3);
  EXPECT_EQ(record["totalStarNormal"], 6);
  EXPECT_EQ(record["dataArray"][1], 42) << "play minutes";
  EXPECT_EQ(record["dataArray"][2]["Coin"], 250);
  EXPECT_EQ(record.size(), 20u) << "the record keeps its shape";
}

TEST_F(CloudInGame, AnUploadWhileTheServerDiesSaysSoAndLeavesTheProgress) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  SeedProgress(store);
  Start(server.url());
  ASSERT_TRUE(LogIn());
  // Taken after the login, so that anything the login stores is in both snapshots and only the
  // failed upload is judged.
  const json before = game::ProgressSnapshot(store);
  // Kill returns once the process is reaped, so the upload cannot reach a server that is still
  // closing.
  server.Kill();
  Panel().SaveData();
  ASSERT_TRUE(Until([&] { return Panel().view == View::Failed; }));
  EXPECT_TRUE(Panel().visible());
  // rfind with position 0 finds a match only at the start, which makes this a prefix test.
  EXPECT_EQ(Panel().shownText().rfind("SAVE FAILED", 0), 0u) << Panel().shownText();
  EXPECT_EQ(game::ProgressSnapshot(store), before);
}

// A server that answers the look-up and the upload as a case says.
struct FakeServer {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  // The handlers read these when a request arrives, on the server's side; a test sets them before
  // it triggers the request.
  int lookUpStatus = 404, uploadStatus = 200;
  std::string lookUpBody = "{}", uploadBody = "{}";
  FakeServer() {
    // Registration, token and account answers are fixed, so the login goes through and a case
    // differs only in its look-up and upload.
    http.Post("/v1/devices", [](const httplib::Request&, httplib::Response& r) {
      r.status = 201;
      r.set_content(R"({"device_id":"d","secret":"s3cret"})", "application/json");
    });
    http.Post("/v1/auth/token", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"token":"t0ken","expires_in":900})", "application/json");
    });
    http.Get("/v1/me", [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"id":"acct","name":"n"})", "application/json"); });
    http.Get(R"(/datas/user/.*)", [this](const httplib::Request&, httplib::Response& r) {
      r.status = lookUpStatus;
      r.set_content(lookUpBody, "application/json");
    });
    http.Post("/datas", [this](const httplib::Request&, httplib::Response& r) {
      r.status = uploadStatus;
      r.set_content(uploadBody, "application/json");
    });
    // Binding comes before the thread starts, so the port is known at once. The wait after it
    // means that requests, and the destructor's stop(), meet a server that is listening.
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeServer() {
    // stop() makes the listening call return, so join() can finish; destroying a thread that is
    // still joinable would end the program.
    http.stop();
    thread.join();
  }
};

// Runs a table of server answers through one panel. Each case looks up the save and, if it has an
// upload status, uploads as well. The upload rows show that success takes both status 200 and the
// expected message: neither a 500 with that message nor a 200 with another one counts as saved.
TEST_F(CloudInGame, EveryAnswerOfTheServerIsReadByTheTable) {
  FakeServer fake;
  Start("http://127.0.0.1:" + std::to_string(fake.port));
  // Built in the nested form the look-up expects, with the record as text inside. The 12.7 minutes
  // are shown as "12 min" in the case "a record".
  const std::string record = json{{"data", json{{"__v", 4}, {"data", json{{"date", "1/2/27"}, {"totalLevel", 7}, {"dataArray", {0, 12.7}}}.dump()}}}}.dump();
  struct Case {
    const char* what;
    int lookUpStatus;
    std::string lookUpBody;
    std::optional<int> uploadStatus;  // none: no upload
    std::string uploadBody;
    View view;
    bool visible;
    std::string text;  // the start of what the panel says
  } cases[] = {
      {"no save", 404, R"({"message":"NO SAVE"})", std::nullopt, "", View::Record, true, "NO SAVE FOUND"},
      {"a record", 200, record, std::nullopt, "", View::Record, true, "Date: 1/2/27-n-Total Level: 7-n-Play time: 12 min"},
      {"a look-up that is not JSON", 200, "<html>", std::nullopt, "", View::Failed, true, "Cannot reach"},
      {"a look-up that fails", 500, "{}", std::nullopt, "", View::Failed, true, "Cannot reach"},
      {"an upload saved", 200, record, 200, R"({"message":"Save data successfully!","revision":5})", View::Record, false, ""},
      {"an upload answered 200 but not JSON", 200, record, 200, "Save data successfully!", View::Failed, true, "SAVE FAILED"},
      {"an upload answered with another message", 200, record, 200, R"({"message":"maybe later"})", View::Failed, true, "SAVE FAILED"},
      {"an upload answer over the cap", 200, record, 200, std::string(300 * 1024, ' '), View::Failed, true, "SAVE FAILED"},
      {"an upload answered 500", 200, record, 500, R"({"message":"Save data successfully!"})", View::Failed, true, "SAVE FAILED"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fake.lookUpStatus = k.lookUpStatus;
    fake.lookUpBody = k.lookUpBody;
    // Used as a marker: no case ends in the Code view, so leaving it shows that this case's
    // look-up was read and not the one before.
    Panel().view = View::Code;
    Panel().Deactive();
    Frames(30);
    game::CloudSaveController::LoginForCloudSave();
    ASSERT_TRUE(Until([&] { return Panel().visible() && Panel().view != View::Code; }));
    if (k.uploadStatus) {
      fake.uploadStatus = *k.uploadStatus;
      fake.uploadBody = k.uploadBody;
      Panel().SaveData();
      // A saved upload closes the panel and a failed one keeps it open in Failed, so either end
      // stops the wait.
      ASSERT_TRUE(Until([&] { return !Panel().visible() || Panel().view == View::Failed; }));
    }
    EXPECT_EQ(Panel().visible(), k.visible);
    // A closed panel has nothing to compare, so the view and text of the "an upload saved" row are
    // not checked.
    if (k.visible) {
      EXPECT_EQ(Panel().view, k.view);
      EXPECT_EQ(Panel().shownText().rfind(k.text, 0), 0u) << Panel().shownText();
    }
  }
}

// ---------- two players' data folders, headless ----------



TEST(CloudTwoDevices, ALinkedDeviceSeesRestoresAndListsTheFirstDevicesProgress) {
  sftest::ServerProcess server;
  ASSERT_TRUE(server.running());
  const fs::path dir = sftest::FreshFolder("two-devices");
  // Runs the game once as the player named by `data`, with the data folder, script and dump all
  // called after it. A second run for "b" reuses its data folder and overwrites its script and
  // dump.
  auto game = [&](const std::string& data, const std::string& script, int frames, std::vector<std::string> extra) {
    // The temporary stream is closed at the end of this statement, so the script is on disk before
    // the game starts.
    std::ofstream(dir / (data + ".txt")) << script;
    std::vector<std::string> argv{SF_GAME_BINARY, "--headless", "--quiet", "--net-sync", "--data-dir", (dir / data).string(),
                                  "--server", server.url(), "--input-script", (dir / (data + ".txt")).string(),
                                  "--frames", std::to_string(frames), "--dump-state", (dir / (data + ".json")).string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return sftest::RunProcess(argv);
  };
  // A script line is a number followed by an action; the runs below put the number in front, as in
  // "60 " + cloud.
  const std::string cloud = "tap Main/Top/TopUI/HomeTop/CloudButton\n";
  const std::string panel = "tap Main/Popups/CloudSavingPanel/Card/";
  std::ofstream(dir / "a-prefs.json") << R"({"LevelState1": 2, "StarLevel1": 3, "LevelState2": 2, "StarLevel2": 2, "CurrentLevel": 2, "Chapter1": 0})";

  // Device A saves its progress, then shows a link code.
  ASSERT_EQ(game("a", "60 " + cloud + "120 " + panel + "Buttons/SaveButton\n" + "200 " + cloud + "260 " + panel + "Buttons/LinkButton\n", 320,
                 {"--prefs", (dir / "a-prefs.json").string()}),
            0);
  const std::string shown = TextAt(ReadJsonFile(dir / "a.json"), "/Main/Popups/CloudSavingPanel/Card/Description");
  // TextAt gives "" for an object it does not find, so this also catches a panel missing from the
  // dump.
  ASSERT_NE(shown.find("enter\n"), std::string::npos) << shown;
  // "enter\n" is 6 characters long and the code is the 8 after it.
  const std::string code = shown.substr(shown.find("enter\n") + 6, 8);

  // Device B before linking: its own account holds nothing.
  ASSERT_EQ(game("b", "60 " + cloud, 120, {}), 0);
  EXPECT_EQ(TextAt(ReadJsonFile(dir / "b.json"), "/Main/Popups/CloudSavingPanel/Card/Description"), "NO SAVE FOUND");

  // Linked with the code, B sees A's save, restores it, and its chapter and level lists show it.
  ASSERT_EQ(game("b",
                 "60 " + cloud + "120 " + panel + "Buttons/RestoreButton\n" + "170 " + panel + "ConfirmButtons/YesButton\n" +
                     "220 " + panel + "CloseButton\n" + "280 tap Main/Pages/Home/ChapterButton\n" +
                     "340 tap Main/Pages/MenuChapter/ListChapter/Buttons/Chapter1/Card\n",
                 420, {"--link-code", code}),
            0);
  json dump = ReadJsonFile(dir / "b.json");
  EXPECT_EQ(dump["store"]["StarLevel1"], 3);
  EXPECT_EQ(dump["store"]["LevelState2"], 2);
  EXPECT_EQ(dump["store"]["CurrentLevel"], 2);
  // Device A's stars are 3 + 2 = 5, and it has won 2 levels; B had neither before the restore.
  EXPECT_EQ(TextAt(dump, "/Main/Pages/MenuChapter/ListChapter/Buttons/Chapter1/Card/Stars"), "5/36");
  EXPECT_EQ(TextAt(dump, "/Main/Pages/MenuChapter/ListChapter/Buttons/Chapter1/Card/Levels"), "2/12");
  EXPECT_EQ(TextAt(dump, "/Main/Pages/MenuLevel/Buttons/Level1/Face/Result"), "PERFECT!");
  EXPECT_EQ(TextAt(dump, "/Main/Pages/MenuLevel/Buttons/Level3/Face/Result"), "PLAY") << "the next level to play is A's";
  fs::remove_all(dir);
}

// ---------- a restore killed half-way ----------

struct Child {
  // The caller owns both: it must reap the process with waitpid and close the pipe's reading end.
  pid_t pid = -1;
  int out = -1;
};

Child Spawn(std::vector<std::string> argv) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends from leaking into the child. The copy that adddup2 makes on
  // standard output does not carry the flag, so that one stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  // The pointers lead into argv's strings, which must stay unchanged until the spawn returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  Child c;
  if (posix_spawn(&c.pid, args[0], &fa, nullptr, args.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  // Without this the parent would hold a writing end itself, and a read would never see the end of
  // the output after the child exits.
  close(fds[1]);
  c.out = fds[0];
  return c;
}

// Restores the same record twice into one database: first in a child killed after half the writes,
// then in a child left to finish. Comparing snapshots shows that the first run changed nothing and
// the second changed everything it should.
TEST(CloudRestore, AKillHalfWayLeavesTheOldProgressAndAFullRunTheNew) {
  const fs::path dir = sftest::FreshFolder("restore");
  const fs::path db = dir / "prefs.db";
  json oldState, newState;
  {
    // The block closes the store before a child process opens the same file.
    eng::KeyValueStore s = eng::KeyValueStore::Open(db);
    for (int l = 1; l <= 30; ++l) s.SetInt("StarLevel" + std::to_string(l), 1);
    s.SetInt("CurrentLevel", 30);
    s.SetInt("Sound", 0);  // a setting, not progress: a restore leaves it
    oldState = game::ProgressSnapshot(s);
  }
  {
    eng::KeyValueStore s = eng::KeyValueStore::InMemory();
    for (int l = 1; l <= 60; ++l) s.SetInt("StarLevel" + std::to_string(l), 3);
    s.SetInt("CurrentLevel", 60);
    s.SetInt("StarLevel5Challenge", 2);
    // Taken before the bad entries go into the record below, so equality with it at the end proves
    // that they were refused.
    newState = game::ProgressSnapshot(s);
    game::SaveData rec = game::RecordFromProgress(s, "acct", "1/2/27");
    // Entries of the wrong kind or out of range are refused, the rest restored.
    rec.dataArray[game::kEntryProgress]["StarLevel61"] = 9;
    rec.dataArray[game::kEntryProgress]["LevelState1"] = "2";
    // The value 1 is an ordinary star count, so here it is the key that must be refused; likewise
    // Sound, which is a setting.
    rec.dataArray[game::kEntryProgress]["StarLevel403"] = 1;
    rec.dataArray[game::kEntryProgress]["Sound"] = 1;
    std::ofstream(dir / "record.json") << rec.ToJson().dump();
  }
  Child c = Spawn({SF_TEST_HELPER, "cloud-restore", db.string(), (dir / "record.json").string(), "hang"});
  ASSERT_GT(c.pid, 0);
  // Log lines come first on the same output.
  std::string out;
  // Reading byte by byte blocks until the child has printed the marker. If the child exits early,
  // read returns 0, the loop ends and the assertion shows what it said.
  char ch = 0;
  while (out.find("half\n") == std::string::npos && read(c.out, &ch, 1) == 1) out += ch;
  ASSERT_NE(out.find("half\n"), std::string::npos) << out;
  ::kill(c.pid, SIGKILL);
  int status = 0;
  // Waiting makes sure that the child is gone, and its file locks with it, before the database is
  // opened again.
  waitpid(c.pid, &status, 0);
  close(c.out);
  {
    eng::KeyValueStore s = eng::KeyValueStore::Open(db);
    EXPECT_EQ(game::ProgressSnapshot(s), oldState) << "killed before the commit: the old progress, whole";
  }
  ASSERT_EQ(sftest::RunProcess({SF_TEST_HELPER, "cloud-restore", db.string(), (dir / "record.json").string()}), 0);
  {
    eng::KeyValueStore s = eng::KeyValueStore::Open(db);
    EXPECT_EQ(game::ProgressSnapshot(s), newState);
    // The default of 1 differs from the stored 0, so this fails both if the key was lost and if
    // the record's Sound was taken.
    EXPECT_EQ(s.GetInt("Sound", 1), 0);
  }
  std::vector<fs::path> backups;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Skips the -wal and -shm files that SQLite can keep beside a database, so each backup counts
    // once.
    if (name.find("prefs.db.before-restore-") == 0 && name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
      backups.push_back(e.path());
  }
  // One from each run: the killed one had made its backup before it got half-way. Both hold the
  // old state, since the first run never committed.
  EXPECT_EQ(backups.size(), 2u);
  for (auto& b : backups) {
    eng::KeyValueStore s = eng::KeyValueStore::Open(b);
    EXPECT_EQ(game::ProgressSnapshot(s), oldState) << "each backup holds the progress before its restore";
  }
  fs::remove_all(dir);
}

}  // namespace
