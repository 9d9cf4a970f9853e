// The real binary against bad command lines and bad files: each gets a clear message and a
// non-zero exit, and the player's store stays as it was, byte for byte.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// exit holds the program's own code, or 128 plus the signal number if a signal ended it, so signal
// 11 gives 139. It also stays -1 when the pipe or the spawn fails.
struct GameRun {
  int exit = -1;  // -1: killed after the time-out
  std::string out;
};

// Runs the game with `args`, stdout and stderr together; killed after `seconds`.
GameRun RunGame(std::vector<std::string> args, int seconds = 120, bool asNobody = false) {
  std::vector<std::string> full;
  // setpriv drops to user and group 65534 before starting the game, which only works when the
  // tests run as root. The path is absolute because posix_spawn does not search PATH.
  if (asNobody) full = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  full.push_back(SF_GAME_BINARY);
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers reach into the strings of full, so full must be complete before this loop and
  // stay unchanged until the spawn.
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  // O_CLOEXEC closes both pipe ends in the child when it starts the program. The copies that dup2
  // makes for stdout and stderr do not inherit the flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  GameRun r;
  if (rc != 0) {
    close(fds[0]);
    r.out = "spawn failed";
    return r;
  }
  // Without blocking, read returns -1 on an empty pipe, and the loop can go on to check for the
  // child's exit and the deadline. Reading on every pass also keeps a talkative child from
  // stalling on a full pipe.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(fds[0]);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Picks up what the child wrote between the last read and its exit.
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Maps each file name to its bytes, so comparing two snapshots shows added, removed and altered
// files alike. Subfolders are not entered.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadBytes(e.path());
  return files;
}

