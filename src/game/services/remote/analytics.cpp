/*
 * Records named game events, uploads them in batches, and keeps the started flags of the social
 * and attribution services. The logging methods end in Record, which feeds the trace, a short list
 * of names, an optional output file and, when there is a session, the upload queue. Upload drains
 * that queue through the session with one request under way at a time.
 */
#include "game/services/remote/analytics.hpp"

#include <cstdio>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"
#include "engine/net/http_client.hpp"
#include "game/progress/pref_info.hpp"
#include "game/services/cloud/session.hpp"
#include "game/services/services.hpp"

namespace game {

namespace {
std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}
// Limit of the in-memory list of names; when it is full, Record drops the oldest.
constexpr size_t kKept = 256;
// Upload batches: at most this many events, sent when this many wait or the oldest has
// waited kUploadSeconds of real time. A backlog past kMaxWaiting drops its oldest events.
constexpr size_t kBatch = 20;
constexpr size_t kMaxWaiting = 1000;
constexpr double kUploadSeconds = 10;

struct Output {
  std::filesystem::path file;
  std::ofstream out;
  std::vector<nlohmann::json> waiting;
  // Set when the queue stops being empty and again when a batch leaves, so after a batch it is not
  // the true age of the oldest event.
  double oldestAt = 0;
  bool uploading = false;
};
Output& Out() {
  static Output o;
  return o;
}

// Without a runtime the time stays 0, so only a full batch or a forced call makes Upload send.
double RealNow() { return eng::Runtime::Exists() ? eng::Runtime::Get().clock.realTime : 0.0; }
uint64_t FrameNow() { return eng::Runtime::Exists() ? eng::Runtime::Get().clock.frame : 0; }

bool socialStarted = false, attributionStarted = false;
}  // namespace

std::string AnalyticsManager::GetLevel(int level) {
  char t[16];
  // Three digits are the minimum, not a limit: 7 gives "007" and 1234 gives "1234".
  std::snprintf(t, sizeof t, "%03d", level);
  return t;
}

void AnalyticsManager::Record(const std::string& name, nlohmann::json params) {
  spdlog::debug("LOG {}", name);
  // The trace reads params by reference, so this has to come before params is moved into the line
  // below.
  eng::Trace::Event("analytics", [&] { return eng::Json{{"name", name}, {"params", params}}; });
  auto& e = Events();
  if (e.size() >= kKept) e.erase(e.begin());
  e.push_back(name);
  nlohmann::json line{{"frame", FrameNow()}, {"event", name}, {"params", std::move(params)}};
  Output& o = Out();
  if (o.out.is_open()) {
    o.out << line.dump() << '\n';
    // Flushed for each event, so that those already logged are in the file even if the process
    // ends abruptly.
    o.out.flush();
  }
  // Without a session nothing could drain the queue, so nothing is put in it.
  if (!Session()) return;
  if (o.waiting.empty()) o.oldestAt = RealNow();
  if (o.waiting.size() >= kMaxWaiting) o.waiting.erase(o.waiting.begin());
  o.waiting.push_back(std::move(line));
}

void AnalyticsManager::LogEvent(const std::string& name) { Record(name, nlohmann::json::object()); }

void AnalyticsManager::LogEventAdCount(const std::string& name, int adCount) { Record(name, {{"ad_count", adCount}}); }

void AnalyticsManager::LogEventPromote(const std::string& name) {
  // The level sent is one above the stored value: 4 is reported as 5.
  Record(name, {{"Level", PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1}});
}

void AnalyticsManager::LogLevel(int level, GameMode mode, int round) {
  const std::string t = GetLevel(level);
  // A level counts as a replay once the mode's current level has reached it: with 5 stored, level
  // 5 is a replay and level 6 is not.
  const bool replay = PrefInfo1::Get().GetCurrentLevel(mode) >= level;
  const std::string m = mode == GameMode::Normal ? "" : std::string(ModeName(mode)) + "_";
  // Level 7 in the normal mode gives "level_007", and "level__replay_007" as a replay, with both
  // underscores.
  const std::string name = "level_" + m + (replay ? "_replay_" : "") + t;
  // Special levels are logged twice, first with the round at the end and then under the plain
  // name, so events of the plain name cover all rounds.
  if (mode == GameMode::Special) LogEvent(name + "_" + std::to_string(round));
  LogEvent(name);
  spdlog::info("LOG LEVEL: {} {} {}", level, ModeName(mode), replay);
}

