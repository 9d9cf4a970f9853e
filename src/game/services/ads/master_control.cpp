#include "game/services/ads/master_control.hpp"

namespace game {
namespace {
int g_requests = 0;
}
void MasterControl::ShowInterstitialAd(bool) { ++g_requests; }
int MasterControl::interstitialRequests() { return g_requests; }
}  // namespace game
