#include <algorithm>
#include "engine/storage/kv_store.hpp"

#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kAppId = 0x53464b56;  // marks our files, so a foreign database is never mistaken for one

// Unusable: the file itself is damaged or not ours; it is moved aside.
// Inaccessible: the file may be sound but cannot be opened as asked (permissions, read-only,
// a folder in place of its -wal); it is left alone and read read-only where possible.
// Transient: the file may be fine (locked by another process, disk full, I/O error); leave it.
enum class Fault { None, Unusable, Inaccessible, Transient };

Fault Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return Fault::Unusable;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return Fault::Inaccessible;
    default:
      return Fault::Transient;
  }
}

// The first 100 bytes of a database file, checked before SQLite sees it: SQLite opens a file
// whose write version it does not know read-only without saying so, and every write would
// then fail. An empty file is one being created (its first pages may still be in the WAL).
Fault CheckHeader(const fs::path& file, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot read the file";
    return Fault::Inaccessible;
  }
  char h[100] = {};
  in.read(h, sizeof h);
  const auto got = in.gcount();
  if (got == 0) return Fault::None;
  if (got < static_cast<std::streamsize>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0) {
    why = "not a database";
    return Fault::Unusable;
  }
  const int write = static_cast<unsigned char>(h[18]), read = static_cast<unsigned char>(h[19]);
  if (write < 1 || write > 2 || read < 1 || read > 2) {
    why = "unknown file format version " + std::to_string(write) + "/" + std::to_string(read);
    return Fault::Unusable;
  }
  return Fault::None;
}

struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

// Runs `sql` and collects every row's columns as text.
int Query(sqlite3* db, const char* sql, std::vector<std::vector<std::string>>& rows) {
  Stmt st;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int i = 0, n = sqlite3_column_count(st.s); i < n; ++i) {
      const unsigned char* t = sqlite3_column_text(st.s, i);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(st.s, i)));
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

fs::path WithSuffix(fs::path p, std::string_view suffix) {
  p += std::string(suffix);
  return p;
}

bool Taken(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Renames the file (and its -wal/-shm) to "<name>.corrupt-<stamp>[-n]"; never overwrites.
// Returns the new path, or empty when there was nothing to move or the rename failed.
fs::path MoveAside(const fs::path& file) {
  if (!Taken(file)) return {};
  const std::string stamp = UtcStamp();
  for (int n = 1; n < 1000; ++n) {
    fs::path target = WithSuffix(file, ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
    if (Taken(target) || Taken(WithSuffix(target, "-wal")) || Taken(WithSuffix(target, "-shm"))) continue;
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
      log::Error("settings store: cannot move {} aside: {}", file.string(), ec.message());
      return {};
    }
    for (const char* side : {"-wal", "-shm"}) {
      fs::path from = WithSuffix(file, side);
      if (!Taken(from)) continue;
      fs::rename(from, WithSuffix(target, side), ec);
      if (ec) log::Error("settings store: cannot move {} aside: {}", from.string(), ec.message());
    }
    return target;
  }
  log::Error("settings store: no free name to move {} aside", file.string());
  return {};
}

// A URI that opens `file` for reading only. Without a WAL (a clean quit folds it in) the file
// is complete and opened immutable: SQLite then needs no -shm, which a folder we may not
// write to would not let it create.
std::string ReadOnlyUri(const fs::path& file) {
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  std::error_code ec;
  const auto walSize = fs::file_size(WithSuffix(file, "-wal"), ec);
  return uri + (ec || walSize == 0 ? "?mode=ro&immutable=1" : "?mode=ro");
}

}  // namespace

struct KeyValueStore::Db {
  sqlite3* conn = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;

