/*
 * Keeps the server's devices, tokens, link codes, saves, settings and events in SQLite, and picks
 * a back end from an address string. A call takes a connection from the pool, runs prepared
 * statements on it through Use, and hands it back with Give, which passes the result through.
 * Methods that write lock write_ first; those whose reads decide their writes run inside
 * InTransaction. A new store must connect, migrate and then prepare, since statements are compiled
 * against the migrated tables. SQLite errors are thrown as std::runtime_error.
 */
#include "store.hpp"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace sfs {

namespace {

// Forward-only: each step runs once, in its own transaction, and raises the version.
const char* const kMigrations[] = {
    R"(CREATE TABLE devices(id TEXT PRIMARY KEY, salt TEXT NOT NULL, secret_hash TEXT NOT NULL, created_at INTEGER NOT NULL);
       CREATE TABLE tokens(hash TEXT PRIMARY KEY, device_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
       CREATE TABLE tracking(game_id TEXT NOT NULL, level INTEGER NOT NULL, type TEXT NOT NULL, device_id TEXT NOT NULL,
                             at INTEGER NOT NULL, PRIMARY KEY(game_id, level, type, device_id)) WITHOUT ROWID;
       CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);)",
    R"(CREATE TABLE events(device_id TEXT NOT NULL, at INTEGER NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL);
       CREATE INDEX tokens_expiry ON tokens(expires_at);)",
    R"(ALTER TABLE devices ADD COLUMN account_id TEXT;
       CREATE TABLE link_codes(hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, expires_at INTEGER NOT NULL, used_by TEXT);
       CREATE TABLE link_tries(device_id TEXT NOT NULL, at INTEGER NOT NULL);
       CREATE INDEX link_tries_device ON link_tries(device_id, at);
       CREATE TABLE saves(account_id TEXT NOT NULL, game_id TEXT NOT NULL, revision INTEGER NOT NULL, data TEXT NOT NULL,
                          at INTEGER NOT NULL, PRIMARY KEY(account_id, game_id, revision)) WITHOUT ROWID;)",
};

// Each value indexes both the SQL text in kSql and the compiled statement in Conn::stmts, so a new
// entry needs its SQL at the same position in kSql and must come before kStmtCount.
enum Stmt {
  kAddDevice,
  kDeviceSecret,
  kAddToken,
  kTokenDevice,
  kDropExpired,
  kTrack,
  kCounts,
  kSetSetting,
  kSettings,
  kAddEvent,
  kEventCount,
  kSchema,
  kAccountOf,
  kAddLinkCode,
  kDropOldTries,
  kCountTries,
  kAddTry,
  kFindLinkCode,
  kUseLinkCode,
  kJoinAccount,
  kLatestSave,
  kOldestSave,
  kAddSave,
  kPruneSaves,
  kSaveRevisions,
  kStmtCount
};
const char* const kSql[kStmtCount] = {
    "INSERT OR IGNORE INTO devices(id, salt, secret_hash, created_at) VALUES(?, ?, ?, ?)",
    "SELECT salt, secret_hash FROM devices WHERE id = ?",
    "INSERT OR REPLACE INTO tokens(hash, device_id, expires_at) VALUES(?, ?, ?)",
    "SELECT device_id FROM tokens WHERE hash = ? AND expires_at > ?",
    "DELETE FROM tokens WHERE expires_at <= ?",
    "INSERT OR IGNORE INTO tracking(game_id, level, type, device_id, at) VALUES(?, ?, ?, ?, ?)",
    "SELECT type, COUNT(*) FROM tracking WHERE game_id = ? AND level = ? GROUP BY type",
    "INSERT INTO settings(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    "SELECT key, value FROM settings ORDER BY key",
    "INSERT INTO events(device_id, at, name, params) VALUES(?, ?, ?, ?)",
    "SELECT COUNT(*) FROM events",
    "SELECT MAX(version) FROM schema_version",
    "SELECT COALESCE(account_id, id) FROM devices WHERE id = ?",
    "INSERT INTO link_codes(hash, account_id, expires_at) VALUES(?, ?, ?)",
    "DELETE FROM link_tries WHERE at <= ?",
    "SELECT COUNT(*) FROM link_tries WHERE device_id = ? AND at > ?",
    "INSERT INTO link_tries(device_id, at) VALUES(?, ?)",
    "SELECT account_id, expires_at, used_by FROM link_codes WHERE hash = ?",
    "UPDATE link_codes SET used_by = ? WHERE hash = ? AND used_by IS NULL",
    "UPDATE devices SET account_id = ? WHERE id = ?",
    "SELECT revision, data, at FROM saves WHERE account_id = ? AND game_id = ? ORDER BY revision DESC LIMIT 1",
    "SELECT at FROM saves WHERE account_id = ? AND game_id = ? ORDER BY revision ASC LIMIT 1",
    "INSERT INTO saves(account_id, game_id, revision, data, at) VALUES(?, ?, ?, ?, ?)",
    "DELETE FROM saves WHERE account_id = ? AND game_id = ? AND revision <= ?",
    "SELECT revision FROM saves WHERE account_id = ? AND game_id = ? ORDER BY revision",
};