struct CommandLineTest : ::testing::Test {
  fs::path dir, data, files;
  void SetUp() override {
    // mkdtemp replaces the X characters inside this buffer, so dir can only be set after the call.
    std::string tmpl = (fs::temp_directory_path() / "sf-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    data = dir / "data";
    files = dir / "files";
    fs::create_directories(files);
  }
  void TearDown() override {
    std::error_code ec;
    // One test takes write permission off data, and without it remove_all could not delete the
    // entries inside. The error code keeps a missing folder from throwing.
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // A store with some progress, closed cleanly.
  void Seed(const std::function<void(eng::KeyValueStore&)>& fill) {
    eng::KeyValueStore s = eng::KeyValueStore::Open(data / "profile.db");
    // A failed assertion here leaves Seed only; the calling test carries on.
    ASSERT_TRUE(s.IsPersistent());
    fill(s);
    s.Flush();
  }
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(files / name, std::ios::binary) << text;
    return files / name;
  }
  // The order matters to callers: they overwrite the last entry to change the frame count and
  // erase the second to drop --quiet.
  std::vector<std::string> Base() { return {"--headless", "--quiet", "--data-dir", data.string(), "--frames", "5"}; }
  // Exceptions are off, so bad text or an empty or missing file gives a discarded value, which
  // callers must check before indexing.
  nlohmann::json Dump(const fs::path& p) { return nlohmann::json::parse(ReadBytes(p), nullptr, false); }
};

TEST_F(CommandLineTest, BadFlagsAndFilesAreRefusedAndLeaveTheStoreAsItWas) {
  Seed([](eng::KeyValueStore& s) {
    s.SetInt("Coin", 7);
    s.SetInt("CurrentLevel", 3);
  });
  const auto before = Snapshot(data);
  const fs::path fifo = files / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Each line is 20 bytes and the loop stops 32 short of kMaxBytes, so the script ends at least 12
  // bytes under the size limit and has to be refused for its number of events instead.
  std::string swipes;
  while (swipes.size() < eng::InputScript::kMaxBytes - 32) swipes += "1 swipe 0 0 1 1 600\n";
  const std::string good = Write("good.json", R"({"Coin": 99})").string();
  // Several cases pair something valid with something bad, so a Coin of 99 written before the
  // whole command line is checked would show up in the store. The wrap case is 2^64 - 1, which
  // would turn into -1 as a signed 64-bit number. Opening the FIFO for plain reading would block,
  // as nothing writes to it.
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"negative frame count", {"--frames", "-1"}, "--frames"},
      {"size with trailing text", {"--size", "540x960junk"}, "--size must be WxH"},
      {"size with a sign", {"--size", "-540x960"}, "--size must be WxH"},
      {"negative screenshot frame", {"--screenshot-frame", "-3"}, "--screenshot-frame"},
      {"level zero", {"--level", "normal:0"}, "--level must be mode:number"},
      {"prefs: a bad value after good ones", {"--prefs", Write("half.json", R"({"Coin": 99, "Zed": [1]})").string()},
       "must be an integer, a number or a text"},
      {"prefs: unsigned value that would wrap", {"--prefs", Write("wrap.json", R"({"Coin": 18446744073709551615})").string()},
       "out of range"},
      {"prefs: float out of range", {"--prefs", Write("huge.json", R"({"Speed": 1e300})").string()}, "out of range"},
      {"prefs: not an object", {"--prefs", Write("list.json", "[1, 2]").string()}, "expected a JSON object"},
      {"prefs: a device", {"--prefs", "/dev/zero"}, "not a regular file"},
      {"prefs: a FIFO", {"--prefs", fifo.string()}, "not a regular file"},
      {"prefs: a folder", {"--prefs", files.string()}, "not a regular file"},
      {"good prefs, bad script", {"--prefs", good, "--input-script", Write("bad.txt", "1 fly 2 3\n").string()},
       "unknown event"},
      {"script: a folder", {"--input-script", files.string()}, "not a regular file"},
      {"script: a FIFO", {"--input-script", fifo.string()}, "not a regular file"},
      {"a server that is not http", {"--server", "ftp://127.0.0.1:1"}, "--server must be"},
      {"a server with a path", {"--server", "http://127.0.0.1:1/x?y"}, "--server must be"},
      {"a clock that is not a date", {"--now", "yesterday"}, "--now must be"},
      {"script: 8 MB of long swipes", {"--prefs", good, "--input-script", Write("swipes.txt", swipes).string()},
       "more than 1000000 input events"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = Base();
    args.insert(args.end(), c.args.begin(), c.args.end());
    const GameRun r = RunGame(args, 60);
    // Above zero rules out both success and the -1 of a time-out.
    EXPECT_GT(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_TRUE(Snapshot(data) == before) << "the store changed";
  }
}

TEST_F(CommandLineTest, OddStoredValuesDumpAndPlayWithoutACrash) {
  Seed([](eng::KeyValueStore& s) {
    // The bytes FF and FE cannot occur in valid UTF-8. The dump has to replace each with U+FFFD,
    // which is EF BF BD in UTF-8.
    s.SetString("Name", std::string("bad \xff\xfe utf-8"));
    // At the largest 32-bit value, adding even one to such a counter in 32-bit arithmetic would
    // overflow.
    for (const char* k : {"CurrentLevel", "Coin", "LevelFinished", "TotalSkip", "Total_PlayTime", "KnockedPin",
                          "KnockedStar", "SkipTime", "MultiplyTier", "chapter_premium_start2", "HardestLevelUnlock"})
      s.SetInt(k, INT32_MAX);
  });
  const fs::path dump = files / "state.json";
  std::vector<std::string> args = Base();
  args.back() = "150";  // past the home screen
  args.insert(args.end(), {"--dump-state", dump.string()});
  const GameRun r = RunGame(args);
  ASSERT_EQ(r.exit, 0) << r.out;
  const nlohmann::json j = Dump(dump);
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["store"]["Name"], "bad \xEF\xBF\xBD\xEF\xBF\xBD utf-8");
}

