#pragma once
#include <functional>

namespace game {

// Advertising entry points. No ad network exists on the desktop build: interstitial requests
// are counted so the schedule can be checked, and nothing is shown.
struct MasterControl {
  // success: the reward was earned; isOffline: no connection.
  using RewardCallback = std::function<void(bool success, bool isOffline)>;

  static void ShowInterstitialAd(bool overwrite);
  static int interstitialRequests();
  // Rewarded requests are answered on the next frame. In test mode (the controller's isTest)
  // the reward is granted; otherwise `rewardedAvailable` decides, true on the desktop where
  // there is no advertisement to sit through.
  static void ShowRewardedAd(RewardCallback callback);
  static int rewardedRequests();
  static inline bool rewardedAvailable = true;
  // Levels started, for the interstitial schedule.
  static inline int countGame = 0;
  // Resets the counters (a new run of the game in the same process).
  static void Reset();  // also the game count
};

}  // namespace game
