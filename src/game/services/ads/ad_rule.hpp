#pragma once
// When an interstitial may be shown: a pure rule of the player's progress bracket, the levels
// started since the last advertisement and the seconds since it.
#include <optional>
#include <string>
#include <vector>

namespace eng {
class KeyValueStore;
}

namespace game {

// "3,15,35" -> {3, 15, 35}; nullopt for anything that is not a comma-separated list of
// decimal integers (an empty text included).
std::optional<std::vector<int>> ParseIntList(const std::string& text);

struct AdRule {
  std::vector<int> level{3, 15, 35, 60, 100};  // "AdSetting_level": bracket thresholds L0..L4
  std::vector<int> play{3, 2, 2, 2, 2};        // "AdSetting_play": levels started, by bracket
  std::vector<int> time{45, 45, 50, 55, 55};   // "AdSetting_time_normal": seconds, by bracket
  int timeReward = 15;                         // "AdSetting_time_reward": seconds added after a reward
};

// Reads the rule from the store. A key that does not read is logged with its value and keeps
// its default; the others still apply.
AdRule LoadAdRule(const eng::KeyValueStore& store);

struct InterstitialAsk {
  int currentLevel = 0;     // the normal mode's current level (the next to play is one more)
  int countGame = 0;        // levels started since the last advertisement
  double elapsed = 0;       // seconds since "TimeToShowAds"; negative when it lies ahead
  bool isReward = false;    // a rewarded advertisement was shown since the last interstitial
};

// Whether an interstitial may be shown. A list too short for the player's bracket refuses
// (logged), as does anything below the first threshold.
bool AllowInterstitial(const AdRule& rule, const InterstitialAsk& ask);

}  // namespace game