TEST_F(CommandLineTest, ReadOnlyStoreKeepsItsProgressVisibleAndUnchanged) {
  Seed([](eng::KeyValueStore& s) { s.SetInt("CurrentLevel", 9); });
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(data / "profile.db", fs::perms::owner_read | fs::perms::others_read);
  // With no write bit on the folder, no file can be created beside the database either. The bits
  // for others let user 65534 read the store, and files is opened to all so that the game can
  // still write its dump.
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(files, fs::perms::all);
  const auto before = Snapshot(data);
  const fs::path dump = files / "state.json";
  std::vector<std::string> args = Base();
  args.erase(args.begin() + 1);  // not quiet: the warning is part of the check
  args.insert(args.end(), {"--dump-state", dump.string()});
  // Root passes over permission bits, so under root the game runs as user 65534; otherwise it runs
  // as the current user.
  const GameRun r = RunGame(args, 120, geteuid() == 0);
  ASSERT_EQ(r.exit, 0) << r.out;
  EXPECT_NE(r.out.find("progress will not be saved"), std::string::npos) << r.out;
  const nlohmann::json j = Dump(dump);
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["store"]["CurrentLevel"], 9);
  EXPECT_TRUE(Snapshot(data) == before);
}

// A store that cannot be read at all is not damage: the game stops with a message and moves
// nothing aside, where it once started over with empty progress.
TEST_F(CommandLineTest, AnUnreadableStoreStopsTheGameAndIsLeftAlone) {
  Seed([](eng::KeyValueStore& s) { s.SetInt("CurrentLevel", 9); });
  fs::create_directory(data / "profile.db-wal");
  const auto before = Snapshot(data);
  const GameRun r = RunGame(Base());
  EXPECT_EQ(r.exit, 1) << r.out;
  EXPECT_NE(r.out.find("profile.db-wal is not a regular file"), std::string::npos) << r.out;
  EXPECT_TRUE(Snapshot(data) == before);
  // Checked separately because a snapshot holds only names and bytes, not whether an entry is a
  // folder.
  EXPECT_TRUE(fs::is_directory(data / "profile.db-wal"));
}

TEST_F(CommandLineTest, APinlessOrBrokenLevelIsRefusedAndNotCountedAsAStart) {
  const fs::path assets = dir / "assets";
  fs::create_directories(assets / "levels" / "normal");
  // Links every asset except levels, so the two level files written below are the only ones the
  // game can find there.
  for (const auto& e : fs::directory_iterator(SF_ASSET_DIR))
    if (e.path().filename() != "levels") fs::create_symlink(e.path(), assets / e.path().filename());
  std::ofstream(assets / "levels" / "normal" / "001.json")
      << R"({"format": 1, "root": {"name": "Level001", "components": [{"type": "LevelMap"}], "children": [)"
      << R"({"name": "Template", "children": [{"name": "Dynamic", "children": [)"
      << R"({"name": "Ball", "position": [0, 0], "builder": {"type": "Ball"}}]}, {"name": "Static"}]}]}})";
  std::ofstream(assets / "levels" / "normal" / "002.json") << "{ not json";
  for (const char* level : {"normal:1", "normal:2"}) {
    SCOPED_TRACE(level);
    const fs::path dump = files / "state.json";
    std::vector<std::string> args = Base();
    args.back() = "30";
    args.insert(args.end(), {"--assets", assets.string(), "--level", level, "--dump-state", dump.string()});
    const GameRun r = RunGame(args);
    // A refused level does not end the program with an error; the refusal shows in the dumped
    // outcome, and the two missing keys show that no start was recorded.
    ASSERT_EQ(r.exit, 0) << r.out;
    const nlohmann::json j = Dump(dump);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["level"]["outcome"], "failed");
    EXPECT_FALSE(j["store"].contains("Total_PlayTime")) << j["store"].dump();
    EXPECT_FALSE(j["store"].contains("Last_Time")) << j["store"].dump();
  }
}

}  // namespace
