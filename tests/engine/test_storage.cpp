/*
 * Exercises the key-value store and its path helpers against real files in throwaway folders,
 * mostly by writing, closing, reopening and comparing. A plain SQLite connection and raw byte
 * edits act as a second view of the file, used both to cause damage and to judge what the store
 * left behind. The kill tests run a writer in a child process, end it with SIGKILL and compare its
 * reported progress with what a fresh open finds. An open store holds its file, so blocks and
 * scopes here decide when a store closes, and that must happen before the same path is opened
 * again.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <variant>

#include "engine/storage/data_dir.hpp"
#include "engine/storage/kv_store.hpp"
#include "../helpers/spawn_child.hpp"

using namespace eng;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// Declare it before the stores that live in it: locals are destroyed in reverse order, so the
// stores close before the folder is removed.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "sf-storage-XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer of tmpl, so path may be copied from it
    // only after this call.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~ScratchDir() {
    // The error_code overload keeps remove_all from throwing out of a destructor; a failed cleanup
    // is ignored.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller's next step. The parent folder must already exist.
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same n and seed give the same bytes again, so a test can rebuild the expected content
// instead of keeping it.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Runs `sql` on the file with a plain connection and returns the first column of the first row.
std::string RawQuery(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // Callers can tell three outcomes apart: "<error>" when opening, preparing or stepping fails, an
  // empty string when the statement ends without a row, as CREATE TABLE does, and otherwise the
  // text of the first column.
  std::string out = "<error>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      else if (rc == SQLITE_DONE)
        out.clear();
    }
    // Finalizing must come before closing, because sqlite3_close refuses a connection that still
    // has a statement. Both calls accept null, so the failure paths need no branch of their own.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

using Expected = std::variant<int32_t, float, std::string>;

// The alternative held by value decides which setter Put calls and which getter ExpectHolds
// expects to succeed.
struct Entry {
  std::string key;
  Expected value;
};

void Put(KeyValueStore& s, const Entry& e) {
  bool ok = std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The branches must be if constexpr: with a plain if, the lambda would have to compile
        // SetInt with a string argument too.
        if constexpr (std::is_same_v<T, int32_t>) return s.SetInt(e.key, v);
        else if constexpr (std::is_same_v<T, float>) return s.SetFloat(e.key, v);
        else return s.SetString(e.key, v);
      },
      e.value);
  // Keys can be kMaxKeyBytes long, so only the first 40 characters go into the message. The
  // failure is not fatal and the test carries on.
  EXPECT_TRUE(ok) << e.key.substr(0, 40);
}

// The value reads back as its own kind, and every other kind yields the default.
void ExpectHolds(const KeyValueStore& s, const Entry& e) {
  SCOPED_TRACE(e.key.substr(0, 40));
  EXPECT_TRUE(s.HasKey(e.key));
  // These defaults are values no test stores, so getting one back proves that the lookup missed.
  // For the text "42", GetInt must give -424242 and GetFloat -0.125 while GetString gives "42".
  const int32_t intDef = -424242;
  const float floatDef = -0.125f;
  const std::string textDef = "<default>";
  if (auto* i = std::get_if<int32_t>(&e.value)) EXPECT_EQ(s.GetInt(e.key, intDef), *i);
  else EXPECT_EQ(s.GetInt(e.key, intDef), intDef);
  // The comparison is exact, without tolerance, so 0.1f has to come back as the very same float.
  if (auto* f = std::get_if<float>(&e.value)) EXPECT_EQ(s.GetFloat(e.key, floatDef), *f);
  else EXPECT_EQ(s.GetFloat(e.key, floatDef), floatDef);
  if (auto* t = std::get_if<std::string>(&e.value)) EXPECT_EQ(s.GetString(e.key, textDef), *t);
  else EXPECT_EQ(s.GetString(e.key, textDef), textDef);
}

// Keys must stay distinct, since the reopen test compares size() with the number of rows here.
// Strings with an embedded NUL pass their length explicitly, or they would end at the NUL. The
// last two rows sit exactly on the key and text limits; the rejection test covers one byte more.
std::vector<Entry> RoundTripTable() {
  return {
      {"zero", 0},
      {"int.min", std::numeric_limits<int32_t>::min()},
      {"int.max", std::numeric_limits<int32_t>::max()},
      {"float.tenth", 0.1f},
      {"float.big", -3.4e38f},
      {"float.tiny", std::numeric_limits<float>::denorm_min()},
      {"float.integral", 2.0f},  // must stay a float, not turn into an integer
      {"text.empty", std::string()},
      {"text.utf8", std::string("h\xc3\xa9llo \xe2\x9c\x93")},
      {"text.nul", std::string("a\0b", 3)},
      {"text.digits", std::string("42")},  // must not turn into an integer
      {"it's \"quoted\"; DROP TABLE kv; --", std::string("x')--")},
      {std::string("key\0nul", 7), 7},
      {std::string(KeyValueStore::kMaxKeyBytes, 'k'), 1},
      {"text.max", std::string(KeyValueStore::kMaxTextBytes, 'z')},
  };
}

TEST(KeyValueStoreTest, TypedValuesRoundTripInMemoryAndAcrossReopen) {
  const auto table = RoundTripTable();
  KeyValueStore mem = KeyValueStore::InMemory();
  EXPECT_FALSE(mem.IsPersistent());
  for (const auto& e : table) Put(mem, e);
  // Checking in a second loop, after the last write, also catches a write that disturbs an earlier
  // entry.
  for (const auto& e : table) ExpectHolds(mem, e);

  ScratchDir dir;
  const fs::path file = dir.path / "a" / "b" / "store.db";  // folders created on demand
  {
    // The block closes this store before the next Open. While it is held, a second Open of the
    // file would run in memory and prove nothing about the disk.
    KeyValueStore s = KeyValueStore::Open(file);
    ASSERT_TRUE(s.IsPersistent());
    EXPECT_TRUE(s.RecoveredFrom().empty());
    for (const auto& e : table) Put(s, e);
    for (const auto& e : table) ExpectHolds(s, e);
    EXPECT_FALSE(s.HasKey("missing"));
    EXPECT_EQ(s.GetInt("missing", 9), 9);
  }
  KeyValueStore s = KeyValueStore::Open(file);
  ASSERT_TRUE(s.IsPersistent());
  EXPECT_TRUE(s.RecoveredFrom().empty());
  // An equal count shows that the failed lookups of "missing" and the writes left no extra rows.
  EXPECT_EQ(s.size(), table.size());
  for (const auto& e : table) ExpectHolds(s, e);
}

TEST(KeyValueStoreTest, OverwritesKindChangesAndDeletesPersist) {
  ScratchDir dir;
  const fs::path file = dir.path / "store.db";
  {
    KeyValueStore s = KeyValueStore::Open(file);
    Put(s, {"a", 1});
    Put(s, {"b", 2});
    Put(s, {"c", 3});
    Put(s, {"c", 4});
    Put(s, {"b", std::string("two")});
    // Of the three keys, a goes away, b changes from the integer 2 to text, and c ends at 4, which
    // leaves the two entries counted after the reopen. Deleting a key that was never set also
    // counts as success.
    EXPECT_TRUE(s.DeleteKey("a"));
    EXPECT_TRUE(s.DeleteKey("never-set"));
  }
  {
    KeyValueStore s = KeyValueStore::Open(file);
    EXPECT_FALSE(s.HasKey("a"));
    ExpectHolds(s, {"b", std::string("two")});
    ExpectHolds(s, {"c", 4});
    EXPECT_EQ(s.size(), 2u);
    EXPECT_TRUE(s.DeleteAll());
    EXPECT_EQ(s.size(), 0u);
    Put(s, {"after", 5.5f});
    EXPECT_TRUE(s.Flush());
    // Measured while the store is still open: SQLite normally deletes the -wal file when the last
    // connection closes, and file_size would then throw.
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);  // everything folded into the main file
  }
  KeyValueStore s = KeyValueStore::Open(file);
  EXPECT_EQ(s.size(), 1u);
  ExpectHolds(s, {"after", 5.5f});
}

TEST(KeyValueStoreTest, RejectsOversizedKeysTextAndNonFiniteFloats) {
  ScratchDir dir;
  const fs::path file = dir.path / "store.db";
  // Both strings are one byte over their limit, the smallest size that must be refused.
  const std::string longKey(KeyValueStore::kMaxKeyBytes + 1, 'k');
  const std::string longText(KeyValueStore::kMaxTextBytes + 1, 't');
  {
    KeyValueStore s = KeyValueStore::Open(file);
    Put(s, {"keep", std::string("old")});
    Put(s, {"f", 1.5f});
    const struct {
      const char* what;
      // std::function gives the lambdas one common type for the table. They capture s by
      // reference, so they may only run inside this block.
      std::function<bool()> set;
    } rejected[] = {
        {"empty key", [&] { return s.SetInt("", 1); }},
        {"long key int", [&] { return s.SetInt(longKey, 1); }},
        {"long key text", [&] { return s.SetString(longKey, "x"); }},
        {"long text", [&] { return s.SetString("keep", longText); }},
        {"nan", [&] { return s.SetFloat("f", std::nanf("")); }},
        {"infinity", [&] { return s.SetFloat("f", std::numeric_limits<float>::infinity()); }},
    };
    for (const auto& r : rejected) EXPECT_FALSE(r.set()) << r.what;
    EXPECT_FALSE(s.HasKey(longKey));
    // A refused write has to leave the previous value alone, not clear or shorten it.
    ExpectHolds(s, {"keep", std::string("old")});
    ExpectHolds(s, {"f", 1.5f});
  }
  KeyValueStore s = KeyValueStore::Open(file);
  EXPECT_EQ(s.size(), 2u);
  ExpectHolds(s, {"keep", std::string("old")});
  ExpectHolds(s, {"f", 1.5f});
}

// A store file written by this code, with a few pages of data.
void MakeStore(const fs::path& file) {
  KeyValueStore s = KeyValueStore::Open(file);
  // 200 values of 100 bytes make 20000 bytes of text, more than the 12288 bytes that the damaged
  // page case needs. The store closes on return, so callers can edit the file directly.
  for (int i = 0; i < 200; ++i) s.SetString("key" + std::to_string(i), std::string(100, 'a' + i % 26));
  s.Flush();
}

TEST(KeyValueStoreTest, DamagedOrForeignFileIsMovedAsideKeptAndReplaced) {
  const struct {
    const char* what;
    // Each maker leaves a file at the given path with nothing holding it open; the loop below then
    // treats the cases alike.
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"garbage with a wal",
       [](const fs::path& f) {
         WriteBytes(f, RandomBytes(8192, 1));
         WriteBytes(fs::path(f.string() + "-wal"), RandomBytes(5000, 2));
       }},
      {"damaged page",
       [](const fs::path& f) {
         MakeStore(f);
         std::string bytes = ReadBytes(f);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Bytes 4096 to 12287 are overwritten while the first 4096, with the SQLite header, stay
         // intact. The file still looks like a database, so the damage shows only when its content
         // is checked.
         for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
         WriteBytes(f, bytes);
       }},
      {"foreign database",
       [](const fs::path& f) { EXPECT_EQ(RawQuery(f, "CREATE TABLE scores(name, points)"), ""); }},
      {"newer schema",
       [](const fs::path& f) {
         MakeStore(f);
         EXPECT_EQ(RawQuery(f, "PRAGMA user_version=2"), "");
       }},
      // SQLite opens it read-only without a word, and every later write would fail.
      {"unknown header write version",
       [](const fs::path& f) {
         MakeStore(f);
         std::string bytes = ReadBytes(f);
         // Offset 18 in the SQLite header holds the write version, where 1 stands for a rollback
         // journal and 2 for WAL; 3 is neither.
         bytes[18] = 3;
         WriteBytes(f, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const fs::path file = dir.path / "save.db";
    c.make(file);
    const std::string before = ReadBytes(file);
    const fs::path wal(file.string() + "-wal");
    // Empty when there is no -wal file, which makes the -wal comparison below skip itself.
    const std::string walBefore = fs::exists(wal) ? ReadBytes(wal) : "";
    {
      KeyValueStore s = KeyValueStore::Open(file);
      ASSERT_TRUE(s.IsPersistent());
      const fs::path moved = s.RecoveredFrom();
      ASSERT_FALSE(moved.empty());
      EXPECT_EQ(moved.parent_path(), dir.path);
      // rfind with start position 0 can match only at the very beginning, so this is a prefix
      // test.
      EXPECT_EQ(moved.filename().string().rfind("save.db.corrupt-", 0), 0u) << moved;
      // EXPECT_TRUE on == keeps a mismatch from printing thousands of binary bytes, which
      // EXPECT_EQ would do.
      EXPECT_TRUE(ReadBytes(moved) == before);
      if (!walBefore.empty()) {
        // The -wal file has to follow under the moved file's new name, because SQLite finds it
        // only by that suffix.
        EXPECT_TRUE(ReadBytes(moved.string() + "-wal") == walBefore);
      }
      EXPECT_EQ(s.size(), 0u);
      Put(s, {"fresh", 1});
    }
    // The second open must find the replacement healthy; otherwise every start would move a file
    // aside again.
    KeyValueStore s = KeyValueStore::Open(file);
    EXPECT_TRUE(s.RecoveredFrom().empty());
    ExpectHolds(s, {"fresh", 1});
  }
}

TEST(KeyValueStoreTest, RepeatedRecoveriesKeepEveryDamagedFile) {
  ScratchDir dir;
  const fs::path file = dir.path / "save.db";
  std::vector<fs::path> moved;
  // Each round first opens a healthy store, then overwrites it with garbage and recovers. If two
  // rounds chose the same name for the moved file, the last loop would find an earlier round's
  // bytes gone.
  for (uint32_t i = 0; i < 3; ++i) {
    { KeyValueStore s = KeyValueStore::Open(file); }
    WriteBytes(file, RandomBytes(4096, i));
    KeyValueStore s = KeyValueStore::Open(file);
    ASSERT_FALSE(s.RecoveredFrom().empty());
    moved.push_back(s.RecoveredFrom());
  }
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(ReadBytes(moved[i]) == RandomBytes(4096, i)) << moved[i];
}

TEST(KeyValueStoreTest, DirectoryInPlaceOfTheFileIsMovedAside) {
  ScratchDir dir;
  const fs::path file = dir.path / "save.db";
  fs::create_directory(file);
  WriteBytes(file / "inside.txt", "keep me");
  KeyValueStore s = KeyValueStore::Open(file);
  ASSERT_TRUE(s.IsPersistent());
  ASSERT_FALSE(s.RecoveredFrom().empty());
  // The directory is moved whole, so its contents must be reachable under the new name.
  EXPECT_EQ(ReadBytes(s.RecoveredFrom() / "inside.txt"), "keep me");
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(s.SetInt("x", 1));
}

TEST(KeyValueStoreTest, UncreatableFolderFallsBackToMemory) {
  ScratchDir dir;
  const fs::path blocker = dir.path / "blocker";
  WriteBytes(blocker, "a file, not a folder");
  // A regular file stands where the folder would have to be, which stops even root; a permission
  // bit would not.
  KeyValueStore s = KeyValueStore::Open(blocker / "save.db");
  EXPECT_FALSE(s.IsPersistent());
  EXPECT_TRUE(s.RecoveredFrom().empty());
  // In the memory fallback, writes still succeed and read back, though nothing reaches the disk.
  EXPECT_TRUE(s.SetInt("x", 3));
  EXPECT_EQ(s.GetInt("x"), 3);
  EXPECT_EQ(ReadBytes(blocker), "a file, not a folder");
}

// A second instance must not mistake a busy, healthy file for a damaged one.
TEST(KeyValueStoreTest, FileInUseIsLeftAloneAndSecondOpenRunsInMemory) {
  ScratchDir dir;
  const fs::path file = dir.path / "save.db";
  KeyValueStore first = KeyValueStore::Open(file);
  ASSERT_TRUE(first.SetInt("x", 1));
  KeyValueStore second = KeyValueStore::Open(file);
  EXPECT_FALSE(second.IsPersistent());
  EXPECT_TRUE(second.RecoveredFrom().empty());
  EXPECT_TRUE(first.SetInt("x", 2));
  // Assigning an empty store releases the file. Without it, the next Open would also fall back to
  // memory and not see the 2. The second store can stay alive, as it runs in memory.
  first = KeyValueStore();  // closes the file
  KeyValueStore again = KeyValueStore::Open(file);
  EXPECT_TRUE(again.RecoveredFrom().empty());
  EXPECT_EQ(again.GetInt("x"), 2);
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
}

// Environment variables belong to the whole process, so changes have to be undone for the tests
// that follow.
struct EnvGuard {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv can invalidate the pointer. nullopt records that the
    // variable was unset, which differs from set but empty.
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    // Undoing newest first means that a name set twice ends at its original value.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
};

TEST(StorageDataDirTest, FollowsXdgRulesAndRefusesUnsafeNames) {
  // For xdg and home, nullptr means unset and "" means set but empty. An empty expected path means
  // the name or environment is refused. A relative XDG_DATA_HOME is ignored in favour of HOME,
  // while a relative HOME leaves nothing to use.
  const struct {
    const char* xdg;
    const char* home;
    const char* app;
    const char* expected;
  } cases[] = {
      {"/data", "/home/u", "slate-fable", "/data/slate-fable"},
      {nullptr, "/home/u", "slate-fable", "/home/u/.local/share/slate-fable"},
      {"", "/home/u", "slate-fable", "/home/u/.local/share/slate-fable"},
      {"relative/dir", "/home/u", "slate-fable", "/home/u/.local/share/slate-fable"},
      {nullptr, nullptr, "slate-fable", ""},
      {nullptr, "relative", "slate-fable", ""},
      {"/data", "/home/u", "../escape", ""},
      {"/data", "/home/u", "a/b", ""},
      {"/data", "/home/u", ".hidden", ""},
      {"/data", "/home/u", "", ""},
      {"/data", "/home/u", "bad name", ""},
  };
  for (const auto& c : cases) {
    EnvGuard env;
    env.Set("XDG_DATA_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(DefaultDataDir(c.app), fs::path(c.expected))
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)") << " " << c.app;
  }
  EXPECT_EQ(ProfileStoreFile("/data/app", "player_1"), fs::path("/data/app/player_1.db"));
  for (const char* bad : {"..", "../x", "x/y", "", "x\\y", "-\n"})
    EXPECT_TRUE(ProfileStoreFile("/data/app", bad).empty()) << bad;
  EXPECT_TRUE(ProfileStoreFile("", "player").empty());
}

// ---- kill -9 durability ----

using test_helpers::Child;
using test_helpers::ReadAll;

// The tests expect the child to count up from first, store 7 * n + 3 under k<n> and n under
// "last", and print n on its own line once that is done. For n = 5, k5 holds 38.
Child SpawnWriter(const fs::path& file, int first, std::string cmd = "kv-writer") {
  return test_helpers::SpawnHelper(file.string(), first, std::move(cmd));
}

// Each round kills a writer at a random moment, then checks that every write it reported as
// done is there. Rounds on one file resume where the last stopped, so kills also land while
// an interrupted file is being reopened and recovered.
TEST(KeyValueStoreTest, KillNineLosesNoCompletedWrite) {
  constexpr int kFiles = 32, kRoundsPerFile = 10;
  // The seed is traced so that a failure message shows which delays were drawn.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  ScratchDir dir;
  int roundsWithWrites = 0, roundsKilledBeforeWriting = 0;
  // At 4 the drawn delay, at most 15 ms, is used as it is. A round without writes moves 4 to 7 and
  // then 11, and one with writes moves 11 back to 8. The cap of 240 limits a wait to 0.9 s.
  int stretch = 4;  // quarters: the delay range is delayUs * stretch / 4
  for (int f = 0; f < kFiles; ++f) {
    const fs::path file = dir.path / ("f" + std::to_string(f)) / "save.db";
    // -1 makes the first writer start at key 0. The value carries over between rounds, so each
    // round also checks the writes of earlier ones.
    int confirmed = -1;  // highest key the writers reported complete
    for (int r = 0; r < kRoundsPerFile; ++r) {
      SCOPED_TRACE("file " + std::to_string(f) + " round " + std::to_string(r));
      Child c = SpawnWriter(file, confirmed + 1);
      ASSERT_GT(c.pid, 0);
      // Slow builds (sanitizers) start the writer later: stretch the window until kills
      // also land among writes.
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng) * stretch / 4));
      kill(c.pid, SIGKILL);
      const std::string out = ReadAll(c.out);
      close(c.out);
      int status = 0;
      // The child must be gone before the store is opened below, or its hold on the file would
      // push that Open into memory.
      waitpid(c.pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer exited by itself: " << status;

      // Only whole lines count; the reported numbers must run on from the last round.
      std::istringstream lines(out.substr(0, out.rfind('\n') + 1));
      // Output cut to "12\n13\n1" gives 12 and 13, and the torn 1 is dropped. With no newline,
      // rfind returns npos, npos + 1 wraps to 0, and the text is empty.
      int n, reported = 0;
      while (lines >> n) {
        ASSERT_EQ(n, confirmed + 1);
        confirmed = n;
        ++reported;
      }
      (reported ? roundsWithWrites : roundsKilledBeforeWriting)++;
      // Follow the writer's start-up time: widen after a kill that came too early, narrow
      // after one that came among writes.
      if (!reported) stretch = std::min(4 * 60, stretch * 3 / 2 + 1);
      else stretch = std::max(4, stretch * 4 / 5);

      {
        KeyValueStore s = KeyValueStore::Open(file);
        ASSERT_TRUE(s.IsPersistent());
        ASSERT_TRUE(s.RecoveredFrom().empty()) << "store was damaged";
        // Counting first gives one failure with a total instead of one per lost key.
        int missing = 0;
        for (int i = 0; i <= confirmed; ++i)
          if (s.GetInt("k" + std::to_string(i), -1) != 7 * i + 3) ++missing;
        EXPECT_EQ(missing, 0) << "of " << confirmed + 1;
        // A write may have finished without being reported, never the other way round.
        if (confirmed >= 0) {
          EXPECT_GE(s.GetInt("last", -1), confirmed);
        }
        // The child can die after storing a number but before printing it, so "last" may be one
        // ahead of confirmed, but not more. The next writer starts at confirmed + 1 and simply
        // stores that number again.
        EXPECT_LE(s.GetInt("last", -1), confirmed + 1);
      }
      if (fs::exists(file)) {
        // The block above has closed the store, which leaves the file free for this connection.
        // The exists check matters because RawQuery would create a missing file.
        ASSERT_EQ(RawQuery(file, "PRAGMA integrity_check"), "ok");
      }
    }
  }
  // Both kinds of round must occur, or the kill timing tests nothing.
  EXPECT_GT(roundsWithWrites, kFiles * kRoundsPerFile / 10);
  EXPECT_GT(roundsKilledBeforeWriting, 0);
}

// The writes of a transaction land together: after a kill, "last" and its k<last> are both
// there or neither is, and nothing of the next transaction is.
TEST(KeyValueStoreTest, KillNineNeverSplitsATransaction) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  ScratchDir dir;
  const fs::path file = dir.path / "save.db";
  int stretch = 4, roundsWithWrites = 0;
  for (int r = 0; r < 40; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    int last = -1;
    {
      KeyValueStore s = KeyValueStore::Open(file);
      // The starting point comes from the store, not from the child's output, since a transaction
      // may have committed without being reported. The block closes the store so that the writer
      // can take the file.
      last = s.GetInt("last", -1);
    }
    Child c = SpawnWriter(file, last + 1, "kv-tx-writer");
    ASSERT_GT(c.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng) * stretch / 4));
    kill(c.pid, SIGKILL);
    const std::string out = ReadAll(c.out);
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    const bool wrote = out.find('\n') != std::string::npos;
    roundsWithWrites += wrote;
    stretch = wrote ? std::max(4, stretch * 4 / 5) : std::min(4 * 60, stretch * 3 / 2 + 1);

    KeyValueStore s = KeyValueStore::Open(file);
    ASSERT_TRUE(s.IsPersistent());
    ASSERT_TRUE(s.RecoveredFrom().empty());
    const int now = s.GetInt("last", -1);
    ASSERT_GE(now, last);
    if (now >= 0) {
      EXPECT_EQ(s.GetInt(std::string("k").append(std::to_string(now)), -1), 7 * now + 3);
    }
    // Writers count upwards, so with "last" at 8, k8 must be 59 and k9 must not exist. A k9 here
    // would mean its transaction was stored without the matching "last".
    EXPECT_FALSE(s.HasKey(std::string("k").append(std::to_string(now + 1)))) << "half a transaction survived";
  }
  EXPECT_GT(roundsWithWrites, 4);
}

TEST(KeyValueStoreTest, TransactionCommitsTogetherAndRollsBackInFileAndReads) {
  ScratchDir dir;
  const fs::path file = dir.path / "save.db";
  {
    KeyValueStore s = KeyValueStore::Open(file);
    Put(s, {"coin", 10});
    Put(s, {"gone", 1});
    {
      KeyValueStore::Transaction tx(s);
      Put(s, {"coin", 15});
      Put(s, {"star", 3});
      EXPECT_TRUE(s.DeleteKey("gone"));
      EXPECT_EQ(s.GetInt("coin"), 15);  // reads inside see the writes so far
      // Dropped without Commit: everything inside is undone.
    }
    // The undo must reach what the open store reads back, not just the file: coin returns from 15
    // to 10, gone reappears and star disappears.
    ExpectHolds(s, {"coin", 10});
    ExpectHolds(s, {"gone", 1});
    EXPECT_FALSE(s.HasKey("star"));
    {
      KeyValueStore::Transaction outer(s);
      Put(s, {"coin", 20});
      {
        KeyValueStore::Transaction inner(s);  // joins the outer one
        Put(s, {"star", 2});
        // The inner commit makes nothing final by itself; the outer one still decides.
        EXPECT_TRUE(inner.Commit());
      }
      EXPECT_TRUE(outer.Commit());
    }
    {
      // A failed write inside makes the whole transaction roll back.
      KeyValueStore::Transaction tx(s);
      Put(s, {"coin", 99});
      // The refused NaN returns false, yet the transaction stays usable and coin ends at 99.
      EXPECT_FALSE(s.SetFloat("f", std::nanf("")));
      EXPECT_TRUE(tx.Commit());  // a refused value is not a failed write
    }
    ExpectHolds(s, {"coin", 99});
    {
      KeyValueStore::Transaction outer(s);
      Put(s, {"coin", 5});
      { KeyValueStore::Transaction inner(s); }  // an inner one given up spoils the outer
      // Commit reports the spoiled transaction by returning false, and coin stays at 99 instead of
      // 5.
      EXPECT_FALSE(outer.Commit());
    }
    ExpectHolds(s, {"coin", 99});
  }
  KeyValueStore s = KeyValueStore::Open(file);
  ExpectHolds(s, {"coin", 99});
  ExpectHolds(s, {"star", 2});
  ExpectHolds(s, {"gone", 1});
  EXPECT_EQ(s.size(), 3u);
}

// Rows out of key order pass quick_check; the upsert then adds a second row for a key and
// the next start reads the stale one. Such a file is damage.
TEST(KeyValueStoreTest, RowsOutOfKeyOrderAreDamageNotLostWrites) {
  ScratchDir dir;
  const fs::path file = dir.path / "save.db";
  {
    KeyValueStore s = KeyValueStore::Open(file);
    Put(s, {"Coin", 45});
    Put(s, {"CurrentLevel", 3});
    Put(s, {"Zeta", 1});
    // Flushing and closing bring the rows into the main file, where the byte search below looks
    // for them.
    s.Flush();
  }
  std::string bytes = ReadBytes(file);
  const size_t at = bytes.find("Zeta");
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same length, so nothing else in the page shifts and only the order of
  // the keys is wrong.
  bytes.replace(at, 4, "Aeta");  // now sorts first but sits last
  WriteBytes(file, bytes);
  // Confirms the premise: if quick_check noticed the change, this test would no longer cover the
  // ordering check.
  ASSERT_EQ(RawQuery(file, "PRAGMA quick_check"), "ok");
  {
    KeyValueStore s = KeyValueStore::Open(file);
    ASSERT_TRUE(s.IsPersistent());
    ASSERT_FALSE(s.RecoveredFrom().empty());
    EXPECT_TRUE(ReadBytes(s.RecoveredFrom()) == bytes);
    Put(s, {"CurrentLevel", 4});
  }
  KeyValueStore s = KeyValueStore::Open(file);
  EXPECT_TRUE(s.RecoveredFrom().empty());
  ExpectHolds(s, {"CurrentLevel", 4});
}

// Runs `body` in a child process as an unprivileged user (root writes read-only files
// anyway), and returns its exit status: 0 when every check in it held.
int AsNobody(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The group has to be dropped first, because after setuid the process may no longer change it.
    // Without root, the body runs as the current user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    // The child must not return from here: unwinding into the test would run its copy of the
    // ScratchDir destructor and delete the parent's folder. _exit also skips exit handlers and
    // copied stdio buffers.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 100 stands for a child ended by a signal and 90 for a failed user change, both apart from the
  // small codes that the body returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Read-only, unreadable and busy are not damage: nothing is moved, and a readable file
// still shows its values.
TEST(KeyValueStoreTest, ReadOnlyOrBlockedStoreIsKeptAndReadOnlyOneStillReads) {
  ScratchDir dir;
  // mkdtemp creates the folder for its owner alone, so the unprivileged child could not reach the
  // store without these bits.
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path ro = dir.path / "ro" / "save.db";
  const fs::path walDir = dir.path / "wal" / "save.db";
  for (const fs::path& f : {ro, walDir}) {
    KeyValueStore s = KeyValueStore::Open(f);
    Put(s, {"CurrentLevel", 12});
    s.Flush();
  }
  // A directory under the -wal name keeps SQLite from opening its log although the main file is
  // healthy.
  fs::create_directory(walDir.string() + "-wal");
  fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder is made read-only as well, so that no -wal or replacement file can be created
  // beside the store.
  fs::permissions(ro.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string roBefore = ReadBytes(ro), walBefore = ReadBytes(walDir);

  // Checks in the child come back as exit codes, since a gtest failure recorded there would be
  // lost with the process. The code tells which step failed: 1 for the open state, 2 for the
  // stored value, 3 for a session write.
  EXPECT_EQ(AsNobody([&] {
              KeyValueStore s = KeyValueStore::Open(ro);
              if (s.IsPersistent() || !s.IsReadOnly() || s.OpenProblem().empty()) return 1;
              if (s.GetInt("CurrentLevel") != 12) return 2;
              if (!s.SetInt("CurrentLevel", 13) || s.GetInt("CurrentLevel") != 13) return 3;  // this session only
              return 0;
            }),
            0);
  EXPECT_TRUE(ReadBytes(ro) == roBefore);

  {
    KeyValueStore s = KeyValueStore::Open(walDir);
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_TRUE(s.RecoveredFrom().empty());
    EXPECT_NE(s.OpenProblem(), "");
  }
  EXPECT_TRUE(fs::is_directory(walDir.string() + "-wal"));
  EXPECT_TRUE(ReadBytes(walDir) == walBefore);
  for (const fs::path& d : {ro.parent_path(), walDir.parent_path()})
    for (const auto& e : fs::directory_iterator(d))
      EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
  // Without write permission on this folder, a test run by an ordinary user could not delete its
  // contents when dir is destroyed.
  fs::permissions(ro.parent_path(), fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
