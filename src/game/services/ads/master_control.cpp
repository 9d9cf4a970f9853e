#include "game/services/ads/master_control.hpp"

#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/controller.hpp"

namespace game {
namespace {
int g_requests = 0;
int g_rewarded = 0;
}  // namespace
void MasterControl::ShowInterstitialAd(bool overwrite) {
  ++g_requests;
  eng::Trace::Event("ad_request", [&] { return eng::Json{{"kind", "interstitial"}, {"overwrite", overwrite}}; });
}
int MasterControl::interstitialRequests() { return g_requests; }
int MasterControl::rewardedRequests() { return g_rewarded; }
void MasterControl::Reset() {
  g_requests = g_rewarded = 0;
  countGame = 0;
}

void MasterControl::ShowRewardedAd(RewardCallback callback) {
  ++g_rewarded;
  eng::Trace::Event("ad_request", [] { return eng::Json{{"kind", "rewarded"}}; });
  if (!callback) return;
  const bool grant = (Controller::Instance && Controller::Instance->isTest) || rewardedAvailable;
  // Outside answers reach the game on the main loop, never inside the caller.
  eng::CallNextFrame([callback = std::move(callback), grant] {
    eng::Trace::Event("ad_answer", [&] { return eng::Json{{"kind", "rewarded"}, {"success", grant}, {"isOffline", false}}; });
    callback(grant, false);
  });
}
}  // namespace game
