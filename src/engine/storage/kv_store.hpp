#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace eng {

// The persistent settings store: 32-bit integers, 32-bit floats and text under text keys.
//
// Reads come from an in-memory copy (cheap enough for every frame); every write goes
// straight to SQLite as its own committed statement (WAL, synchronous=FULL), or with the
// others of its Transaction, so a crash or kill at any moment leaves the file as it was
// after the last write (or transaction) that returned.
//
// Kinds are strict: a key holds exactly one kind, and reading it as another kind (an
// integer as float included) returns the caller's default. Setting a key to another kind
// replaces it.
//
// Open() never fails. A damaged file (not a database, an unknown header write version,
// failed integrity_check, unknown schema, a key stored twice) is renamed to
// "<name>.corrupt-<UTC time>" next to it (with its -wal/-shm), and a fresh store is created
// in its place. A healthy file that cannot be written (read-only) is read and kept as it
// is: IsReadOnly(), writes then change only this session's values. One that cannot be
// read at all (locked by another process, unreadable, a folder in place of its -wal) is
// left alone and the store runs empty in memory; OpenProblem() says why. Stored entries of
// the wrong shape or size (a hand-edited file) are skipped on load.
//
// The open file is held with an exclusive lock: the cache is only valid while nobody
// else writes. Not thread-safe; use it from one thread.
class KeyValueStore {
 public:
  static constexpr size_t kMaxKeyBytes = 256;
  static constexpr size_t kMaxTextBytes = 64 * 1024;

  // A store with no file behind it (tests, tools); same as InMemory().
  KeyValueStore();
  ~KeyValueStore();
  KeyValueStore(KeyValueStore&&) noexcept;
  KeyValueStore& operator=(KeyValueStore&&) noexcept;
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens or creates the store at `file`, creating missing folders.
  static KeyValueStore Open(const std::filesystem::path& file);
  static KeyValueStore InMemory() { return KeyValueStore(); }

  int32_t GetInt(std::string_view key, int32_t def = 0) const;
  float GetFloat(std::string_view key, float def = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view def = {}) const;
  bool HasKey(std::string_view key) const;

  // False (and logged) when the key is empty or over kMaxKeyBytes, the text is over
  // kMaxTextBytes, the float is not finite, or the write failed; the old value then stays.
  // Setting the value a key already holds writes nothing.
  bool SetInt(std::string_view key, int32_t value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  // False only when the write failed; deleting a missing key succeeds.
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Folds the write-ahead log into the main file (clean quit). Writes are durable without it.
  bool Flush();
  // Writes a consistent copy of the file to `file` (which must not exist): what a restore
  // keeps before it replaces the progress. True with nothing written for a store without a
  // file. Not inside a transaction.
  bool BackupTo(const std::filesystem::path& file);

  // Groups writes so they land together: none of them is on disk until Commit() returns
  // true, and a transaction left without Commit (or whose commit failed) undoes every one
  // of them, in the file and in what reads return. Reads inside see the writes made so far.
  // A transaction opened inside another joins it; only the outermost one commits, and a
  // failure anywhere inside makes the whole of it roll back.
  // Kept to this on purpose (begin on construction, Commit, roll back on destruction): the
  // shop's purchases, a win, a skip and a cloud restore all stand on it, so grow it only
  // with care.
  class Transaction {
   public:
    explicit Transaction(KeyValueStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // True when every write inside reached the file (or the memory store) and, for the
    // outermost, the commit did. Once called, the destructor does nothing.
    bool Commit();

   private:
    KeyValueStore& store_;
    bool done_ = false;
  };

  bool IsPersistent() const { return db_ != nullptr; }
  // The values came from a healthy file that cannot be written; nothing will be saved.
  bool IsReadOnly() const { return readOnly_; }
  // Why the file is not open for writing, or empty when it is (or no file was asked for).
  const std::string& OpenProblem() const { return problem_; }
  const std::filesystem::path& path() const { return path_; }
  // Where a damaged file was moved by Open(), or empty.
  const std::filesystem::path& RecoveredFrom() const { return recoveredFrom_; }
  size_t size() const { return values_.size(); }
  // The keys held, in sorted order, and the kind each holds (for state dumps and tools).
  enum class Kind { None, Int, Float, Text };
  std::vector<std::string> Keys() const;
  Kind KindOf(std::string_view key) const;

 private:
  struct Db;
  using Value = std::variant<int32_t, float, std::string>;
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

  bool Set(std::string_view key, Value value);
  const Value* Find(std::string_view key) const;
  // Notes what `key` held before a write inside a transaction, so a rollback can restore it.
  void Remember(std::string_view key);
  void Begin();
  bool End(bool commit);

  std::unique_ptr<Db> db_;
  Map values_;
  std::filesystem::path path_, recoveredFrom_;
  bool readOnly_ = false;
  std::string problem_;
  int txDepth_ = 0;
  bool txFailed_ = false;
  std::vector<std::pair<std::string, std::optional<Value>>> undo_;
};

}  // namespace eng
