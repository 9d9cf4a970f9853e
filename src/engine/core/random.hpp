#pragma once
#include <cstdint>

namespace eng {

// One seeded source for every random draw of play, so a seed and an input script
// replay the same game. SplitMix64 seeding into xoshiro128**-like state (64-bit PCG here).
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    Next();
    state_ += seed ^ 0x9E3779B97F4A7C15ull;
    Next();
  }
  uint32_t Next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
  }
  // Uniform in [0, 1).
  float Value() { return (Next() >> 8) * (1.0f / 16777216.0f); }
  // Uniform real in [lo, hi].
  float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
  // Uniform integer in [lo, hiExclusive), like the engine the game was designed for.
  int RangeInt(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    uint32_t span = static_cast<uint32_t>(hiExclusive - lo);
    return lo + static_cast<int>(Next() % span);
  }
  uint64_t State() const { return state_; }
  // Back to the start of the sequence of the last seed: each level start draws as the first did.
  void Restart() { Seed(seed_); }

  static Random& Global();

 private:
  uint64_t seed_ = 1, state_ = 0, inc_ = 1;
};

}  // namespace eng
