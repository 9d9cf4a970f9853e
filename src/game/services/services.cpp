/*
 * Sets up and tears down what the run needs to reach the outside: device, HTTP client, server
 * session and event output. StartServices checks the address first, then installs the device,
 * because the client's offline flag and the session's id are read from it. While the app runs, a
 * subsystem uploads due events each frame. StopServices sends what is left while the client still
 * exists and removes the device last.
 */
#include "game/services/services.hpp"

#include <regex>

#include "engine/core/log.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/json_bounds.hpp"
#include "engine/platform/device.hpp"
#include "game/services/cloud/cloud_save.hpp"
#include "game/services/cloud/level_counts.hpp"
#include "game/services/cloud/server.hpp"
#include "game/services/cloud/session.hpp"
#include "game/services/remote/analytics.hpp"

namespace game {

namespace {

std::unique_ptr<ServerSession>& TheSession() {
  static std::unique_ptr<ServerSession> s;
  return s;
}

// Sends the analytics batches that are due, once a frame.
class ServicesPump : public eng::Subsystem {
 public:
  void ServicesPhase() override { AnalyticsManager::Upload(false); }
};

bool IsLoopbackUrl(const std::string& url) {
  static const std::regex kLoopback(R"(https?://(localhost|127\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})(:[0-9]{1,5})?/?)");
  return std::regex_match(url, kLoopback);
}

}  // namespace

bool IsServerUrl(const std::string& url) {
  static const std::regex kUrl(R"(https?://[A-Za-z0-9.\-]{1,253}(:[0-9]{1,5})?/?)");
  return url.size() <= 300 && std::regex_match(url, kUrl);
}

std::string StartServices(eng::Runtime& rt, const ServicesOptions& o) {
  // Returns before anything is installed, so a refused address leaves the current device and
  // client as they were.
  if (!o.serverUrl.empty() && !IsServerUrl(o.serverUrl)) return "--server must be http://host:port or https://host:port";
  eng::DesktopDevice::Options d;
  d.dataDir = o.dataDir;
  d.useMachineId = !o.ownInstallId;
  d.offline = o.offline;
  d.openLinks = o.openLinks;
  d.now = o.now;
  eng::SetDevice(std::make_unique<eng::DesktopDevice>(d));

  std::string base = o.serverUrl;
  // Request paths such as "/v1/config" bring their own leading slash.
  if (!base.empty() && base.back() == '/') base.pop_back();
  eng::net::HttpClient::Options co;
  co.baseUrl = base;
  // The device's view of the network says nothing about a server on this machine.
  co.offline = o.offline || (!base.empty() && !IsLoopbackUrl(base) && !eng::Device().Reachable());
  co.sync = o.sync;
  eng::net::Install(std::make_unique<eng::net::HttpClient>(co));
  rt.Sub<ServicesPump>();
  rt.Sub<PlayClock>();
  if (!base.empty()) {
    if (base.rfind("https://", 0) == 0 || IsLoopbackUrl(base)) TheSession() = std::make_unique<ServerSession>(o.dataDir, eng::Device().DeviceId());
    else eng::log::Warn("{} is not https: level reports and the cloud save are off (no secret or token goes over plain http)", base);
    // Set for plain http servers too, unlike the session above.
    LevelCounts::SetSource(MakeServerCountsSource());
  }
  if (!o.linkCode.empty()) {
    CloudSaveController::LinkDevice(o.linkCode, [](int status) {
      if (status == 200) eng::log::Info("this device joined the account of the link code");
      else eng::log::Warn("the link code was not accepted ({})", status == 0 ? std::string("no answer") : std::to_string(status));
    });
  }
  AnalyticsManager::SetOutput(o.dataDir.empty() ? std::filesystem::path() : o.dataDir / "events.jsonl");
  SocialManager::Start();
  AttributionManager::Start();
  return {};
}

void StopServices(eng::Runtime& rt) {
  if (auto* s = rt.FindSub<eng::net::NetSubsystem>(); s && s->client) {
    // Must come before the drain, which gives these last events up to a second to go out.
    AnalyticsManager::Upload(true);
    s->client->Drain(1.0);
    s->client.reset();
  }
  LevelCounts::SetSource(nullptr);
  LevelCounts::Reset();
  TheSession().reset();
  AnalyticsManager::SetOutput({});
  eng::SetDevice(nullptr);
}

ServerSession* Session() { return TheSession().get(); }

std::string StorePage() { return "https://store.example/app/" + PackageId(); }

std::string PackageId() {
  std::string id = eng::Device().PackageId();
  // An id that is not a safe path segment becomes "", so callers must expect an empty result.
  return eng::net::IsSafeSegment(id) ? id : std::string();
}

}  // namespace game
