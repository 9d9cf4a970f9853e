/*
 * Names the modes and keeps a mode's levels in order, each also linked to the one after it.
 */
#include "game/level/catalogue.hpp"

namespace game {

const char* ModeName(GameMode m) {
  switch (m) {
    case GameMode::Normal: return "Normal";
    case GameMode::Challenge: return "Challenge";
    case GameMode::Special: return "Special";
    case GameMode::Coin: return "Coin";
  }
  return "Normal";
}

void Data::Add(LevelDataPtr d) {
  // Has to run before push_back, which moves d away and makes it the new back().
  if (!data.empty()) data.back()->next = d;
  data.push_back(std::move(d));
}

LevelDataPtr Data::Get(int level) const {
  if (data.empty()) return nullptr;
  if (level > Count()) return data.back();
  if (level < 1) level = 1;
  return data[static_cast<size_t>(level - 1)];
}

}  // namespace game
