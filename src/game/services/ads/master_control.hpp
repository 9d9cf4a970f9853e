#pragma once

namespace game {

// Advertising entry points. No ad network exists on the desktop build yet: requests are
// counted so the schedule can be checked, and nothing is shown.
struct MasterControl {
  static void ShowInterstitialAd(bool overwrite);
  static int interstitialRequests();
};

}  // namespace game