  ~Db() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(erase);
    sqlite3_finalize(eraseAll);
    // The last connection to close checkpoints and removes the WAL.
    if (sqlite3_close(conn) != SQLITE_OK) log::Error("settings store: close failed: {}", sqlite3_errmsg(conn));
  }

  struct Failure {
    Fault fault = Fault::None;
    std::string why;
  };

  // Opens, checks and loads `file` into `out`. On failure returns null and says why.
  // Read-only: loads and returns null with fault None, writing nothing (no table is made).
  static std::unique_ptr<Db> Open(const fs::path& file, Map& out, Failure& fail, bool readOnly);

  bool Run(sqlite3_stmt* st, const char* what) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) return true;
    log::Error("settings store: {} failed: {} ({})", what, sqlite3_errmsg(conn), rc);
    return false;
  }

  bool Write(std::string_view key, const Value& v) {
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (auto* i = std::get_if<int32_t>(&v)) {
      sqlite3_bind_int(upsert, 2, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
      sqlite3_bind_double(upsert, 2, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(v);
      // A null pointer would bind SQL NULL, not an empty text.
      sqlite3_bind_text(upsert, 2, s.empty() ? "" : s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    return Run(upsert, "write");
  }

  bool Erase(std::string_view key) {
    sqlite3_bind_text(erase, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return Run(erase, "delete");
  }

 private:
  Fault Check(Failure& fail, bool& fresh);
  Fault Load(Map& out, Failure& fail);
};

std::unique_ptr<KeyValueStore::Db> KeyValueStore::Db::Open(const fs::path& file, Map& out, Failure& fail,
                                                            bool readOnly) {
  auto fault = [&](Fault f, std::string why) {
    fail = {f, std::move(why)};
    return nullptr;
  };
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return fault(Fault::Unusable, "not a regular file");
  for (const char* side : {"-wal", "-shm"}) {
    fs::file_status ss = fs::symlink_status(WithSuffix(file, side), ec);
    if (fs::exists(ss) && !fs::is_regular_file(ss))
      return fault(Fault::Inaccessible, file.filename().string() + side + " is not a regular file");
  }
  if (fs::exists(st))
    if (Fault f = CheckHeader(file, fail.why); f != Fault::None) return fault(f, fail.why);

  auto db = std::make_unique<Db>();
  int rc = readOnly ? sqlite3_open_v2(ReadOnlyUri(file).c_str(), &db->conn, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                    : sqlite3_open_v2(file.c_str(), &db->conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fault(Classify(rc), sqlite3_errmsg(db->conn));
  sqlite3_extended_result_codes(db->conn, 1);
  // SQLite checkpoints and deletes the WAL when it closes; a file that fails the checks
  // below must be left exactly as found, so that waits until it passed.
  sqlite3_db_config(db->conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (!readOnly && sqlite3_db_readonly(db->conn, "main") == 1) return fault(Fault::Inaccessible, "the file is read-only");
  sqlite3_busy_timeout(db->conn, 250);

  bool fresh = false;
  if (Fault f = db->Check(fail, fresh); f != Fault::None) {
    fail.fault = f;
    return nullptr;
  }
  if (readOnly) {
    if (!fresh)
      if (Fault f = db->Load(out, fail); f != Fault::None) fail.fault = f;
    return nullptr;
  }

  // WAL plus a sync at every commit: a write that returned survives a kill or power loss.
  std::vector<std::vector<std::string>> rows;
  rc = Query(db->conn, "PRAGMA journal_mode=WAL", rows);
  if (rc != SQLITE_OK) return fault(Classify(rc), sqlite3_errmsg(db->conn));
  if (rows.empty() || rows[0].empty() || rows[0][0] != "wal")
    log::Warn("settings store: WAL unavailable for {}, using a rollback journal", file.string());
  rc = sqlite3_exec(db->conn, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fault(Classify(rc), sqlite3_errmsg(db->conn));

  if (fresh) {
    // One transaction, so a kill half way leaves an empty file that is simply created again.
    const std::string create =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE kv(key TEXT NOT NULL PRIMARY KEY, value NOT NULL) WITHOUT ROWID;"
        "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";"
        "PRAGMA application_id=" + std::to_string(kAppId) + ";"
        "COMMIT;";
    rc = sqlite3_exec(db->conn, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      std::string why = sqlite3_errmsg(db->conn);
      sqlite3_exec(db->conn, "ROLLBACK", nullptr, nullptr, nullptr);
      return fault(Fault::Transient, "creating the table: " + why);
    }
  }

  Map values;
  if (Fault f = db->Load(values, fail); f != Fault::None) {
    fail.fault = f;
    return nullptr;
  }

  const struct {
    sqlite3_stmt** st;
    const char* sql;
  } prepared[] = {
      {&db->upsert, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&db->erase, "DELETE FROM kv WHERE key = ?1"},
      {&db->eraseAll, "DELETE FROM kv"},
  };
  for (const auto& p : prepared) {
    rc = sqlite3_prepare_v3(db->conn, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.st, nullptr);
    if (rc != SQLITE_OK) return fault(Classify(rc), sqlite3_errmsg(db->conn));
  }
  sqlite3_db_config(db->conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  out = std::move(values);
  return db;
}

// Verifies the file is sound and ours. Runs before anything writes to it, so a file that is
// moved aside is kept exactly as it was found.
Fault KeyValueStore::Db::Check(Failure& fail, bool& fresh) {
  auto sqlError = [&](int rc) {
    fail.why = sqlite3_errmsg(conn);
    return Classify(rc);
  };
  auto odd = [&](std::string why) {
    fail.why = std::move(why);
    return Fault::Unusable;
  };
  // Held for the whole session: the cache is only right while nobody else writes.
  int rc = sqlite3_exec(conn, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlError(rc);

  std::vector<std::vector<std::string>> rows;
  // integrity_check, not quick_check: rows out of key order pass the quick one, and the
  // upsert would then add a second row for a key instead of replacing it. The store is
  // small and this runs once per open.
  if ((rc = Query(conn, "PRAGMA integrity_check", rows)) != SQLITE_OK) return sqlError(rc);
  if (rows.size() != 1 || rows[0].empty() || rows[0][0] != "ok")
    return odd("integrity_check: " + (rows.empty() || rows[0].empty() ? std::string("no answer") : rows[0][0]));

  rows.clear();
  if ((rc = Query(conn, "SELECT (SELECT user_version FROM pragma_user_version),"
                        " (SELECT application_id FROM pragma_application_id),"
                        " (SELECT count(*) FROM sqlite_schema),"
                        " (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'kv')",
                  rows)) != SQLITE_OK)
    return sqlError(rc);
  const auto& h = rows.at(0);
  if (h[0] == "0" && h[2] == "0") {
    fresh = true;
    return Fault::None;
  }
  if (h[0] != std::to_string(kSchemaVersion) || h[1] != std::to_string(kAppId))
    return odd("unknown schema version " + h[0] + " / application " + h[1]);
  if (h[2] != "1" || h[3] != "1") return odd("unexpected tables");

  rows.clear();
  if ((rc = Query(conn, "SELECT name, pk FROM pragma_table_info('kv') ORDER BY cid", rows)) != SQLITE_OK)
    return sqlError(rc);
  const std::vector<std::vector<std::string>> expected{{"key", "1"}, {"value", "0"}};
  if (rows != expected) return odd("unexpected columns");
  return Fault::None;
}

// Stored values are outside input: rows of the wrong shape or size are skipped, not trusted.
// A key found twice means the primary key no longer holds, and writes could not be trusted
// to replace what loads: that file is damaged.
Fault KeyValueStore::Db::Load(Map& out, Failure& fail) {
  Stmt st;
  int rc = sqlite3_prepare_v2(conn, "SELECT key, value FROM kv", -1, &st.s, nullptr);
  if (rc != SQLITE_OK) {
    fail.why = sqlite3_errmsg(conn);
    return Classify(rc);
  }
  int skipped = 0;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    if (sqlite3_column_type(st.s, 0) != SQLITE_TEXT) {
      ++skipped;
      continue;
    }
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
    const auto kn = static_cast<size_t>(sqlite3_column_bytes(st.s, 0));
    if (kn == 0 || kn > kMaxKeyBytes) {
      ++skipped;
      continue;
    }
    Value v;
    switch (sqlite3_column_type(st.s, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 i = sqlite3_column_int64(st.s, 1);
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
          ++skipped;
          continue;
        }
        v = static_cast<int32_t>(i);
        break;
      }
      case SQLITE_FLOAT: {
        double d = sqlite3_column_double(st.s, 1);
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
          ++skipped;
          continue;
        }
        v = static_cast<float>(d);
        break;
      }
      case SQLITE_TEXT: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
        const auto tn = static_cast<size_t>(sqlite3_column_bytes(st.s, 1));
        if (tn > kMaxTextBytes) {
          ++skipped;
          continue;
        }
        v = std::string(t, tn);
        break;
      }
      default:
        ++skipped;
        continue;
    }
    if (!out.emplace(std::string(k, kn), std::move(v)).second) {
      fail.why = "key stored twice";
      return Fault::Unusable;
    }
  }
  if (skipped) log::Warn("settings store: skipped {} malformed entries", skipped);
  if (rc == SQLITE_DONE) return Fault::None;
  fail.why = sqlite3_errmsg(conn);
  return Classify(rc);
}

KeyValueStore::KeyValueStore() = default;
KeyValueStore::~KeyValueStore() = default;
KeyValueStore::KeyValueStore(KeyValueStore&&) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&&) noexcept = default;

KeyValueStore KeyValueStore::Open(const fs::path& file) {
  KeyValueStore store;
  store.path_ = file;
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    store.problem_ = "cannot create " + file.parent_path().string() + ": " + ec.message();
    log::Error("settings store: {}; settings will not be saved", store.problem_);
    return store;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    Db::Failure fail;
    store.db_ = Db::Open(file, store.values_, fail, false);
    if (store.db_) return store;
    store.problem_ = fail.why;
    if (fail.fault == Fault::Inaccessible) {
      // Sound but not writable (or not for us): show what it holds, change nothing.
      Db::Failure ro;
      Map values;
      Db::Open(file, values, ro, true);
      if (ro.fault == Fault::None) {
        store.values_ = std::move(values);
        store.readOnly_ = true;
        log::Warn("settings store: {} cannot be written ({}): read it as it is; progress will not be saved",
                  file.string(), fail.why);
        return store;
      }
      log::Error("settings store: cannot use {}: {}; cannot read it either: {}", file.string(), fail.why, ro.why);
      if (ro.fault != Fault::Unusable) break;
      fail.fault = Fault::Unusable;
    } else {
      log::Error("settings store: cannot use {}: {}", file.string(), fail.why);
    }
    if (fail.fault != Fault::Unusable || attempt > 0) break;
    fs::path moved = MoveAside(file);
    if (moved.empty()) break;
    log::Warn("settings store: moved {} to {}, starting a fresh store", file.string(), moved.string());
    store.recoveredFrom_ = moved;
    store.problem_.clear();
  }
  store.values_.clear();
  log::Error("settings store: running in memory; settings will not be saved");
  return store;
}

const KeyValueStore::Value* KeyValueStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t def) const {
  const Value* v = Find(key);
  const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
  return i ? *i : def;
}

float KeyValueStore::GetFloat(std::string_view key, float def) const {
  const Value* v = Find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : def;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view def) const {
  const Value* v = Find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(def);
}

bool KeyValueStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

bool KeyValueStore::SetInt(std::string_view key, int32_t value) { return Set(key, value); }

bool KeyValueStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    log::Warn("settings store: rejected non-finite value for '{}'", key.substr(0, kMaxKeyBytes));
    return false;
  }
  return Set(key, value);
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
  if (value.size() > kMaxTextBytes) {
    log::Warn("settings store: rejected text of {} bytes for '{}'", value.size(), key.substr(0, kMaxKeyBytes));
    return false;
  }
  return Set(key, std::string(value));
}

bool KeyValueStore::Set(std::string_view key, Value value) {
  if (key.empty() || key.size() > kMaxKeyBytes) {
    log::Warn("settings store: rejected key of {} bytes", key.size());
    return false;
  }
  auto it = values_.find(key);
  if (it != values_.end() && it->second.index() == value.index()) {
    // Same value already stored: skip the sync (floats compared bitwise, so -0 still writes).
    const bool same = std::holds_alternative<float>(value)
                          ? std::bit_cast<uint32_t>(std::get<float>(value)) == std::bit_cast<uint32_t>(std::get<float>(it->second))
                          : value == it->second;
    if (same) return true;
  }
  // Cache follows the file: only a write that reached it changes what reads return.
  if (txDepth_ && txFailed_) return false;  // the transaction rolls back anyway
  if (db_ && !db_->Write(key, value)) {
    txFailed_ = txDepth_ > 0;
    return false;
  }
  Remember(key);
  Trace::Event("store", [&] {
    Json v;
    std::visit([&v](const auto& x) { v = x; }, value);
    return Json{{"key", key}, {"value", std::move(v)}};
  });
  it = values_.find(key);
  if (it != values_.end())
    it->second = std::move(value);
  else
    values_.emplace(std::string(key), std::move(value));
  return true;
}

bool KeyValueStore::DeleteKey(std::string_view key) {
  if (txDepth_ && txFailed_) return false;
  if (db_ && !db_->Erase(key)) {
    txFailed_ = txDepth_ > 0;
    return false;
  }
  Remember(key);
  if (auto it = values_.find(key); it != values_.end()) {
    values_.erase(it);
    Trace::Event("store", [&] { return Json{{"key", key}, {"deleted", true}}; });
  }
  return true;
}

bool KeyValueStore::DeleteAll() {
  if (txDepth_ && txFailed_) return false;
  if (db_ && !db_->Run(db_->eraseAll, "delete all")) {
    txFailed_ = txDepth_ > 0;
    return false;
  }
  if (txDepth_)
    for (auto& [k, v] : values_) undo_.emplace_back(k, v);
  values_.clear();
  return true;
}

void KeyValueStore::Remember(std::string_view key) {
  if (!txDepth_) return;
  const Value* v = Find(key);
  undo_.emplace_back(std::string(key), v ? std::optional<Value>(*v) : std::nullopt);
}

void KeyValueStore::Begin() {
  if (txDepth_++ > 0) return;
  txFailed_ = false;
  undo_.clear();
  if (db_ && sqlite3_exec(db_->conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    log::Error("settings store: cannot begin a transaction: {}", sqlite3_errmsg(db_->conn));
    txFailed_ = true;
  }
}

bool KeyValueStore::End(bool commit) {
  if (txDepth_ == 0) return false;
  if (--txDepth_ > 0) {
    if (!commit) txFailed_ = true;
    return !txFailed_;
  }
  bool ok = commit && !txFailed_;
  if (ok && db_ && sqlite3_exec(db_->conn, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    log::Error("settings store: commit failed: {}", sqlite3_errmsg(db_->conn));
    ok = false;
  }
  if (!ok) {
    if (db_ && sqlite3_get_autocommit(db_->conn) == 0)
      if (sqlite3_exec(db_->conn, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        log::Error("settings store: rollback failed: {}", sqlite3_errmsg(db_->conn));
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      if (it->second) values_.insert_or_assign(it->first, std::move(*it->second));
      else if (auto v = values_.find(it->first); v != values_.end()) values_.erase(v);
    }
  }
  undo_.clear();
  txFailed_ = false;
  return ok;
}

KeyValueStore::Transaction::Transaction(KeyValueStore& store) : store_(store) { store_.Begin(); }

KeyValueStore::Transaction::~Transaction() {
  if (!done_) store_.End(false);
}

bool KeyValueStore::Transaction::Commit() {
  if (done_) return false;
  done_ = true;
  return store_.End(true);
}

bool KeyValueStore::Flush() {
  if (!db_) return true;
  int rc = sqlite3_exec(db_->conn, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  log::Error("settings store: checkpoint failed: {}", sqlite3_errmsg(db_->conn));
  return false;
}

bool KeyValueStore::BackupTo(const std::filesystem::path& file) {
  if (!db_) return true;
  if (txDepth_) return false;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_->conn, "VACUUM INTO ?", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    const std::string name = file.string();
    sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    log::Error("settings store: backup to {} failed: {}", file.string(), sqlite3_errmsg(db_->conn));
    return false;
  }
  // The copy comes out in rollback-journal mode; in WAL mode, as Open() expects, it opens as
  // a store of its own.
  sqlite3* copy = nullptr;
  bool ok = sqlite3_open_v2(file.string().c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(copy, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(copy);
  if (!ok) log::Error("settings store: backup {} could not be set to WAL", file.string());
  return ok;
}

std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (auto& [k, v] : values_) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

KeyValueStore::Kind KeyValueStore::KindOf(std::string_view key) const {
  const Value* v = Find(key);
  if (!v) return Kind::None;
  if (std::holds_alternative<int32_t>(*v)) return Kind::Int;
  if (std::holds_alternative<float>(*v)) return Kind::Float;
  return Kind::Text;
}

}  // namespace eng
