/*
 * Decides whether an interstitial may be shown. LoadAdRule reads the lists from the store through
 * ParseIntList, and AllowInterstitial uses the player's next level to choose a bracket, whose
 * entries in the play and time lists set the limits.
 */
#include "game/services/ads/ad_rule.hpp"

#include <algorithm>
#include <charconv>

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"

namespace game {

namespace {
constexpr int kNormalLevels = 402;
constexpr size_t kMaxEntries = 64;
}  // namespace

std::optional<std::vector<int>> ParseIntList(const std::string& text) {
  std::vector<int> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    int v = 0;
    auto r = std::from_chars(p, end, v);
    // Also refuses an empty item, as after the comma in "3,", a number too large for int, and a
    // 65th entry.
    if (r.ec != std::errc() || out.size() >= kMaxEntries) return std::nullopt;
    out.push_back(v);
    if (r.ptr == end) return out;
    if (*r.ptr != ',') return std::nullopt;
    p = r.ptr + 1;
  }
}

AdRule LoadAdRule(const eng::KeyValueStore& store) {
  AdRule rule;
  auto list = [&](const char* key, std::vector<int>& into) {
    if (!store.HasKey(key)) return;
    const std::string text = store.GetString(key, "");
    if (auto v = ParseIntList(text)) into = *v;
    else eng::log::Warn("ad rule: {} = \"{}\" is not a list of integers; the default stays", key, text);
  };
  list("AdSetting_level", rule.level);
  list("AdSetting_play", rule.play);
  list("AdSetting_time_normal", rule.time);
  rule.timeReward = store.GetInt("AdSetting_time_reward", rule.timeReward);
  return rule;
}

bool AllowInterstitial(const AdRule& rule, const InterstitialAsk& ask) {
  const int level = std::min(ask.currentLevel + 1, kNormalLevels);
  const auto& th = rule.level;
  if (th.empty()) {
    eng::log::Info("Error: the ad level list is empty");
    return false;
  }
  if (level < th[0]) return false;
  // The bracket is known only once every threshold below it was read.
  size_t bracket = 0;
  // Level 40 with the default thresholds passes 15 and 35 and stops at 60, giving bracket 2.
  while (bracket < 3) {
    if (bracket + 1 >= th.size()) {
      eng::log::Info("Error: the ad level list has only {} entries", th.size());
      return false;
    }
    if (level < th[bracket + 1]) break;
    ++bracket;
  }
  if (bracket >= rule.play.size() || bracket >= rule.time.size()) {
    eng::log::Info("Error: the ad play or time list has no entry {}", bracket);
    return false;
  }
  const double gap = rule.time[bracket] + (ask.isReward ? rule.timeReward : 0);
  // Either limit is enough. With the defaults, in bracket 2 after a reward, that is 2 levels
  // started or 50 + 15 = 65 seconds.
  return ask.countGame >= rule.play[bracket] || ask.elapsed >= gap;
}

}  // namespace game
