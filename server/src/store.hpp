#pragma once
// What the server keeps. One interface so that another database can stand behind the same
// HTTP code; SqliteStore is the embedded default. Every method may be called from any of the
// server's threads at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sfs {

struct Counts {
  int64_t pass = 0;
  int64_t open = 0;
};

// One kept revision of an account's save for one game.
struct SaveRecord {
  int64_t revision = 0;
  std::string data;        // the SaveData as JSON text
  int64_t createdAt = 0;   // when the oldest kept revision was written
  int64_t updatedAt = 0;   // when this one was
};

// What a save write did: written as `revision`, or refused because the account's latest
// revision is `revision` and the writer had seen another.
struct SaveWrite {
  bool written = false;
  int64_t revision = 0;
};

enum class LinkClaim { Joined, Unknown, Expired, Used };

class SaveStore {
 public:
  virtual ~SaveStore() = default;
  // False when the device id is taken.
  virtual bool AddDevice(const std::string& id, const std::string& salt, const std::string& secretHash, int64_t now) = 0;
  // The salt and secret hash of a device, or nothing.
  virtual std::optional<std::pair<std::string, std::string>> DeviceSecret(const std::string& id) = 0;
  virtual void AddToken(const std::string& tokenHash, const std::string& deviceId, int64_t expiresAt) = 0;
  // The device a token belongs to while it has not expired at `now`.
  virtual std::optional<std::string> TokenDevice(const std::string& tokenHash, int64_t now) = 0;
  // One report per device, game, level and type: a repeat changes nothing. True when new.
  virtual bool Track(const std::string& gameId, int level, const std::string& deviceId, const std::string& type, int64_t now) = 0;
  virtual Counts LevelCounts(const std::string& gameId, int level) = 0;
  virtual void SetSetting(const std::string& key, const std::string& value) = 0;
  virtual std::vector<std::pair<std::string, std::string>> Settings() = 0;
  virtual void AddEvents(const std::string& deviceId, int64_t now, const std::vector<std::pair<std::string, std::string>>& events) = 0;
  virtual int64_t EventCount() = 0;
  virtual int SchemaVersion() = 0;

  // The account a device belongs to: its own id until it joins another with a link code.
  virtual std::string AccountOf(const std::string& deviceId) = 0;
  virtual void AddLinkCode(const std::string& codeHash, const std::string& accountId, int64_t expiresAt) = 0;
  // Counts one try of a link code by the device; false (and not counted) when it has made
  // `limit` tries in the minute before `now`.
  virtual bool NoteLinkTry(const std::string& deviceId, int64_t now, int limit) = 0;
  // Uses the code once: the device joins the code's account.
  virtual LinkClaim ClaimLinkCode(const std::string& codeHash, const std::string& deviceId, int64_t now) = 0;
  virtual std::optional<SaveRecord> LatestSave(const std::string& accountId, const std::string& gameId) = 0;
  // Writes revision `seen` + 1 when `seen` is the latest revision (0: there is none yet) and
  // keeps the newest `keep`; otherwise writes nothing. Atomic against every other writer.
  virtual SaveWrite PutSave(const std::string& accountId, const std::string& gameId, int64_t seen, const std::string& data,
                            int64_t now, int keep) = 0;
  // The revisions kept, oldest first.
  virtual std::vector<int64_t> SaveRevisions(const std::string& accountId, const std::string& gameId) = 0;
};

// SQLite in WAL mode with synchronous FULL; a pool of connections, one per thread in use.
// Throws std::runtime_error when the file cannot be opened or migrated.
std::unique_ptr<SaveStore> OpenSqliteStore(const std::string& path);

// PostgreSQL through libpq: `conninfo` is a "postgresql://" address. The same tables, one
// connection per thread in use; several server processes may share the database.
std::unique_ptr<SaveStore> OpenPostgresStore(const std::string& conninfo);

// "sqlite:PATH", "postgresql://..." (or "postgres://..."), or a bare SQLite path.
std::unique_ptr<SaveStore> OpenStore(const std::string& where);

// The schema version this build migrates to (both back ends).
int LatestSchemaVersion();

}  // namespace sfs
