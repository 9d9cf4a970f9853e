/*
 * Gives the game one static entry point for advertisements over a single scheduler, which Install
 * creates and Reset destroys. A rewarded request parks its callback here; the scheduler later
 * answers it through OnRewardedAd or OnFail, and the first answer empties the slot, so a request
 * is answered at most once. AdsPump drives the scheduler through Step. Until Install runs there is
 * no scheduler, so the calls that need one check for null first.
 */
#include "game/services/ads/master_control.hpp"

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"
#include "engine/time/routine.hpp"
#include "engine/time/time.hpp"
#include "game/flow/controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"

namespace game {
namespace {
// Both counters count the calls themselves, including those that the rule refuses or that test
// mode answers.
int g_requests = 0;
int g_rewarded = 0;
MasterControl::RewardCallback g_rewardCallBack;

// Steps the scheduler once a frame, with the other services' answers.
class AdsPump : public eng::Subsystem {
 public:
  void ServicesPhase() override { MasterControl::Step(); }
};

std::unique_ptr<MasterAdsController>& TheScheduler() {
  static std::unique_ptr<MasterAdsController> s;
  return s;
}
}  // namespace

bool MasterControl::ShowInterstitialAd(bool overwrite) {
  ++g_requests;
  eng::Trace::Event("ad_request", [&] { return eng::Json{{"kind", "interstitial"}, {"overwrite", overwrite}}; });
  auto* s = Scheduler();
  return s && s->ShowInterstitial();
}

void MasterControl::ShowRewardedAd(RewardCallback callback) {
  ++g_rewarded;
  eng::Trace::Event("ad_request", [] { return eng::Json{{"kind", "rewarded"}}; });
  if (Controller::Instance && Controller::Instance->isTest) {
    if (!callback) return;
    // Test mode shows nothing and answers on the next frame, so the request has returned before
    // the callback runs.
    eng::CallNextFrame([callback = std::move(callback)] {
      eng::Trace::Event("ad_answer", [] { return eng::Json{{"kind", "rewarded"}, {"success", true}, {"isOffline", false}}; });
      callback(true, false);
    });
    return;
  }
  // Stored before the scheduler is asked, so an answer that comes during the call finds it.
  g_rewardCallBack = std::move(callback);
  if (auto* s = Scheduler()) s->ShowRewardedVideo();
}

void MasterControl::OnRewardedAd(bool isOffline) {
  if (!g_rewardCallBack) return;
  eng::log::Info("ON REWARD CALLBACK");
  // Cleared before the call: a callback that asks again must not lose its new request.
  RewardCallback cb = std::move(g_rewardCallBack);
  // A moved-from std::function holds an unspecified value, so this assignment is what makes the
  // empty test in OnFail reliable.
  g_rewardCallBack = nullptr;
  eng::Trace::Event("ad_answer", [&] { return eng::Json{{"kind", "rewarded"}, {"success", true}, {"isOffline", isOffline}}; });
  cb(true, isOffline);
}

void MasterControl::OnFail() {
  if (!g_rewardCallBack) return;
  eng::Trace::Event("ad_answer", [] { return eng::Json{{"kind", "rewarded"}, {"success", false}, {"isOffline", false}}; });
  // A failure ends the request: background reloads that fail later must not answer it again.
  RewardCallback cb = std::move(g_rewardCallBack);
  g_rewardCallBack = nullptr;
  cb(false, false);
}

void MasterControl::ShowBanner() {
  if (auto* s = Scheduler()) s->ShowBanner();
}
void MasterControl::HideBanner() {
  if (auto* s = Scheduler()) s->HideBanner();
}
bool MasterControl::AdOnScreen() { return Scheduler() && Scheduler()->adOnScreen(); }

bool MasterControl::RewardedReady() {
  if (Controller::Instance && Controller::Instance->isTest) return true;
  return Scheduler() && Scheduler()->currentLoadedRewardCtr != nullptr;
}

void MasterControl::Install(std::unique_ptr<IAdsController> adapter) {
  std::vector<std::unique_ptr<IAdsController>> chain;
  // A null adapter leaves the chain empty: first() and last() then give null, and loads do
  // nothing.
  if (adapter) chain.push_back(std::move(adapter));
  TheScheduler() = std::make_unique<MasterAdsController>(std::move(chain));
  // The pump keeps no pointer and looks the scheduler up each frame, so one installed later is
  // stepped as well.
  if (eng::Runtime::Exists()) eng::Runtime::Get().Sub<AdsPump>();
  TheScheduler()->Init();
}
MasterAdsController* MasterControl::Scheduler() { return TheScheduler().get(); }
void MasterControl::Start() {
  if (auto* s = Scheduler()) s->StartRun();
}

void MasterControl::Step() {
  // Unscaled time keeps the waits and countdowns going while the game is paused.
  if (auto* s = Scheduler()) s->Step(eng::Time::unscaledTime(), eng::Time::unscaledDeltaTime());
}

int MasterControl::interstitialRequests() { return g_requests; }
int MasterControl::rewardedRequests() { return g_rewarded; }
void MasterControl::Reset() {
  g_requests = g_rewarded = 0;
  countGame = 0;
  g_rewardCallBack = nullptr;
  TheScheduler().reset();
}
}  // namespace game
