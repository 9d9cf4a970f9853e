/*
 * Gets authorised requests a valid token and delivers their answers. Go sends at once while the
 * token is fresh; otherwise it parks the request and calls NeedToken, which registers the device
 * or uses the stored secret and then fetches a token. TokenReady ends that chain, sending the
 * parked requests on or failing them. The busy_ flag keeps a single chain running at a time.
 */
#include "game/services/cloud/session.hpp"

#include <fstream>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/net/json_bounds.hpp"
#include "engine/platform/device.hpp"
#include "engine/time/routine.hpp"

namespace game {

using eng::net::Answer;
using eng::net::Request;

ServerSession::ServerSession(std::filesystem::path dataDir, std::string deviceId)
    : dataDir_(std::move(dataDir)), deviceId_(std::move(deviceId)) {}

std::filesystem::path ServerSession::CredentialsFile() const {
  return dataDir_.empty() ? std::filesystem::path() : dataDir_ / "credentials.json";
}

std::string ServerSession::BaseUrl() const {
  auto* c = eng::net::Client();
  return c ? c->options().baseUrl : std::string();
}

// NeedToken treats a missing folder or file, damaged JSON and a registration for another server or
// device alike: false leads to a new registration.
bool ServerSession::LoadCredentials() {
  if (dataDir_.empty()) return false;
  std::ifstream in(CredentialsFile(), std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = eng::net::ReadJson(ss.str(), {4096, 2, 16});
  if (!j || !j->is_object()) {
    eng::log::Warn("{} is damaged; the device registers again", CredentialsFile().string());
    return false;
  }
  // A missing or non-text member reads as "" instead of throwing.
  auto text = [&](const char* k) { return j->contains(k) && (*j)[k].is_string() ? (*j)[k].get<std::string>() : std::string(); };
  // A registration belongs to one server and one device id.
  if (text("server") != BaseUrl() || text("device_id") != deviceId_ || !eng::net::IsSafeSegment(text("secret"))) return false;
  secret_ = text("secret");
  return true;
}

bool ServerSession::SaveCredentials() {
  // With no folder there is nothing to store, which counts as success.
  if (dataDir_.empty()) return true;
  nlohmann::json j{{"server", BaseUrl()}, {"device_id", deviceId_}, {"secret", secret_}};
  return eng::WritePrivateFile(CredentialsFile(), j.dump(1) + "\n");
}

void ServerSession::SendAuthorized(Request r, eng::net::HttpClient::Callback cb) { Go(Waiter{std::move(r), std::move(cb)}); }

void ServerSession::Go(Waiter w) {
  auto* client = eng::net::Client();
  if (!client) return;
  if (refused_) {
    Answer failed;
    failed.failure = Answer::Failure::Network;
    // Put off to the next frame so that cb does not run inside SendAuthorized.
    eng::CallNextFrame([cb = std::move(w.cb), failed] {
      if (cb) cb(failed);
    });
    return;
  }
  const bool fresh = !token_.empty() && std::chrono::steady_clock::now() < tokenExpires_;
  if (!fresh) {
    // Parked before the chain starts, so TokenReady finds this request however soon the chain
    // ends.
    waiting_.push_back(std::move(w));
    NeedToken();
    return;
  }
  w.request.bearer = token_;
  // Send consumes this copy, while the callback keeps w whole for a possible second try.
  auto req = w.request;
  client->Send(std::move(req), [this, w = std::move(w)](const Answer& a) mutable {
    if (a.answered() && a.status == 401 && !w.retried) {
      // Expired early or revoked: one more try with a new token.
      token_.clear();
      w.retried = true;
      w.request.bearer.clear();
      // With token_ empty this parks the request and starts a token fetch; since retried is set, a
      // second 401 goes to cb.
      Go(std::move(w));
      return;
    }
    if (w.cb) w.cb(a);
  });
}

void ServerSession::NeedToken() {
  // The chain already running will also serve the request just parked.
  if (busy_) return;
  busy_ = true;
  // The file is read once per session object; after that the secret in memory is what counts.
  if (!loaded_) {
    loaded_ = true;
    if (!LoadCredentials()) secret_.clear();
  }
  if (secret_.empty()) Register();
  else FetchToken();
}

void ServerSession::Register() {
  Request r{"POST", "/v1/devices", nlohmann::json{{"device_id", deviceId_}}.dump(), ""};
  eng::net::Client()->Send(std::move(r), [this](const Answer& a) {
    auto j = a.answered() && a.status == 201 ? eng::net::ReadJson(a.body, {4096, 2, 16}) : std::nullopt;
    if (!j || !j->is_object() || !(*j).contains("secret") || !(*j)["secret"].is_string() ||
        !eng::net::IsSafeSegment((*j)["secret"].get<std::string>())) {
      if (a.answered() && a.status == 409) {
        eng::log::Warn("the save server knows this device but its credentials are gone; reports are off for this run");
        // Go tests this first, so later requests fail without reaching the server.
        refused_ = true;
      }
      else spdlog::debug("device registration failed: {} {}", a.status, eng::net::FailureName(a.failure));
      TokenReady(false);
      return;
    }
    secret_ = (*j)["secret"].get<std::string>();
    // Never cleared: after a registration in this run, a 401 to the token request ends in failure.
    // Otherwise Register and FetchToken could call each other without end.
    registeredFresh_ = true;
    // A failed write does not stop the chain, since secret_ in memory is enough for this run.
    SaveCredentials();
    FetchToken();
  });
}

void ServerSession::FetchToken() {
  Request r{"POST", "/v1/auth/token", nlohmann::json{{"device_id", deviceId_}, {"secret", secret_}}.dump(), ""};
  eng::net::Client()->Send(std::move(r), [this](const Answer& a) {
    if (a.answered() && a.status == 401 && !registeredFresh_) {
      // The server no longer knows this registration (a new database): register again.
      secret_.clear();
      Register();
      return;
    }
    auto j = a.answered() && a.status == 200 ? eng::net::ReadJson(a.body, {4096, 2, 16}) : std::nullopt;
    if (!j || !j->is_object() || !(*j).contains("token") || !(*j)["token"].is_string() ||
        !eng::net::IsSafeSegment((*j)["token"].get<std::string>())) {
      spdlog::debug("token request failed: {} {}", a.status, eng::net::FailureName(a.failure));
      TokenReady(false);
      return;
    }
    token_ = (*j)["token"].get<std::string>();
    int seconds = 60;
    // Without a whole-number expires_in the token is taken to last 60 seconds and is used for 30.
    // An answer of 10 gives max(1, -20), so one second.
    if (auto e = j->find("expires_in"); e != j->end() && e->is_number_integer()) seconds = std::clamp(e->get<int>(), 1, 86400);
    // Renewed a little early so a request never leaves with a token about to lapse.
    tokenExpires_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, seconds - 30));
    TokenReady(true);
  });
}

void ServerSession::TokenReady(bool ok) {
  // Cleared before the waiters run, so a callback that sends another request can start a new
  // chain.
  busy_ = false;
  // Emptied before the loop because Go and the callbacks may park requests again, and growing the
  // vector being walked would invalidate the loop.
  auto waiters = std::move(waiting_);
  waiting_.clear();
  for (auto& w : waiters) {
    if (ok) {
      w.retried = true;  // a fresh token: a 401 now is final
      Go(std::move(w));
    } else if (w.cb) {
      Answer failed;
      failed.failure = Answer::Failure::Network;
      w.cb(failed);
    }
  }
}

}  // namespace game
