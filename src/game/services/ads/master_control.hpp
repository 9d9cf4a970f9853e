#pragma once
// Advertising entry points that every screen calls; they forward to the run's scheduler.
#include <functional>
#include <memory>

namespace game {

class MasterAdsController;
class IAdsController;

struct MasterControl {
  // The answer of a rewarded request: success is true once the advertisement was watched to
  // its end, false when it failed to load, could not be shown or was closed early; isOffline
  // is always false here. Each request is answered at most once, and only the newest one: a
  // second request before the first is answered replaces it (the first then hears nothing).
  // Answers arrive in a later frame, never inside ShowRewardedAd. With no network a request
  // may stay unanswered until an advertisement loads.
  using RewardCallback = std::function<void(bool success, bool isOffline)>;

  // Asks for an interstitial; true when the rule allows one (shown now or once it loads).
  static bool ShowInterstitialAd(bool overwrite);
  // Asks for a rewarded advertisement. With the test switch on (Controller::isTest) the
  // reward is granted on the next frame without an advertisement.
  static void ShowRewardedAd(RewardCallback callback);
  static void ShowBanner();
  static void HideBanner();
  // Whether a rewarded advertisement is loaded and could be shown now (always with the test
  // switch on).
  static bool RewardedReady();
  // Whether a full-screen advertisement is on screen (reminders are not scheduled then).
  static bool AdOnScreen();

  // Calls from the scheduler.
  static void OnRewardedAd(bool isOffline);
  static void OnFail();

  // The run's scheduler, started with `adapter` (null: none, every request stays pending).
  static void Install(std::unique_ptr<IAdsController> adapter);
  static MasterAdsController* Scheduler();
  // The main scene started: the interstitial gap counts from now.
  static void Start();
  // Once a frame, from the services phase.
  static void Step();

  static int interstitialRequests();
  static int rewardedRequests();
  // Levels started since the last advertisement (the interstitial rule's level count).
  static inline int countGame = 0;
  // Drops the scheduler, the pending callback and the counters (a new run in the process).
  static void Reset();
};

}  // namespace game