// Owns one connection and its statements. Statements are finalized first because sqlite3_close
// refuses a connection that still has some. Both calls accept null, so a Conn that was only partly
// set up can be destroyed too.
struct Conn {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmts[kStmtCount] = {};
  ~Conn() {
    for (auto* s : stmts) sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "unknown";
    sqlite3_free(err);
    throw std::runtime_error(e);
  }
}

// A statement reset and bound for one use; resets again when done.
class Use {
 public:
  // Does not reset the statement itself but relies on the previous Use having done so; two Use
  // objects for the same Stmt must not overlap on one connection.
  Use(Conn& c, Stmt s) : db_(c.db), st_(c.stmts[s]) {}
  ~Use() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  // Bind positions count from 1, column positions from 0. SQLITE_TRANSIENT makes SQLite copy the
  // bytes, so `v` need not outlive this call.
  Use& Text(int i, const std::string& v) {
    Check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), db_, "bind");
    return *this;
  }
  Use& Int(int i, int64_t v) {
    Check(sqlite3_bind_int64(st_, i, v), db_, "bind");
    return *this;
  }
  bool Step() {
    int rc = sqlite3_step(st_);
    Check(rc, db_, "step");
    return rc == SQLITE_ROW;
  }
  // SQL NULL comes back as an empty string. The text is copied because SQLite's pointer dies with
  // the next step or reset.
  std::string ColText(int i) {
    auto* p = sqlite3_column_text(st_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_, i))) : std::string();
  }
  int64_t ColInt(int i) { return sqlite3_column_int64(st_, i); }
  // Counts the rows of the connection's last completed INSERT, UPDATE or DELETE, so read it right
  // after Step. An INSERT OR IGNORE that met an existing key gives 0.
  int Changes() { return sqlite3_changes(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_;
};

class SqliteStore : public SaveStore {
 public:
  explicit SqliteStore(std::string path) : path_(std::move(path)) {
    auto c = Connect();
    Migrate(*c);
    Prepare(*c);
    free_.push_back(std::move(c));
  }

  bool AddDevice(const std::string& id, const std::string& salt, const std::string& hash, int64_t now) override {
    std::lock_guard w(write_);
    auto c = Take();
    Use u(*c, kAddDevice);
    u.Text(1, id).Text(2, salt).Text(3, hash).Int(4, now).Step();
    bool added = u.Changes() == 1;
    return Give(std::move(c), added);
  }
  std::optional<std::pair<std::string, std::string>> DeviceSecret(const std::string& id) override {
    auto c = Take();
    std::optional<std::pair<std::string, std::string>> out;
    {
      Use u(*c, kDeviceSecret);
      if (u.Text(1, id).Step()) out = std::pair{u.ColText(0), u.ColText(1)};
    }
    return Give(std::move(c), out);
  }
  void AddToken(const std::string& hash, const std::string& device, int64_t expiresAt) override {
    std::lock_guard w(write_);
    auto c = Take();
    {
      Use d(*c, kDropExpired);
      // Each new token also clears out old ones: with expiresAt 10000, rows expiring at 6400 or
      // earlier are deleted.
      d.Int(1, expiresAt - 3600).Step();
    }
    {
      Use u(*c, kAddToken);
      u.Text(1, hash).Text(2, device).Int(3, expiresAt).Step();
    }
    Give(std::move(c), 0);
  }
  std::optional<std::string> TokenDevice(const std::string& hash, int64_t now) override {
    auto c = Take();
    std::optional<std::string> out;
    {
      Use u(*c, kTokenDevice);
      // The query compares the expiry because expired rows can linger until an AddToken removes
      // them. A token expiring at 1000 is found at 999 but not at 1000.
      if (u.Text(1, hash).Int(2, now).Step()) out = u.ColText(0);
    }
    return Give(std::move(c), out);
  }
  bool Track(const std::string& game, int level, const std::string& device, const std::string& type, int64_t now) override {
    std::lock_guard w(write_);
    auto c = Take();
    bool added;
    {
      Use u(*c, kTrack);
      u.Text(1, game).Int(2, level).Text(3, type).Text(4, device).Int(5, now).Step();
      added = u.Changes() == 1;
    }
    return Give(std::move(c), added);
  }
  Counts LevelCounts(const std::string& game, int level) override {
    auto c = Take();
    Counts out;
    {
      // Grouping yields no row for a type without reports, so its count stays 0.
      Use u(*c, kCounts);
      u.Text(1, game).Int(2, level);
      while (u.Step()) {
        const std::string type = u.ColText(0);
        if (type == "pass") out.pass = u.ColInt(1);
        else if (type == "open") out.open = u.ColInt(1);
      }
    }
    return Give(std::move(c), out);
  }
  void SetSetting(const std::string& key, const std::string& value) override {
    std::lock_guard w(write_);
    auto c = Take();
    {
      Use u(*c, kSetSetting);
      u.Text(1, key).Text(2, value).Step();
    }
    Give(std::move(c), 0);
  }
  std::vector<std::pair<std::string, std::string>> Settings() override {
    auto c = Take();
    std::vector<std::pair<std::string, std::string>> out;
    {
      Use u(*c, kSettings);
      while (u.Step()) out.emplace_back(u.ColText(0), u.ColText(1));
    }
    return Give(std::move(c), out);
  }
  void AddEvents(const std::string& device, int64_t now, const std::vector<std::pair<std::string, std::string>>& events) override {
    std::lock_guard w(write_);
    auto c = Take();
    // One transaction makes the batch all or nothing, and costs one synced commit instead of one
    // per event.
    Exec(c->db, "BEGIN IMMEDIATE");
    try {
      for (auto& [name, params] : events) {
        Use u(*c, kAddEvent);
        u.Text(1, device).Int(2, now).Text(3, name).Text(4, params).Step();
      }
      Exec(c->db, "COMMIT");
    } catch (...) {
      // Called directly rather than through Exec, so that a failing rollback cannot replace the
      // exception being rethrown.
      sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
      Give(std::move(c), 0);
      throw;
    }
    Give(std::move(c), 0);
  }
  int64_t EventCount() override {
    auto c = Take();
    int64_t n = 0;
    {
      Use u(*c, kEventCount);
      if (u.Step()) n = u.ColInt(0);
    }
    return Give(std::move(c), n);
  }
  int SchemaVersion() override {
    auto c = Take();
    int v = 0;
    {
      Use u(*c, kSchema);
      if (u.Step()) v = static_cast<int>(u.ColInt(0));
    }
    return Give(std::move(c), v);
  }

  std::string AccountOf(const std::string& device) override {
    auto c = Take();
    // The fallback for a device without a row; COALESCE in the query gives the same answer when
    // account_id is NULL.
    std::string out = device;
    {
      Use u(*c, kAccountOf);
      if (u.Text(1, device).Step()) out = u.ColText(0);
    }
    return Give(std::move(c), out);
  }
  void AddLinkCode(const std::string& hash, const std::string& account, int64_t expiresAt) override {
    std::lock_guard w(write_);
    auto c = Take();
    {
      Use u(*c, kAddLinkCode);
      u.Text(1, hash).Text(2, account).Int(3, expiresAt).Step();
    }
    Give(std::move(c), 0);
  }
  bool NoteLinkTry(const std::string& device, int64_t now, int limit) override {
    std::lock_guard w(write_);
    auto c = Take();
    bool allowed = false;
    // Counting and adding share one transaction, so two processes cannot both take the last try.
    // At now 1000, tries at 940 or earlier are dropped for all devices and later ones count. With
    // limit 5, a sixth try is refused and not recorded, so it does not prolong the wait.
    InTransaction(*c, [&] {
      Use(*c, kDropOldTries).Int(1, now - 60).Step();
      int64_t tries = 0;
      {
        Use u(*c, kCountTries);
        if (u.Text(1, device).Int(2, now - 60).Step()) tries = u.ColInt(0);
      }
      allowed = tries < limit;
      if (allowed) Use(*c, kAddTry).Text(1, device).Int(2, now).Step();
    });
    return Give(std::move(c), allowed);
  }
  LinkClaim ClaimLinkCode(const std::string& hash, const std::string& device, int64_t now) override {
    std::lock_guard w(write_);
    auto c = Take();
    LinkClaim out = LinkClaim::Unknown;
    InTransaction(*c, [&] {
      std::string account;
      {
        Use u(*c, kFindLinkCode);
        if (!u.Text(1, hash).Step()) return;
        // Returning from the lambda still commits, here with nothing changed. Expiry is tested
        // before use, so a used code past its time reports Expired.
        if (u.ColInt(1) <= now) {
          out = LinkClaim::Expired;
          return;
        }
        if (!u.ColText(2).empty()) {
          out = LinkClaim::Used;
          return;
        }
        account = u.ColText(0);
      }
      {
        // The UPDATE matches only while used_by is NULL, so a code can be marked by one device; no
        // changed row means it was already taken.
        Use u(*c, kUseLinkCode);
        u.Text(1, device).Text(2, hash).Step();
        if (u.Changes() != 1) {
          out = LinkClaim::Used;
          return;
        }
      }
      // Commits together with the mark on the code, so neither happens alone. Saves under the
      // device's former account are not moved.
      Use(*c, kJoinAccount).Text(1, account).Text(2, device).Step();
      out = LinkClaim::Joined;
    });
    return Give(std::move(c), out);
  }
  std::optional<SaveRecord> LatestSave(const std::string& account, const std::string& game) override {
    auto c = Take();
    std::optional<SaveRecord> out;
    // Both reads need the same snapshot, or a write between them could mix two states of the
    // history. Plain BEGIN takes no write lock, so readers do not queue behind writers.
    InTransaction(*c, [&] {
      {
        Use u(*c, kLatestSave);
        if (!u.Text(1, account).Text(2, game).Step()) return;
        out = SaveRecord{u.ColInt(0), u.ColText(1), 0, u.ColInt(2)};
      }
      Use u(*c, kOldestSave);
      out->createdAt = u.Text(1, account).Text(2, game).Step() ? u.ColInt(0) : out->updatedAt;
    }, "BEGIN");
    return Give(std::move(c), out);
  }
  SaveWrite PutSave(const std::string& account, const std::string& game, int64_t seen, const std::string& data, int64_t now,
                    int keep) override {
    std::lock_guard w(write_);
    auto c = Take();
    SaveWrite out;
    // The latest revision is read and its successor written under one write lock. Of two writers
    // that saw the same revision, the second is refused and gets the current number back.
    InTransaction(*c, [&] {
      int64_t latest = 0;
      {
        Use u(*c, kLatestSave);
        if (u.Text(1, account).Text(2, game).Step()) latest = u.ColInt(0);
      }
      out.revision = latest;
      if (latest != seen) return;
      Use(*c, kAddSave).Text(1, account).Text(2, game).Int(3, latest + 1).Text(4, data).Int(5, now).Step();
      // With latest 7 and keep 5, revision 8 is added and 3 and below are deleted, leaving 4 to 8.
      // `keep` must be at least 1: 0 would delete the new row too, and numbering would restart.
      Use(*c, kPruneSaves).Text(1, account).Text(2, game).Int(3, latest + 1 - keep).Step();
      out = SaveWrite{true, latest + 1};
    });
    return Give(std::move(c), out);
  }
  std::vector<int64_t> SaveRevisions(const std::string& account, const std::string& game) override {
    auto c = Take();
    std::vector<int64_t> out;
    {
      Use u(*c, kSaveRevisions);
      u.Text(1, account).Text(2, game);
      while (u.Step()) out.push_back(u.ColInt(0));
    }
    return Give(std::move(c), out);
  }

 private:
  // Runs `body` in one transaction on `c`: committed when it returns, rolled back when it
  // throws. The connection goes back to the pool either way.
  template <typename Fn>
  void InTransaction(Conn& c, Fn body, const char* begin = "BEGIN IMMEDIATE") {
    // IMMEDIATE takes the write lock up front, where the busy timeout can wait for it; a
    // transaction that starts by reading may be refused at once when it turns to writing. A failed
    // begin leaves nothing to roll back, hence its place outside the try.
    Exec(c.db, begin);
    try {
      body();
      Exec(c.db, "COMMIT");
    } catch (...) {
      sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::unique_ptr<Conn> Connect() {
    auto c = std::make_unique<Conn>();
    // NOMUTEX turns off SQLite's own locking of the connection, so one thread at a time may use
    // it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    Check(sqlite3_open_v2(path_.c_str(), &c->db, flags, nullptr), c->db, "open");
    sqlite3_busy_timeout(c->db, 5000);
    Exec(c->db, "PRAGMA journal_mode=WAL");
    // In WAL mode this syncs the log at each commit, so committed data survives a power loss. Like
    // the timeout, it belongs to the connection and must be set on each new one.
    Exec(c->db, "PRAGMA synchronous=FULL");
    Exec(c->db, "PRAGMA foreign_keys=ON");
    return c;
  }
  // schema_version gets one row per finished step, and the highest is the current version. A file
  // at version 1 runs kMigrations[1] and [2], ending at 3. Add steps at the end: an edited old
  // step never reaches databases already past it.
  static void Migrate(Conn& c) {
    Exec(c.db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    int have = 0;
    {
      sqlite3_stmt* st = nullptr;
      Check(sqlite3_prepare_v2(c.db, "SELECT COALESCE(MAX(version), 0) FROM schema_version", -1, &st, nullptr), c.db, "prepare");
      if (sqlite3_step(st) == SQLITE_ROW) have = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    const int latest = LatestSchemaVersion();
    if (have > latest) throw std::runtime_error("database schema " + std::to_string(have) + " is newer than this server (" + std::to_string(latest) + ")");
    for (int v = have; v < latest; ++v) {
      Exec(c.db, "BEGIN IMMEDIATE");
      try {
        // SQLite rolls back table changes too, so a failing step leaves neither its tables nor its
        // version row, and the next start tries it again.
        Exec(c.db, kMigrations[v]);
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(c.db, "INSERT INTO schema_version(version) VALUES(?)", -1, &st, nullptr), c.db, "prepare");
        sqlite3_bind_int(st, 1, v + 1);
        const int rc = sqlite3_step(st);
        // Finalized before the check so that a throw does not leak the statement.
        sqlite3_finalize(st);
        Check(rc, c.db, "schema version");
        Exec(c.db, "COMMIT");
      } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  }
  static void Prepare(Conn& c) {
    for (int i = 0; i < kStmtCount; ++i) Check(sqlite3_prepare_v3(c.db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &c.stmts[i], nullptr), c.db, kSql[i]);
  }
  // Opening happens outside the lock so that a slow open does not hold up other threads. The pool
  // grows to the largest number of connections in use at once and is not trimmed.
  std::unique_ptr<Conn> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        auto c = std::move(free_.back());
        free_.pop_back();
        return c;
      }
    }
    auto c = Connect();
    Prepare(*c);
    return c;
  }
  template <typename T>
  T Give(std::unique_ptr<Conn> c, T value) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(c));
    return value;
  }

  std::string path_;
  // Guards free_. Writers already hold write_ when Take and Give lock this one, so keep that
  // order.
  std::mutex mutex_;
  // Writers of this process take turns here rather than in SQLite's busy handler, whose
  // sleeps would stretch the slowest answers; other processes still meet the busy timeout.
  std::mutex write_;
  std::vector<std::unique_ptr<Conn>> free_;
};

}  // namespace

int LatestSchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

std::unique_ptr<SaveStore> OpenSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

// "sqlite:a.db" loses its 7-character prefix and opens a.db, a PostgreSQL address is passed on
// whole, and a string with none of these prefixes is taken as a file path.
std::unique_ptr<SaveStore> OpenStore(const std::string& where) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return OpenPostgresStore(where);
  if (where.rfind("sqlite:", 0) == 0) return OpenSqliteStore(where.substr(7));
  return OpenSqliteStore(where);
}

}  // namespace sfs
