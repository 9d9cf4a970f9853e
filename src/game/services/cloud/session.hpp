#pragma once
// This device's standing with the save server: its registration, kept in credentials.json in
// the data folder (never in the player's store, which state dumps print whole), and the
// short-lived token that authorised requests carry. Main thread only.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/http_client.hpp"

namespace game {

class ServerSession {
 public:
  // `dataDir` empty: the registration lives in memory for this run only.
  ServerSession(std::filesystem::path dataDir, std::string deviceId);

  // Sends `r` with a valid token, registering the device and fetching a token first when
  // needed; a 401 answer drops the token and tries once more. `cb` gets the final answer, or
  // a failure when no token could be had. `cb` runs in a later frame, never inside this call.
  void SendAuthorized(eng::net::Request r, eng::net::HttpClient::Callback cb);

  const std::string& deviceId() const { return deviceId_; }
  bool hasToken() const { return !token_.empty(); }
  std::filesystem::path CredentialsFile() const;

 private:
  struct Waiter {
    eng::net::Request request;
    eng::net::HttpClient::Callback cb;
    bool retried = false;
  };
  void Go(Waiter w);
  void NeedToken();
  void Register();
  void FetchToken();
  void TokenReady(bool ok);
  bool LoadCredentials();
  bool SaveCredentials();
  std::string BaseUrl() const;

  std::filesystem::path dataDir_;
  std::string deviceId_, secret_, token_;
  std::chrono::steady_clock::time_point tokenExpires_{};
  bool busy_ = false, loaded_ = false, registeredFresh_ = false;
  bool refused_ = false;  // the server will not register this id again: no reports this run
  std::vector<Waiter> waiting_;
};

}  // namespace game
