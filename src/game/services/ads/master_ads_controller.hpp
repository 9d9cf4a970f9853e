#pragma once
// The ad scheduler: owns the adapter chain, keeps which adapter has an advertisement ready,
// applies the interstitial rule and turns the adapters' answers into the callers' callbacks.
// Main thread only; Step runs once a frame (from the services phase).
#include <memory>
#include <vector>

#include "game/services/ads/ad_rule.hpp"
#include "game/services/ads/ads_controller.hpp"

namespace game {

class MasterAdsController {
 public:
  explicit MasterAdsController(std::vector<std::unique_ptr<IAdsController>> chain);
  ~MasterAdsController();

  // Starts every adapter and reads the rule.
  void Init();
  // The main scene is up: the time gap starts now, and the rule is read again (the remote
  // settings have landed by then).
  void StartRun();
  void LoadRule();
  void Step(double realNow, float realDt);

  bool ShowInterstitial();
  bool isAllowShowInter(bool overwrite);
  // The interstitial ended: closed after showing (true), or failed to load or show (false).
  void InterstitialCallback(bool showResult);
  void LoadInterstitial();
  bool IsInterstitialReady();

  void ShowRewardedVideo();
  void LoadRewardedVideo();
  void OnRewarded();
  void OnFail();
  void OnRewardClosedEarly();
  void SetRewardUser();

  // A countdown in real seconds that callers may set and read; the interstitial rule ignores it.
  void SetInterstitialTimer(float seconds) { interstitialTimer = seconds; }
  float GetInterstitialTimer() const { return interstitialTimer; }
  bool CanPlayInterstitialAd() const { return interstitialTimer <= 0; }

  bool ShowBanner();
  void HideBanner();
  void LoadBanner();
  void ResetCountGame();

  // An adapter opened a full-screen advertisement: reminders wait until it ends.
  void OnAdOpened();
  // A rewarded advertisement left the screen (after its reward, or early through OnRewardClosedEarly).
  void OnAdClosed();

  IAdsController* currentLoadedBannerCtr = nullptr;
  IAdsController* currentLoadedInterstitialCtr = nullptr;
  IAdsController* currentLoadedRewardCtr = nullptr;
  bool showBanner = false, showInterstitial = false, showReward = false;
  bool isInit = false;
  bool isReward = false;
  float rewardedAdWaitTime = 0;
  float interstitialTimer = 0;
  AdRule rule;

  IAdsController* first() const { return chain_.empty() ? nullptr : chain_.front().get(); }
  IAdsController* last() const { return chain_.empty() ? nullptr : chain_.back().get(); }
  // Whether a full-screen advertisement is on screen.
  bool adOnScreen() const { return adOnScreen_; }

 private:
  std::vector<std::unique_ptr<IAdsController>> chain_;
  bool chk_ = false, chk2_ = false;
  bool adOnScreen_ = false;
};

}  // namespace game
