/*
 * Sends level reports to the save server and asks it for level counts. Reports go through the
 * session, which supplies the token, while counts requests go straight to the client without one.
 * Both answers are read by ReadAnswer with tracking on, and counts travel back through
 * LevelCounts, so their callbacks run from its Pump.
 */
#include "game/services/cloud/server.hpp"

#include "engine/core/log.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/json_bounds.hpp"
#include "game/services/cloud/game_data.hpp"
#include "game/services/cloud/session.hpp"
#include "game/services/services.hpp"

namespace game {

namespace {
std::vector<Server::Pass>& Queue() {
  static std::vector<Server::Pass> q;
  return q;
}

class ServerCounts : public LevelCounts::Source {
 public:
  void Request(int levelId, GameMode, std::function<void(std::string)> reply) override {
    auto* client = eng::net::Client();
    const std::string pkg = PackageId();
    if (!client || !client->configured() || pkg.empty()) {
      // Replying "" here still completes the request: LevelCounts queues it like a server's
      // answer, and the caller's callback runs on the next Pump.
      reply("");
      return;
    }
    eng::net::Request r;
    r.path = "/api/tracking/game/" + pkg + "/level/" + std::to_string(levelId);
    client->Send(std::move(r), [reply = std::move(reply)](const eng::net::Answer& a) {
      const GameData d = ReadAnswer(a, true);
      spdlog::debug("RESPONSE CODE: {}", a.status);
      reply(CountsText(d));
    });
  }
};
}  // namespace

std::string Server::TrackingBody(const std::string& userId, const std::string& gameId, int levelId, bool passed) {
  // The ids are pasted in unescaped, so callers must pass ones without quotes or backslashes.
  return "{\"user_id\":\"" + userId + "\" ,\"game_id\": \"" + gameId + "\", \"level\": " + std::to_string(levelId) +
         ",\"type\": \"" + (passed ? "pass" : "open") + "\"}";
}

void Server::SetUserPass(int level, GameMode mode, int passed) {
  auto& q = Queue();
  // The list stops growing at 1000 entries; later reports are still posted but no longer listed.
  if (q.size() < 1000) q.push_back({level, mode, passed});
  ServerSession* s = Session();
  const std::string pkg = PackageId();
  // The report is already in the list by now, so sent() shows it even when nothing can be posted.
  if (!s || pkg.empty() || !eng::net::IsSafeSegment(s->deviceId())) return;
  eng::net::Request r;
  r.method = "POST";
  r.path = "/api/tracking";
  r.body = TrackingBody(s->deviceId(), pkg, LevelCounts::LevelId(level, mode), passed != 0);
  spdlog::debug("CREATE REQUEST: {}\n{}", r.path, r.body);
  s->SendAuthorized(std::move(r), [](const eng::net::Answer& a) {
    const GameData d = ReadAnswer(a, true);
    spdlog::debug("RESPONSE CODE: {}", a.status);
    if (!a.answered() || a.status != 200) eng::log::Info("level report not accepted ({})", a.answered() ? std::to_string(a.status) : eng::net::FailureName(a.failure));
    spdlog::debug("{}", d.message.value_or(""));
  });
}

const std::vector<Server::Pass>& Server::sent() { return Queue(); }
void Server::ClearSent() { Queue().clear(); }

void Server::GetUserPass(int level, GameMode mode, std::function<void(std::string)> callback) {
  // The wrapper is never empty, so the test for an empty function in Pump cannot catch a missing
  // callback; it has to be made here.
  LevelCounts::GetUserPass(level, mode, [cb = std::move(callback)](const std::string& text) {
    if (cb) cb(text);
  });
}

std::unique_ptr<LevelCounts::Source> MakeServerCountsSource() { return std::make_unique<ServerCounts>(); }

}  // namespace game
