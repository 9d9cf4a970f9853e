#include "game/services/remote/analytics.hpp"

#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "game/progress/pref_info.hpp"

namespace game {

namespace {
std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}
constexpr size_t kKept = 256;
}  // namespace

void AnalyticsManager::LogEvent(const std::string& name) {
  spdlog::debug("event {}", name);
  eng::Trace::Event("analytics", [&] { return eng::Json{{"name", name}}; });
  auto& e = Events();
  if (e.size() >= kKept) e.erase(e.begin());
  e.push_back(name);
}
void AnalyticsManager::LogLevel(int level, GameMode mode) {
  char t[16];
  std::snprintf(t, sizeof t, "%03d", level);
  const bool replay = PrefInfo1::Get().GetCurrentLevel(mode) >= level;
  const std::string m = mode == GameMode::Normal ? "" : std::string(ModeName(mode)) + "_";
  const std::string name = "level_" + m + (replay ? "_replay_" : "") + t;
  if (mode == GameMode::Special) LogEvent(name + "_0");
  LogEvent(name);
  spdlog::info("LOG LEVEL: {} {} {}", level, ModeName(mode), replay);
}
const std::vector<std::string>& AnalyticsManager::events() { return Events(); }
void AnalyticsManager::Reset() {
  Events().clear();
  didShowFirstInter = false;
}

}  // namespace game
