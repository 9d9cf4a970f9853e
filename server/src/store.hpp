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
};

// SQLite in WAL mode with synchronous FULL; a pool of connections, one per thread in use.
// Throws std::runtime_error when the file cannot be opened or migrated.
std::unique_ptr<SaveStore> OpenSqliteStore(const std::string& path);

// The schema version this build migrates to.
int LatestSchemaVersion();

}  // namespace sfs
