#pragma once
// What the in-game screens read from the mode variants of level maps. The round-based maps
// (challenge and special) and the coin map implement these; a plain map implements neither.

namespace game {

class IRoundMap {
 public:
  virtual ~IRoundMap() = default;
  // Challenge maps: the tops of the rounds after the first.
  virtual int StartPointCount() const = 0;
  // Special maps: the round the level resumes at.
  virtual int Round() const = 0;
  // Special maps: skips the round in play (the last one finishes the level).
  virtual void NextRound() = 0;
};

class ICoinMap {
 public:
  virtual ~ICoinMap() = default;
  // Coins collected in this play.
  virtual int Coin() const = 0;
};

}  // namespace game
