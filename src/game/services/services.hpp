#pragma once
// The run's outside services: the device, the save server's client and this device's
// session with it. Started once a run by the app, after the store and the runtime exist.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/runtime.hpp"

namespace game {

class ServerSession;

struct ServicesOptions {
  std::string serverUrl;           // "http://127.0.0.1:3001"; empty: no server, nothing is sent
  std::string linkCode;            // joins the device to the account of this code at start
  bool offline = false;            // every request fails at once
  bool sync = false;               // answers wait for earlier requests (deterministic headless runs)
  std::filesystem::path dataDir;   // events.jsonl, credentials.json, install-id; empty: none
  bool ownInstallId = false;       // the data folder is one of several players on this machine
  bool openLinks = false;          // links start the browser (a window run) or are only logged
  std::optional<std::chrono::system_clock::time_point> now;  // the wall clock starts here
};

// False for a server address that is not http(s)://host[:port] without a path.
bool IsServerUrl(const std::string& url);

// Installs the device, the client (into `rt`) and the session; "" or what is wrong.
std::string StartServices(eng::Runtime& rt, const ServicesOptions& o);
// Sends the events still waiting and gives the last requests up to a second to leave; then
// drops the client (requests still unanswered are abandoned), the session and the device.
void StopServices(eng::Runtime& rt);

// The session with the save server, or null when no server is configured or it is reached
// by plain http on another machine (secrets and tokens go over https, or stay on this one).
ServerSession* Session();
// The app's package id when it is safe to put in a path or body, else "".
std::string PackageId();
// The app's page in the platform's store (the update notice and the rating send players there).
std::string StorePage();

}  // namespace game
