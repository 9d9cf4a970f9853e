#pragma once
// What the composer's blocks share across its files: its draws, the view, and the parts of a
// level under composition.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/sim/generator.hpp"

namespace game::gen_kit {

// The portrait view in world units, below the HUD.
constexpr float kLeft = -5.4f, kRight = 5.4f, kTop = 7.4f, kBottom = -9.6f;

// Draws of the composer: its own arithmetic, so a seed gives the same level on every machine.
struct Draw {
  uint64_t s;
  explicit Draw(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Multiples of 0.05 in [lo, hi]: level files stay short and readable.
  float Range(float lo, float hi) {
    const int steps = std::max(0, static_cast<int>(std::lround((hi - lo) / 0.05f)));
    return lo + 0.05f * static_cast<float>(Next() % static_cast<uint64_t>(steps + 1));
  }
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  template <typename T>
  const T& Pick(const std::vector<T>& v) { return v[Next() % v.size()]; }
};

inline float R2(float v) { return std::round(v * 100.0f) / 100.0f; }
inline nlohmann::ordered_json P(eng::Vec2 v) { return nlohmann::ordered_json::array({R2(v.x), R2(v.y)}); }

// The level file's two lists and the shapes beside them, as a block adds to them.
struct Parts {
  nlohmann::ordered_json& dynamic;
  nlohmann::ordered_json& statics;
  std::vector<Shape>& shapes;
  int& n;  // the last number given to a piece's name
};

// The floor the pins stand on, as the composer laid it: the ball arrives from side `s` and
// rolls towards -s, from `from` past the pins (`outerPin` nearest it, `innerPin` nearest the
// wall) to the wall.
struct PinFloor {
  float s, from, y, outerPin, innerPin;
};

// Blockers and blasts before the pins (glass, bomb, TNT) that the recipe allows; the blocks
// used are added to `blocks`.
void AddBlastBlocks(const Recipe& r, Draw& d, Parts parts, const PinFloor& f, std::vector<std::string>& blocks);

}  // namespace game::gen_kit
