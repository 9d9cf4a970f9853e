/*
 * Sorts the store's keys into progress and everything else with one rule table, and uses that
 * table both to build a cloud record and to put one back. A key is matched by prefix, number and
 * mode text; its value range is checked on the way in. The restore first checks the record in
 * memory, then copies the store file, and only then writes, so every early return leaves the
 * stored progress untouched.
 */
#include "game/services/cloud/cloud_record.hpp"

#include <chrono>
#include <ctime>

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/pref_info.hpp"

namespace game {

namespace {

// How a progress key is spelled and what it may hold: prefix, then (when `number` is not
// None) a number, then (when `suffix` says so) a mode's text; the value in [lo, hi].
enum class Number { None, Level, Chapter, Skin };
enum class Suffix { None, ModeSuffix, ModeName };
struct KeyRule {
  const char* prefix;
  Number number;
  Suffix suffix;
  int64_t lo, hi;
};
// Below the 32-bit limit of 2,147,483,647, so a value that passes its range survives the narrowing
// cast in RestoreProgress.
constexpr int64_t kBig = 1'000'000'000;
// The order of the rows does not matter, because no key fits two of them: "ChapterPremium3" fails
// the "Chapter" row, as a digit must follow the prefix directly.
const KeyRule kRules[] = {
    {"StarLevel", Number::Level, Suffix::ModeSuffix, 0, 3},
    {"LevelState", Number::Level, Suffix::ModeSuffix, 0, 2},
    {"FirstOpen", Number::Level, Suffix::ModeName, 0, 1},
    {"CurrentLevel", Number::None, Suffix::ModeSuffix, 0, 402},
    {"LevelFinished", Number::None, Suffix::ModeSuffix, 0, 100000},
    {"TotalSkip", Number::None, Suffix::None, -100000, 100000},
    {"ChapterPremium", Number::Chapter, Suffix::None, 0, 1},
    {"Chapter", Number::Chapter, Suffix::None, 0, 2},
    {"Ball", Number::Skin, Suffix::None, 0, 1},
    {"Pin", Number::Skin, Suffix::None, 0, 1},
    {"CurrentBall", Number::None, Suffix::None, 0, 999},
    {"CurrentPin", Number::None, Suffix::None, 0, 999},
    {"BallTier", Number::None, Suffix::None, 0, 1000},
    {"PinTier", Number::None, Suffix::None, 0, 1000},
    {"Coin", Number::None, Suffix::None, 0, kBig},
    {"Total_PlayTime", Number::None, Suffix::None, 0, kBig},
    {kPlayMinutesKey, Number::None, Suffix::None, 0, kBig},
};

// This order is also the order of the totals in SaveData::totalStar, so moving a mode changes what
// the stored positions mean.
constexpr GameMode kModes[] = {GameMode::Normal, GameMode::Challenge, GameMode::Special, GameMode::Coin};

// The mode a key's tail names, or nothing.
std::optional<GameMode> TailMode(std::string_view tail, Suffix s) {
  for (GameMode m : kModes) {
    const std::string_view name = s == Suffix::ModeName ? ModeName(m) : PrefInfo1::ModeSuffix(m);
    if (tail == name) return m;
  }
  return std::nullopt;
}

bool Matches(const KeyRule& r, std::string_view key) {
  const std::string_view prefix = r.prefix;
  if (key.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = key.substr(prefix.size());
  int64_t n = -1;
  if (r.number != Number::None) {
    // At most four digits are taken, so the conversion below cannot overflow. A longer number
    // leaves a rest: "Ball12345" gives 1234 and a leftover "5", which is refused.
    size_t digits = 0;
    while (digits < rest.size() && digits < 4 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // A leading zero is refused so that each number has one spelling: "Ball07" is no key, while
    // "Ball0" is.
    if (digits == 0 || (digits > 1 && rest[0] == '0')) return false;
    n = std::stoll(std::string(rest.substr(0, digits)));
    rest = rest.substr(digits);
  }
  GameMode mode = GameMode::Normal;
  if (r.suffix == Suffix::None) {
    if (!rest.empty()) return false;
  } else {
    auto m = TailMode(rest, r.suffix);
    if (!m) return false;
    mode = *m;
  }
  switch (r.number) {
    case Number::None: return true;
    // The limit depends on the mode read from the tail, so the tail has to be parsed before the
    // number can be judged.
    case Number::Level: return n >= 1 && n <= Controller::GetTotalLevel(mode);
    // Twelve levels to a chapter, rounded down, plus one: 30 normal levels give 30 / 12 + 1 = 3
    // chapters.
    case Number::Chapter: return n >= 1 && n <= Controller::GetTotalLevel(GameMode::Normal) / 12 + 1;
    case Number::Skin: return n >= 0 && n <= 999;
  }
  return false;
}

const KeyRule* RuleOf(std::string_view key) {
  for (const KeyRule& r : kRules)
    if (Matches(r, key)) return &r;
  return nullptr;
}

}  // namespace

// The value stays 64 bits wide here, so 3,000,000,000 is refused by its range instead of wrapping
// into a valid int.
bool IsProgressEntry(const std::string& key, int64_t value) {
  const KeyRule* r = RuleOf(key);
  return r && value >= r->lo && value <= r->hi;
}

// Only the key is checked, not the range; ranges are applied when a record is restored. With no
// progress stored the result is an empty object, not null.
nlohmann::json ProgressSnapshot(const eng::KeyValueStore& store) {
  nlohmann::json out = nlohmann::json::object();
  for (const std::string& k : store.Keys())
    if (store.KindOf(k) == eng::KeyValueStore::Kind::Int && RuleOf(k)) out[k] = store.GetInt(k);
  return out;
}

SaveData RecordFromProgress(const eng::KeyValueStore& store, const std::string& userId, const std::string& date) {
  SaveData d;
  d.userID = userId;
  d.date = date;
  const nlohmann::json snap = ProgressSnapshot(store);
  for (GameMode m : kModes) {
    int stars = 0;
    const std::string suffix = PrefInfo1::ModeSuffix(m);
    for (int level = 1; level <= Controller::GetTotalLevel(m); ++level) {
      const std::string tail = std::to_string(level) + suffix;
      stars += store.GetInt("StarLevel" + tail);
      if (store.GetInt("LevelState" + tail) == 2) ++d.totalLevel;
    }
    d.totalStar.push_back(stars);
    if (m == GameMode::Normal) d.totalStarNormal = stars;
  }
  // The order of these three pushes must match the CloudEntry indexes 0, 1 and 2, which readers
  // use to find them.
  d.Push(store.GetInt("Total_PlayTime"));
  d.Push(store.GetInt(kPlayMinutesKey));
  d.Push(snap);
  return d;
}

RestoreResult RestoreProgress(eng::KeyValueStore& store, const SaveData& record, const std::function<void(int, int)>& step) {
  RestoreResult res;
  const nlohmann::json snap = record.Get(kEntryProgress, nlohmann::json());
  if (!snap.is_object() || snap.empty()) {
    res.error = "the record holds no progress";
    return res;
  }
  std::vector<std::pair<std::string, int32_t>> sets;
  for (auto& [k, v] : snap.items()) {
    if (!v.is_number_integer() || !IsProgressEntry(k, v.get<int64_t>())) {
      // One bad entry does not stop the restore. The text comes from the record, so the log takes
      // only a bounded piece of it.
      eng::log::Info("restore: skipped {} = {}", k.substr(0, 64), v.dump().substr(0, 32));
      ++res.skipped;
      continue;
    }
    sets.emplace_back(k, static_cast<int32_t>(v.get<int64_t>()));
  }
  // Without this stop, a record with no valid entry would go on to delete the progress keys it
  // lacks.
  if (sets.empty()) {
    res.error = "no entry of the record passed the checks";
    return res;
  }
  std::vector<std::string> clears;
  // Tested against the whole snapshot, not the accepted entries: if the record's StarLevel5 is 9
  // and was refused, this device's own value stays instead of being removed.
  for (const std::string& k : store.Keys())
    if (RuleOf(k) && !snap.contains(k)) clears.push_back(k);

  if (store.IsPersistent()) {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::filesystem::path backup = store.path();
    backup += std::string(".before-restore-") + stamp;
    // Two restores in the same second would share a name, so the later one tries the endings "-2",
    // "-3" and so on.
    for (int i = 2; std::filesystem::exists(backup) && i < 100; ++i) {
      backup = store.path();
      backup += std::string(".before-restore-") + stamp + "-" + std::to_string(i);
    }
    if (!store.BackupTo(backup)) {
      res.error = "the store could not be backed up";
      return res;
    }
    res.backup = backup.string();
  }

  const int total = static_cast<int>(sets.size() + clears.size());
  int done = 0;
  // Deletes and sets share no key, since the deleted ones are missing from the snapshot, so their
  // order inside the transaction does not affect the result.
  eng::KeyValueStore::Transaction tx(store);
  for (const std::string& k : clears) {
    store.DeleteKey(k);
    if (step) step(++done, total);
  }
  for (auto& [k, v] : sets) {
    store.SetInt(k, v);
    if (step) step(++done, total);
  }
  if (!tx.Commit()) {
    res.error = "the store refused the restore";
    return res;
  }
  res.ok = true;
  res.written = static_cast<int>(sets.size());
  res.cleared = static_cast<int>(clears.size());
  return res;
}

}  // namespace game