const std::vector<std::string>& AnalyticsManager::events() { return Events(); }

// Leaves the output file open and the uploading flag alone; a batch under way clears that flag
// when its answer comes.
void AnalyticsManager::Reset() {
  Events().clear();
  Out().waiting.clear();
  didShowFirstInter = false;
}

// Appends to the file, so lines of earlier runs stay. An empty path just closes the output, and
// either way the events waiting for upload are dropped.
void AnalyticsManager::SetOutput(const std::filesystem::path& file) {
  Output& o = Out();
  if (o.out.is_open()) o.out.close();
  o.file = file;
  o.waiting.clear();
  o.uploading = false;
  if (file.empty()) return;
  o.out.open(file, std::ios::app | std::ios::binary);
  if (!o.out) eng::log::Warn("cannot write events to {}", file.string());
}

size_t AnalyticsManager::waitingUpload() { return Out().waiting.size(); }

void AnalyticsManager::Upload(bool now) {
  Output& o = Out();
  ServerSession* s = Session();
  if (o.waiting.empty() || o.uploading || !s) return;
  // Five events waiting for 4 seconds stay put; they go after 10 seconds, once 20 are waiting, or
  // at once when `now` is set.
  if (!now && o.waiting.size() < kBatch && RealNow() - o.oldestAt < kUploadSeconds) return;
  const size_t n = std::min(kBatch, o.waiting.size());
  nlohmann::json batch = nlohmann::json::array();
  for (size_t i = 0; i < n; ++i) batch.push_back(o.waiting[i]);
  // Taken out before sending, so Record can add to or trim the queue during the request without
  // touching this batch.
  o.waiting.erase(o.waiting.begin(), o.waiting.begin() + static_cast<std::ptrdiff_t>(n));
  // Restarts the wait for what is left: of 25 events 5 remain, and they may wait another 10
  // seconds for company.
  o.oldestAt = RealNow();
  o.uploading = true;
  eng::net::Request r{"POST", "/v1/events", nlohmann::json{{"events", std::move(batch)}}.dump(), ""};
  s->SendAuthorized(std::move(r), [](const eng::net::Answer& a) {
    // Cleared on success and failure alike; if it stayed set, no later batch would leave.
    Out().uploading = false;
    // Events are not kept for another try: the game never depends on their delivery.
    if (!a.answered() || a.status != 200) spdlog::debug("events not uploaded: {} {}", a.status, eng::net::FailureName(a.failure));
  });
}

void SocialManager::Start() {
  // Cleared first, so a repeated Start with an empty id switches the service off again.
  socialStarted = false;
  if (appId.empty()) {
    spdlog::debug("no social service: nothing started");
    return;
  }
  socialStarted = true;
  eng::log::Info("social service started; app activation reported");
}
bool SocialManager::started() { return socialStarted; }

void AttributionManager::Start() {
  // Track_LevelPassEvent depends on this flag, so a Start without a key also silences its
  // achievement line.
  attributionStarted = false;
  if (key.empty()) {
    spdlog::debug("no attribution key: attribution is off");
    return;
  }
  attributionStarted = true;
  eng::log::Info("attribution started for {}", PackageId());
}
bool AttributionManager::started() { return attributionStarted; }

void AttributionManager::Track_LevelPassEvent(const std::string& level, GameMode mode) {
  spdlog::debug("TRACK LEVEL PASSED EVENT {} {}", level, ModeName(mode));
  // Until Start has succeeded, only the debug line above is written.
  if (!attributionStarted) return;
  eng::log::Info("LEVEL_ACHIEVED level_name={} mode_name={}; LEVEL_{}_{}", level, ModeName(mode), ModeName(mode), level);
}

}  // namespace game
