// Arbitrary bytes as a request body to the reference server and as an answer to the game.
// First byte: which side and which endpoint; second byte: the answer's status class. Besides
// not crashing, the server always answers a JSON object with a known status, and the game's
// reading of a counts answer always yields "pass/open" or "".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "api.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/services/cloud/cloud_record.hpp"
#include "game/services/cloud/game_data.hpp"
#include "game/services/remote/remote_settings.hpp"
#include "store.hpp"

namespace {

struct Server {
  std::unique_ptr<sfs::SaveStore> store;
  std::unique_ptr<sfs::Api> api;
  std::string token;
  Server() {
    const auto dir = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    const auto file = dir / ("sf-fuzz-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(file);
    store = sfs::OpenSqliteStore(file.string());
    sfs::ApiOptions o;
    o.ratePerSecond = 0;
    o.authPerSecond = 0;
    api = std::make_unique<sfs::Api>(*store, o);
    auto reg = api->Handle({"POST", "/v1/devices", R"({"device_id":"fuzz"})", "", "", "f"});
    auto secret = nlohmann::json::parse(reg.body)["secret"].get<std::string>();
    auto tok = api->Handle({"POST", "/v1/auth/token", nlohmann::json{{"device_id", "fuzz"}, {"secret", secret}}.dump(), "", "", "f"});
    token = nlohmann::json::parse(tok.body)["token"].get<std::string>();
  }
};

bool KnownStatus(int s) {
  for (int k : {200, 201, 400, 401, 403, 404, 409, 410, 413, 428, 429, 500})
    if (s == k) return true;
  return false;
}

bool IsCounts(const std::string& t) {
  if (t.empty() || t == "0/0") return true;
  const size_t slash = t.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (i != slash && (t[i] < '0' || t[i] > '9')) return false;
  return true;
}

void FuzzServer(uint8_t which, const std::string& body) {
  static Server s;
  static const char* kPaths[] = {"/api/tracking", "/v1/devices", "/v1/auth/token", "/v1/events", "/datas", "/v1/link", "/datas"};
  const char* path = kPaths[which % 7];
  // The last: an upload without If-Match.
  sfs::Reply r = s.api->Handle({"POST", path, body, "Bearer " + s.token, "", "f", which % 7 == 6 ? "" : "0"});
  if (!KnownStatus(r.status)) std::abort();
  auto j = nlohmann::json::parse(r.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) std::abort();
  // The same bytes as the last path segment of a counts request.
  sfs::Reply c = s.api->Handle({"GET", "/api/tracking/game/g/level/" + body.substr(0, 80), "", "", "", "f"});
  if (c.status != 200 && c.status != 400 && c.status != 404) std::abort();
  // And as the account of a save look-up: only the caller's own can answer 200.
  sfs::Reply l = s.api->Handle({"GET", "/datas/user/" + body.substr(0, 80) + "/game/g", "", "Bearer " + s.token, "", "f"});
  if (l.status == 200 && body.substr(0, 80) != "fuzz") std::abort();
}

void FuzzClient(uint8_t which, uint8_t statusByte, const std::string& body) {
  static const int kStatus[] = {200, 200, 200, 404, 500, 201};
  eng::net::Answer a;
  a.status = kStatus[statusByte % 6];
  a.body = body;
  const game::GameData d = game::ReadAnswer(a, which & 1);
  if (d.code != 1 && d.code != -1) std::abort();
  if (d.result != body) std::abort();
  const bool counts = (which & 1) && d.message == std::string(game::kTrackingMessage);
  if (counts && !IsCounts(d.data.value_or(""))) std::abort();
  // The same answer as remote settings.
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_discarded()) game::RemoteSettings::Apply(j, store);
  // The same bytes as a cloud record to restore: only checked progress keys land.
  game::SaveData rec;
  if (game::SaveData::FromJson(body, rec)) {
    eng::KeyValueStore progress = eng::KeyValueStore::InMemory();
    game::RestoreProgress(progress, rec);
    for (const std::string& k : progress.Keys())
      if (progress.KindOf(k) != eng::KeyValueStore::Kind::Int || !game::IsProgressEntry(k, progress.GetInt(k))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 300 * 1024) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (data[0] & 0x80) FuzzServer(data[0], body);
  else FuzzClient(data[0], data[1], body);
  return 0;
}
