#pragma once
// A scripted ad network for tests that drive the game (see ScriptAds for the format).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_control.hpp"

namespace game::testing_ads {

// Every rewarded advertisement loads and is watched to its end.
inline const char* const kAlwaysPays = "rewarded loaded\nrewarded finished\nrepeat\n";
// Every rewarded advertisement fails to load.
inline const char* const kAlwaysFails = "rewarded failed\nrepeat\n";

// Starts the run's scheduler on `script`; call once the runtime exists.
inline ScriptAds* UseScriptedAds(const std::string& script) {
  std::unique_ptr<ScriptAds> ads;
  EXPECT_EQ(ScriptAds::Parse(script, ads), "");
  ScriptAds* raw = ads.get();
  MasterControl::Install(std::move(ads));
  return raw;
}

}  // namespace game::testing_ads
