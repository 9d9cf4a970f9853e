// The PostgreSQL back end: the tables of the SQLite one, so that server processes on several
// machines share one database. Every statement is prepared once per connection.
#include <libpq-fe.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "store.hpp"

namespace sfs {

namespace {

// Forward-only, as for SQLite: one transaction per step, which raises the version. An
// advisory lock keeps two processes starting at once from migrating together.
const char* const kMigrations[] = {
    R"(CREATE TABLE devices(id TEXT PRIMARY KEY, salt TEXT NOT NULL, secret_hash TEXT NOT NULL, created_at BIGINT NOT NULL);
       CREATE TABLE tokens(hash TEXT PRIMARY KEY, device_id TEXT NOT NULL, expires_at BIGINT NOT NULL);
       CREATE TABLE tracking(game_id TEXT NOT NULL, level INTEGER NOT NULL, type TEXT NOT NULL, device_id TEXT NOT NULL,
                             at BIGINT NOT NULL, PRIMARY KEY(game_id, level, type, device_id));
       CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);)",
    R"(CREATE TABLE events(device_id TEXT NOT NULL, at BIGINT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL);
       CREATE INDEX tokens_expiry ON tokens(expires_at);)",
    R"(ALTER TABLE devices ADD COLUMN account_id TEXT;
       CREATE TABLE link_codes(hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, expires_at BIGINT NOT NULL, used_by TEXT);
       CREATE TABLE link_tries(device_id TEXT NOT NULL, at BIGINT NOT NULL);
       CREATE INDEX link_tries_device ON link_tries(device_id, at);
       CREATE TABLE saves(account_id TEXT NOT NULL, game_id TEXT NOT NULL, revision BIGINT NOT NULL, data TEXT NOT NULL,
                          at BIGINT NOT NULL, PRIMARY KEY(account_id, game_id, revision));)",
};
// The lock excludes only sessions that ask for this same number. Changing it would let an old and
// a new server migrate one database side by side.
constexpr long kMigrationLock = 0x5f5f5f01;

// The name identifies the statement on the connection and also prefixes the error text when it
// fails.
struct Stmt {
  const char* name;
  const char* sql;
};
// Preparing checks each statement against the existing tables, so the schema must be fully
// migrated first. Where an insert says ON CONFLICT DO NOTHING, the changed-row count tells a new
// row (1) from one already there (0).
const Stmt kSql[] = {
    {"add_device", "INSERT INTO devices(id, salt, secret_hash, created_at) VALUES($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
    {"device_secret", "SELECT salt, secret_hash FROM devices WHERE id = $1"},
    {"add_token", "INSERT INTO tokens(hash, device_id, expires_at) VALUES($1, $2, $3) ON CONFLICT(hash) DO UPDATE SET device_id = excluded.device_id, expires_at = excluded.expires_at"},
    {"token_device", "SELECT device_id FROM tokens WHERE hash = $1 AND expires_at > $2"},
    {"drop_expired", "DELETE FROM tokens WHERE expires_at <= $1"},
    {"track", "INSERT INTO tracking(game_id, level, type, device_id, at) VALUES($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING"},
    {"counts", "SELECT type, COUNT(*) FROM tracking WHERE game_id = $1 AND level = $2 GROUP BY type"},
    {"set_setting", "INSERT INTO settings(key, value) VALUES($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
    {"settings", "SELECT key, value FROM settings ORDER BY key"},
    {"add_event", "INSERT INTO events(device_id, at, name, params) VALUES($1, $2, $3, $4)"},
    {"event_count", "SELECT COUNT(*) FROM events"},
    {"schema", "SELECT MAX(version) FROM schema_version"},
    {"account_of", "SELECT COALESCE(account_id, id) FROM devices WHERE id = $1"},
    {"add_link_code", "INSERT INTO link_codes(hash, account_id, expires_at) VALUES($1, $2, $3)"},
    {"drop_old_tries", "DELETE FROM link_tries WHERE at <= $1"},
    {"count_tries", "SELECT COUNT(*) FROM link_tries WHERE device_id = $1 AND at > $2"},
    {"add_try", "INSERT INTO link_tries(device_id, at) VALUES($1, $2)"},
    {"find_link_code", "SELECT account_id, expires_at, COALESCE(used_by, '') FROM link_codes WHERE hash = $1 FOR UPDATE"},
    {"use_link_code", "UPDATE link_codes SET used_by = $1 WHERE hash = $2 AND used_by IS NULL"},
    {"join_account", "UPDATE devices SET account_id = $1 WHERE id = $2"},
    {"latest_save", "SELECT revision, data, at FROM saves WHERE account_id = $1 AND game_id = $2 ORDER BY revision DESC LIMIT 1"},
    {"oldest_save", "SELECT at FROM saves WHERE account_id = $1 AND game_id = $2 ORDER BY revision ASC LIMIT 1"},
    {"add_save", "INSERT INTO saves(account_id, game_id, revision, data, at) VALUES($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING"},
    {"prune_saves", "DELETE FROM saves WHERE account_id = $1 AND game_id = $2 AND revision <= $3"},
    {"save_revisions", "SELECT revision FROM saves WHERE account_id = $1 AND game_id = $2 ORDER BY revision"},
    {"lock_tries", "SELECT pg_advisory_xact_lock(hashtext($1))"},
};

// Owns one libpq result and clears it exactly once, hence no copying.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* p) : r(p) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r); }
  std::string Text(int row, int col) const { return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col))); }
  // An SQL NULL reads as empty text, on which stoll throws, so a column that may be NULL needs
  // COALESCE or a PQgetisnull test first.
  int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
  int64_t Changed() const {
    // libpq gives an empty string for commands that have no row count; that reads as 0.
    const char* n = PQcmdTuples(r);
    return n && *n ? std::stoll(n) : 0;
  }
};

