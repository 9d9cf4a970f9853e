#pragma once
// What the in-game screens read from the mode variants of level maps, and what those maps
// tell the HUD. The round-based maps (challenge and special) and the coin map implement the
// map side; a plain map implements none of it.

namespace eng {
class GameObject;
}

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
  // One coin picked up by the level's ball.
  virtual void AddCoin() = 0;
};

// Special maps, as the in-level stars see them.
class IStarMap {
 public:
  virtual ~IStarMap() = default;
  // Stars already collected in the round in play (0 to 2): the HUD slot the next one fills.
  virtual int CurrentStar() const = 0;
  virtual int CurrentRound() const = 0;
  // Counts `star` for its own round; false (and nothing counted) when that round is not in
  // play or the level has ended.
  virtual bool AddStar(const eng::GameObject* star) = 0;
};

// The HUD as the round-based maps drive it; the level-play controller hands it out.
class IRoundDisplay {
 public:
  virtual ~IRoundDisplay() = default;
  virtual void UpdateRound(int r) = 0;
  virtual void ResetStar() = 0;
  virtual void ActiveBonusPopUp() = 0;
  // The HUD slot of star `index` of the round, or null.
  virtual eng::GameObject* GetMarkSpecial(int index) const = 0;
};

}  // namespace game
