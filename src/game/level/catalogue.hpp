#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace game {

enum class GameMode : int32_t { Normal = 0, Challenge = 1, Special = 2, Coin = 3 };
const char* ModeName(GameMode m);  // the enumerator name, used in stored keys and events
constexpr int kTotalMode = 4;

// A level's identity within its mode. Shared, never copied: the catalogue's instances are
// compared with Equals and chained through next.
class LevelData {
 public:
  LevelData(int level, GameMode mode) : level(level), mode(mode) {}
  int level;
  GameMode mode;
  std::shared_ptr<LevelData> next;
  bool Equals(const LevelData& o) const { return level == o.level && mode == o.mode; }
};
using LevelDataPtr = std::shared_ptr<LevelData>;
inline LevelDataPtr MakeLevelData(int level, GameMode mode) { return std::make_shared<LevelData>(level, mode); }

// The ordered levels of one mode.
class Data {
 public:
  void Add(LevelDataPtr d);
  // 1-based; a number past the end gives the last level.
  LevelDataPtr Get(int level) const;
  int Count() const { return static_cast<int>(data.size()); }
  std::vector<LevelDataPtr> data;
};

using Catalogue = std::array<std::shared_ptr<Data>, kTotalMode>;

// Chapters of the normal mode in the catalogue: 12 levels each, the last one may be short.
int ChapterCount();

}  // namespace game
