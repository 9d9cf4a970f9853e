#pragma once
// The hint: the level's stored winning script played as a demonstration on the live level.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/input/input.hpp"
#include "game/level/catalogue.hpp"

namespace game {

// Coins a hint costs after a level's first (free) one, unless the stored "HintPrice" says
// otherwise (a remote setting).
constexpr int kDefaultHintPrice = 30;
int HintPrice();
// Hints already taken on a level (stored as "HintUse_<level><mode>").
int HintUses(const LevelData& d);
// The stored winning script of a level (levels/<mode>/NNN.win.txt under the data folder).
std::string WinScriptPath(GameMode mode, int level);

// Lives on the HUD. Request() restarts the level and feeds the script's pointer events at
// their frames counted from that restart, as a stored script is played anywhere else, while
// the player's own pointer is ignored (keys still work; a headless script pauses). A hand follows the scripted pointer;
// the blade trail is the real one. The demonstration's win is never stored; two game seconds
// after the outcome the level restarts for the player, a special level at the round it was at.
class HintDemo : public eng::Component {
  SF_COMPONENT(HintDemo)
 public:
  // Seconds of game time the outcome is watched before the level restarts for the player.
  static constexpr float kWatchSeconds = 2.0f;
  // Frames of game time after the script's last event with no outcome before the
  // demonstration gives up: 30 s, as long as any level is given to be played through.
  static constexpr int kPatienceFrames = 1800;

  eng::Handle<eng::GameObject> hand;
  eng::Handle<eng::GameObject> button;
  // "playing" while it runs, "asking" while a rewarded advertisement pays for it, "paid"
  // while that advertisement is still on screen, else how
  // the last one ended: "won", "lost", "none" (no outcome in time), "stopped" (the level was
  // left or restarted), "refused" (the advertisement was not watched to its end, or the level
  // was left meanwhile), "missing" (no stored script); empty before the first.
  std::string state;
  int lastPrice = 0;     // coins the last hint cost
  std::string lastPaid;  // how: "free" (a level's first), "coins", "ad"
  // Called with the price when a hint the coins could not pay is not paid by an advertisement
  // either (the scene shows its notice).
  std::function<void(int price)> onRefused;

  // The HUD's hint button: the level's first hint is free; a later one takes its price in
  // coins, or, with too few coins, asks for a rewarded advertisement and starts once one has
  // been watched to its end (in a later frame). False, with nothing spent, when it cannot
  // start or ask.
  bool Request();
  // The demonstration without payment or count (the level checker plays every level's).
  bool Demonstrate();
  bool playing() const { return state == "playing"; }

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Finish(const std::string& how, bool restart);
  bool AskForAd(const LevelData& d, int price);
  void StartPaid();
  void Counted(const LevelData& d, int price, const char* paid);
  void Unhook();
  void Restart(int round);
  eng::InputScript script_;
  std::function<void(uint64_t)> previousHook_;
  bool hooked_ = false;
  int round_ = 0;          // a special level's round when the hint was asked for
  LevelData paidFor_{0, GameMode::Normal};  // the level an advertisement paid a hint on
  uint64_t lastFrame_ = 0; // play frame of the script's last event
  float watched_ = -1;     // game seconds since the outcome, once there is one
};

}  // namespace game
