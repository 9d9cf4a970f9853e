#pragma once
// The cloud-save record of this device's progress, and putting one back: which stored keys
// are progress, the record built from them, and the restore that copies them into the store.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/progress/save_data.hpp"

namespace eng {
class KeyValueStore;
}

namespace game {

// Minutes of play (a level on screen and not paused), kept under this key. "Total_PlayTime"
// counts level starts, not time.
inline constexpr const char* kPlayMinutesKey = "PlayMinutes";

// Entries of SaveData::dataArray in the records this game writes.
enum CloudEntry { kEntryLevelStarts = 0, kEntryPlayMinutes = 1, kEntryProgress = 2 };

// True when `key` is a progress key a record may carry and `value` is in its range.
bool IsProgressEntry(const std::string& key, int64_t value);

// Every progress key held by `store` with its value (integers only, as stored).
nlohmann::json ProgressSnapshot(const eng::KeyValueStore& store);

// A record of the progress in `store`, for `userId`, dated `date`: levels cleared, normal
// stars, stars per mode, level starts, play minutes and the snapshot; the other lists stay
// empty, as the record's shape has them.
SaveData RecordFromProgress(const eng::KeyValueStore& store, const std::string& userId, const std::string& date);

struct RestoreResult {
  bool ok = false;
  std::string error;       // why nothing changed
  int written = 0;         // keys set from the record
  int cleared = 0;         // progress keys the record does not hold, removed
  int skipped = 0;         // entries of the record refused by the checks
  std::string backup;      // the copy of the store kept before, or "" for a store without a file
};

// Puts the record's progress into `store`: keeps a copy of the store file first, then, in one
// transaction, sets every checked entry and removes the progress keys the record lacks. A
// failure or a kill at any point leaves the old progress whole. `step` (tests) is called
// after each write inside the transaction with the number done and the total.
RestoreResult RestoreProgress(eng::KeyValueStore& store, const SaveData& record,
                              const std::function<void(int, int)>& step = {});

}  // namespace game
