/*
 * Schedules banner, interstitial and rewarded advertisements over a chain of adapters. Show
 * requests raise flags or start loads; Step, once a frame, lets the adapters run, matches the
 * flags with the adapter that has an advertisement loaded, and shows it. The adapters answer
 * through InterstitialCallback, OnRewarded, OnFail and OnRewardClosedEarly, and reward answers
 * travel on to MasterControl. A stored time stamp and a game count feed the interstitial rule;
 * both are reset when an interstitial ends or a reward is earned.
 */
#include "game/services/ads/master_ads_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/device.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"

namespace game {

namespace {
constexpr const char* kStamp = "TimeToShowAds";

TimePoint OldStamp() {
  static const TimePoint t = *ParseDate("1990-01-01 00:00:00");
  return t;
}
// Elapsed time is counted from this stamp, so a positive argument puts it in the future: ten
// seconds after Stamp(30), isAllowShowInter gets an elapsed of -20.
void Stamp(int secondsAhead) {
  PrefInfo::SetDate(kStamp, eng::Device().Now() + std::chrono::seconds(secondsAhead));
}
}  // namespace

MasterAdsController::MasterAdsController(std::vector<std::unique_ptr<IAdsController>> chain)
    : chain_(std::move(chain)) {}
MasterAdsController::~MasterAdsController() = default;

void MasterAdsController::StartRun() {
  Prefs().DeleteKey(kStamp);
  Stamp(0);
  LoadRule();
}

void MasterAdsController::Init() {
  eng::log::Info("INIT ADS CONTROLLER");
  for (size_t i = 0; i < chain_.size(); ++i) {
    if (i > 0) chain_[i - 1]->SetNext(chain_[i].get());
    // An adapter may call back inside its own Init, as HouseAds does, so this only raises a flag;
    // Step starts the loads once the whole chain is linked.
    chain_[i]->Init(this, [this] { isInit = true; });
  }
  LoadRule();
}

void MasterAdsController::LoadRule() { rule = LoadAdRule(Prefs()); }

void MasterAdsController::Step(double realNow, float realDt) {
  // Adapters go first: one that finishes loading now fills its currentLoaded pointer in time for a
  // request waiting below.
  for (auto& a : chain_) a->Step(realNow);
  if (isInit) {
    isInit = false;
    eng::log::Info("ads: the network is ready");
    LoadInterstitial();
    LoadRewardedVideo();
    ShowBanner();
  }
  if (interstitialTimer > 0) interstitialTimer -= realDt;
  if (showBanner) {
    showBanner = false;
    if (auto* l = last()) l->ShowBanner();
  }
  if (currentLoadedInterstitialCtr && showInterstitial) {
    IAdsController* a = currentLoadedInterstitialCtr;
    showInterstitial = false;
    currentLoadedInterstitialCtr = nullptr;
    // One that can no longer be shown ends the request like a failed load.
    if (!a->ShowInterstitial()) InterstitialCallback(false);
  }
  if (showReward) {
    if (currentLoadedRewardCtr) {
      IAdsController* a = currentLoadedRewardCtr;
      eng::log::Info("CTR: AD IS LOADED");
      showReward = false;
      currentLoadedRewardCtr = nullptr;
      if (a->ShowRewardedVideo()) {
        SetRewardUser();
      } else {
        // The caller hears of it rather than waiting for nothing.
        MasterControl::OnFail();
        LoadRewardedVideo();
      }
    } else if ((rewardedAdWaitTime += realDt) > 3) {
      eng::log::Info("CTR: AD IS FAILED TO LOAD2");
      rewardedAdWaitTime = 0;
    }
  }
  // Raised by InterstitialCallback(true), so the gap and the game count restart when the
  // advertisement ends, not when it was asked for.
  if (chk_) {
    chk_ = false;
    Stamp(0);
    AnalyticsManager::LogEvent("ADS_INTERSTITIAL");
    PrefInfo::SetInterShowCount(PrefInfo::GetInterShowCount() + 1);
    ResetCountGame();
  }
  // A failed interstitial restarts the gap and the count too, but is not added to the shown count.
  if (chk2_) {
    chk2_ = false;
    Stamp(0);
    ResetCountGame();
  }
}

bool MasterAdsController::ShowInterstitial() {
  eng::log::Info("-------------------------SHOW INTERSTITIAL AD: !!!!--------------------");
  if (!isAllowShowInter(false)) {
    eng::log::Info("-<<<<<<<<<<<<<<<<<<<<NOT ALLOW SHOW INTERSTITIAL AD: !!!!");
    return false;
  }
  if (currentLoadedInterstitialCtr) {
    Prefs().DeleteKey(kStamp);
    showInterstitial = true;
  } else {
    // With nothing loaded, this request only starts a load and showInterstitial stays false. The
    // true returned below means that the rule allowed the request, not that an advertisement will
    // open.
    LoadInterstitial();
  }
  return true;
}

bool MasterAdsController::isAllowShowInter(bool overwrite) {
  if (overwrite) return true;
  InterstitialAsk ask;
  ask.currentLevel = PrefInfo1::Get().GetCurrentLevel(GameMode::Normal);
  ask.countGame = MasterControl::countGame;
  const TimePoint stamp = PrefInfo::GetDate(kStamp, OldStamp());
  ask.elapsed = std::chrono::duration<double>(eng::Device().Now() - stamp).count();
  ask.isReward = isReward;
  return AllowInterstitial(rule, ask);
}

void MasterAdsController::InterstitialCallback(bool showResult) {
  eng::log::Info("CALL BACK {}", showResult);
  isReward = false;
  (showResult ? chk_ : chk2_) = true;
  OnAdClosed();
}

void MasterAdsController::LoadInterstitial() {
  if (currentLoadedInterstitialCtr) return;
  if (auto* f = first()) f->LoadInterstitial();
}

bool MasterAdsController::IsInterstitialReady() { return first() && first()->IsInterstitialReady(); }

void MasterAdsController::ShowRewardedVideo() {
  eng::log::Info("SHOW REWARD MAC");
  rewardedAdWaitTime = 0;
  showReward = true;
  // Marked already here, so the interstitial rule sees isReward before Step opens the
  // advertisement.
  if (currentLoadedRewardCtr) SetRewardUser();
  else LoadRewardedVideo();
}

void MasterAdsController::LoadRewardedVideo() {
  if (currentLoadedRewardCtr) return;
  eng::log::Info("LOAD REWARD MAC");
  if (auto* f = first()) f->LoadRewardedVideo();
}

void MasterAdsController::OnRewarded() {
  eng::log::Info("ON REWARD MAC");
  MasterControl::OnRewardedAd(false);
  LoadRewardedVideo();
  // Replaces the 30-second stamp from SetRewardUser: the gap now starts rule.timeReward seconds
  // from now.
  Stamp(rule.timeReward);
  ResetCountGame();
}

void MasterAdsController::OnFail() {
  eng::log::Info("MASTERAD CONTROLLER ONFAIL");
  // Dropped before the caller is answered: a callback that asks again at once sets it anew, and
  // that request survives.
  showReward = false;
  MasterControl::OnFail();
  LoadRewardedVideo();
}

void MasterAdsController::OnRewardClosedEarly() {
  MasterControl::OnFail();
  OnAdClosed();
  LoadRewardedVideo();
}

void MasterAdsController::SetRewardUser() {
  isReward = true;
  Stamp(30);
}

bool MasterAdsController::ShowBanner() {
  showBanner = true;
  // Loading may fill currentLoadedBannerCtr at once, but the showing itself waits for the next
  // Step.
  if (!currentLoadedBannerCtr) LoadBanner();
  return true;
}
void MasterAdsController::HideBanner() {
  if (auto* f = first()) f->HideBanner();
}
void MasterAdsController::LoadBanner() {
  if (auto* f = first()) f->LoadBanner();
}

void MasterAdsController::ResetCountGame() {
  MasterControl::countGame = 0;
  Prefs().SetInt("CountGameToShowAds", 0);
}

void MasterAdsController::OnAdOpened() {
  adOnScreen_ = true;
  eng::Trace::Event("ad_open", [] { return eng::Json{}; });
}

void MasterAdsController::OnAdClosed() { adOnScreen_ = false; }

}  // namespace game