struct Conn {
  PGconn* db = nullptr;
  ~Conn() { PQfinish(db); }
};

std::unique_ptr<Result> Check(PGconn* db, PGresult* r, const char* what) {
  // Ownership is taken before the status is looked at, so a failed result is freed when the throw
  // unwinds. A null result counts as a fatal error in libpq, and its message then comes from the
  // connection.
  auto res = std::make_unique<Result>(r);
  const auto st = PQresultStatus(r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
    throw std::runtime_error(std::string(what) + ": " + (r ? PQresultErrorMessage(r) : PQerrorMessage(db)));
  return res;
}

// PQexec accepts several statements in one string, which the migrations rely on; a prepared
// statement could not hold them.
void Exec(Conn& c, const char* sql) { Check(c.db, PQexec(c.db, sql), "exec"); }

// Runs a prepared statement with text parameters.
std::unique_ptr<Result> Run(Conn& c, const char* name, std::initializer_list<std::string> params) {
  // These pointers borrow from the caller's parameter list, which lives until the call has
  // returned. No lengths or formats are passed, so libpq reads each value as null-terminated text.
  std::vector<const char*> values;
  for (auto& p : params) values.push_back(p.c_str());
  return Check(c.db, PQexecPrepared(c.db, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0), name);
}

std::string N(int64_t v) { return std::to_string(v); }

// Keeps a pool of connections shared by the server's threads. A method borrows one through With or
// InTransaction, uses it alone and gives it back. The mutex guards only the pool, so database work
// in different threads runs in parallel.
class PostgresStore : public SaveStore {
  std::unique_ptr<Conn> Connect(bool prepare);
  std::unique_ptr<Conn> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        auto c = std::move(free_.back());
        free_.pop_back();
        return c;
      }
    }
    // Connecting happens outside the lock, so a slow connect does not hold up threads returning or
    // taking others. The pool thus grows to the largest number of calls that ran at once.
    return Connect(true);
  }
  // A connection that failed is dropped rather than pooled: its next user gets a new one.
  template <typename Fn>
  auto With(Fn fn) {
    auto c = Take();
    // This sees only a break libpq already knows of. A connection that died while idle may still
    // look good here, and then the statement itself fails and throws.
    if (PQstatus(c->db) != CONNECTION_OK) {
      PQreset(c->db);
      if (PQstatus(c->db) != CONNECTION_OK) throw std::runtime_error("database connection lost");
      // A reset starts a new session, and prepared statements belong to the old one.
      Prepare(*c);
    }
    // The result is held in a variable, so `fn` must return something; callers with nothing to
    // report return 0.
    auto out = fn(*c);
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(c));
    return out;
  }
  template <typename Fn>
  auto InTransaction(Fn fn, const char* begin = "BEGIN") {
    return With([&](Conn& c) {
      Exec(c, begin);
      try {
        // An ordinary return from `fn` commits, even when it returns false or a refusal; only an
        // exception rolls back. If COMMIT fails, the caller gets the exception and not `out`.
        auto out = fn(c);
        Exec(c, "COMMIT");
        return out;
      } catch (...) {
        // The outcome of the rollback is ignored so that the first error is the one that reaches
        // the caller.
        PQclear(PQexec(c.db, "ROLLBACK"));
        throw;
      }
    });
  }


 public:
  explicit PostgresStore(std::string conninfo) : conninfo_(std::move(conninfo)) {
    // Opened without preparing, since on a new database the tables the statements name do not
    // exist until Migrate has run.
    auto c = Connect(false);
    Migrate(*c);
    Prepare(*c);
    free_.push_back(std::move(c));
  }

  bool AddDevice(const std::string& id, const std::string& salt, const std::string& hash, int64_t now) override {
    return With([&](Conn& c) { return Run(c, "add_device", {id, salt, hash, N(now)})->Changed() == 1; });
  }
  std::optional<std::pair<std::string, std::string>> DeviceSecret(const std::string& id) override {
    return With([&](Conn& c) -> std::optional<std::pair<std::string, std::string>> {
      auto r = Run(c, "device_secret", {id});
      if (r->rows() == 0) return std::nullopt;
      return std::pair{r->Text(0, 0), r->Text(0, 1)};
    });
  }
  void AddToken(const std::string& hash, const std::string& device, int64_t expiresAt) override {
    With([&](Conn& c) {
      Run(c, "drop_expired", {N(expiresAt - 3600)});
      Run(c, "add_token", {hash, device, N(expiresAt)});
      return 0;
    });
  }
  std::optional<std::string> TokenDevice(const std::string& hash, int64_t now) override {
    return With([&](Conn& c) -> std::optional<std::string> {
      // A token is refused from its expiry second on: one expiring at 1900 works at 1899 and not
      // at 1900.
      auto r = Run(c, "token_device", {hash, N(now)});
      if (r->rows() == 0) return std::nullopt;
      return r->Text(0, 0);
    });
  }
  bool Track(const std::string& game, int level, const std::string& device, const std::string& type, int64_t now) override {
    // The statement takes the type before the device, unlike this method's parameters. The primary
    // key covers both, so a device counts once per level and type, and a repeat returns false.
    return With([&](Conn& c) { return Run(c, "track", {game, N(level), type, device, N(now)})->Changed() == 1; });
  }
  Counts LevelCounts(const std::string& game, int level) override {
    return With([&](Conn& c) {
      Counts out;
      auto r = Run(c, "counts", {game, N(level)});
      // A type without rows yields no group, so its field keeps its initial value; types other
      // than these two are ignored.
      for (int i = 0; i < r->rows(); ++i) {
        const std::string type = r->Text(i, 0);
        if (type == "pass") out.pass = r->Int(i, 1);
        else if (type == "open") out.open = r->Int(i, 1);
      }
      return out;
    });
  }
  void SetSetting(const std::string& key, const std::string& value) override {
    With([&](Conn& c) {
      Run(c, "set_setting", {key, value});
      return 0;
    });
  }
  std::vector<std::pair<std::string, std::string>> Settings() override {
    return With([&](Conn& c) {
      std::vector<std::pair<std::string, std::string>> out;
      auto r = Run(c, "settings", {});
      for (int i = 0; i < r->rows(); ++i) out.emplace_back(r->Text(i, 0), r->Text(i, 1));
      return out;
    });
  }
  void AddEvents(const std::string& device, int64_t now, const std::vector<std::pair<std::string, std::string>>& events) override {
    // One transaction for the whole batch: if one insert fails, none of the events are kept.
    InTransaction([&](Conn& c) {
      for (auto& [name, params] : events) Run(c, "add_event", {device, N(now), name, params});
      return 0;
    });
  }
  int64_t EventCount() override {
    return With([&](Conn& c) { return Run(c, "event_count", {})->Int(0, 0); });
  }
  int SchemaVersion() override {
    return With([&](Conn& c) {
      auto r = Run(c, "schema", {});
      // MAX over an empty table gives one row holding NULL, so counting rows alone is not enough.
      return r->rows() && !PQgetisnull(r->r, 0, 0) ? static_cast<int>(r->Int(0, 0)) : 0;
    });
  }
  std::string AccountOf(const std::string& device) override {
    return With([&](Conn& c) {
      // The query falls back to the device's own id until it has joined an account, and an unknown
      // device is likewise its own account.
      auto r = Run(c, "account_of", {device});
      return r->rows() ? r->Text(0, 0) : device;
    });
  }
  void AddLinkCode(const std::string& hash, const std::string& account, int64_t expiresAt) override {
    With([&](Conn& c) {
      Run(c, "add_link_code", {hash, account, N(expiresAt)});
      return 0;
    });
  }
  bool NoteLinkTry(const std::string& device, int64_t now, int limit) override {
    return InTransaction([&](Conn& c) {
      // Two processes counting the same device's tries at once take turns.
      Run(c, "lock_tries", {device});
      // Tries leave the window after 60 seconds: at 1000 one made at 940 is dropped and one made
      // at 941 still counts. The lock lasts until the transaction ends, so the count and the
      // insert below cannot interleave with another call for this device.
      Run(c, "drop_old_tries", {N(now - 60)});
      // A refused try is not recorded, so repeated refusals do not lengthen the wait. With a limit
      // of 5, the sixth try within the window is refused.
      if (Run(c, "count_tries", {device, N(now - 60)})->Int(0, 0) >= limit) return false;
      Run(c, "add_try", {device, N(now)});
      return true;
    });
  }
  LinkClaim ClaimLinkCode(const std::string& hash, const std::string& device, int64_t now) override {
    return InTransaction([&](Conn& c) {
      // The query locks the code's row, so a second device claiming the same code waits here and
      // then sees it as used.
      auto r = Run(c, "find_link_code", {hash});
      if (r->rows() == 0) return LinkClaim::Unknown;
      // Expiry is tested first, so a code both used and expired answers Expired.
      if (r->Int(0, 1) <= now) return LinkClaim::Expired;
      if (!r->Text(0, 2).empty()) return LinkClaim::Used;
      const std::string account = r->Text(0, 0);
      if (Run(c, "use_link_code", {device, hash})->Changed() != 1) return LinkClaim::Used;
      // Marking the code and moving the device commit together, so a code cannot be spent without
      // its device having joined.
      Run(c, "join_account", {account, device});
      return LinkClaim::Joined;
    });
  }
  std::optional<SaveRecord> LatestSave(const std::string& account, const std::string& game) override {
    return InTransaction([&](Conn& c) -> std::optional<SaveRecord> {
      auto r = Run(c, "latest_save", {account, game});
      if (r->rows() == 0) return std::nullopt;
      // The third field, createdAt, is filled in below from the oldest revision still stored.
      SaveRecord s{r->Int(0, 0), r->Text(0, 1), 0, r->Int(0, 2)};
      // Repeatable read gives both queries one snapshot, so an upload that adds and prunes between
      // them cannot mix two states.
      auto o = Run(c, "oldest_save", {account, game});
      s.createdAt = o->rows() ? o->Int(0, 0) : s.updatedAt;
      return s;
    }, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }
  SaveWrite PutSave(const std::string& account, const std::string& game, int64_t seen, const std::string& data, int64_t now,
                    int keep) override {
    return InTransaction([&](Conn& c) {
      auto r = Run(c, "latest_save", {account, game});
      // 0 stands for no save yet, so a first upload must pass `seen` as 0.
      const int64_t latest = r->rows() ? r->Int(0, 0) : 0;
      // The caller worked from another revision. Nothing is written, and the current number goes
      // back so that it can catch up.
      if (latest != seen) return SaveWrite{false, latest};
      // Two writers that both saw `latest`: the primary key lets one in, the other is stale.
      if (Run(c, "add_save", {account, game, N(latest + 1), data, N(now)})->Changed() != 1) return SaveWrite{false, latest + 1};
      // Keeps the newest `keep` revisions, counting the one just added: with latest 12 and keep
      // 10, revision 13 is written, 3 and below are deleted, and 4 to 13 remain.
      Run(c, "prune_saves", {account, game, N(latest + 1 - keep)});
      return SaveWrite{true, latest + 1};
    });
  }
  std::vector<int64_t> SaveRevisions(const std::string& account, const std::string& game) override {
    return With([&](Conn& c) {
      std::vector<int64_t> out;
      auto r = Run(c, "save_revisions", {account, game});
      for (int i = 0; i < r->rows(); ++i) out.push_back(r->Int(i, 0));
      return out;
    });
  }

 private:
  // Must run once per session: PostgreSQL refuses a second statement under a name already
  // prepared.
  static void Prepare(Conn& c) {
    for (const Stmt& s : kSql) Check(c.db, PQprepare(c.db, s.name, s.sql, 0, nullptr), s.name);
  }
  static void Migrate(Conn& c) {
    Exec(c, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    const int latest = LatestSchemaVersion();
    for (;;) {
      Exec(c, "BEGIN");
      try {
        // The lock ends with each transaction, so every step takes it again and only then reads
        // the version; another process may have done the step meanwhile.
        Exec(c, ("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")").c_str());
        Result r(PQexec(c.db, "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
        if (PQresultStatus(r.r) != PGRES_TUPLES_OK) throw std::runtime_error(PQresultErrorMessage(r.r));
        const int have = static_cast<int>(r.Int(0, 0));
        if (have > latest)
          throw std::runtime_error("database schema " + std::to_string(have) + " is newer than this server (" + std::to_string(latest) + ")");
        if (have == latest) {
          Exec(c, "COMMIT");
          return;
        }
        // The version doubles as the index of the next step: at version 1 the second entry runs
        // and 2 is recorded. PostgreSQL rolls back table changes too, so a failed step leaves both
        // tables and version as they were.
        Exec(c, kMigrations[have]);
        Exec(c, ("INSERT INTO schema_version(version) VALUES(" + std::to_string(have + 1) + ")").c_str());
        Exec(c, "COMMIT");
      } catch (...) {
        PQclear(PQexec(c.db, "ROLLBACK"));
        throw;
      }
    }
  }
  std::string conninfo_;
  std::mutex mutex_;
  // Idle connections only; one in use is owned by the With call that took it. Guarded by mutex_.
  std::vector<std::unique_ptr<Conn>> free_;
};

std::unique_ptr<Conn> PostgresStore::Connect(bool prepare) {
    auto c = std::make_unique<Conn>();
    c->db = PQconnectdb(conninfo_.c_str());
    // libpq returns an object even when connecting fails, and the reason is read from it before it
    // is closed. Null means it could not be allocated.
    if (!c->db || PQstatus(c->db) != CONNECTION_OK) {
      // libpq's message may quote the address; the password stays out of it.
      throw std::runtime_error(std::string("cannot connect: ") + (c->db ? PQerrorMessage(c->db) : "out of memory"));
    }
    // Silences notices, such as the one CREATE TABLE IF NOT EXISTS gives when the table is there.
    Exec(*c, "SET client_min_messages = warning");
    if (prepare) Prepare(*c);
    return c;
  }

// Migrate indexes the array up to LatestSchemaVersion, so a new step must raise that version and
// this count together.
static_assert(std::size(kMigrations) == 3, "both back ends migrate to the same version");

}  // namespace

// Connects and migrates before it returns, so an unreachable database or a newer schema throws
// here.
std::unique_ptr<SaveStore> OpenPostgresStore(const std::string& conninfo) { return std::make_unique<PostgresStore>(conninfo); }

}  // namespace sfs
