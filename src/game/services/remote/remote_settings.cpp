/*
 * Copies tunable settings from a server answer into the player's store. Fetch sends one request a
 * run, checks that the answer is a JSON object holding "settings", and passes that part to Apply.
 * Apply walks the table rather than the answer, so keys the table does not know are ignored. Each
 * value passes the type, size, empty and kind checks in turn before it is written, and a bad one
 * ends only its own row.
 */
#include "game/services/remote/remote_settings.hpp"

#include <charconv>

#include "engine/core/log.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/json_bounds.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/remote/remote_keys.hpp"

namespace game {

namespace {

bool fetchedThisRun = false;

// The number must fill the whole text and fit 32 bits: "45" gives 45, while "", "45 ", "+45" and
// "3000000000" give nothing.
std::optional<int32_t> WholeNumber(const std::string& s) {
  int32_t v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

}  // namespace

bool IsVersionText(const std::string& s) {
  int fields = 0;
  size_t i = 0;
  // Running once more at i == size makes a trailing dot count as an empty last field, so "1.2." is
  // refused.
  while (i <= s.size()) {
    size_t j = s.find('.', i);
    if (j == std::string::npos) j = s.size();
    // Nine digits at most keep each field within a 32-bit integer.
    if (j == i || j - i > 9) return false;
    for (size_t k = i; k < j; ++k)
      if (s[k] < '0' || s[k] > '9') return false;
    ++fields;
    i = j + 1;
  }
  return fields >= 2 && fields <= 4;
}

RemoteSettings::Outcome RemoteSettings::Apply(const nlohmann::json& settings, eng::KeyValueStore& store) {
  Outcome out;
  if (!settings.is_object()) return out;
  for (const remote::Row& row : remote::kRows) {
    const std::string remoteKey(row.remoteKey), storedKey(row.storedKey);
    auto it = settings.find(remoteKey);
    if (it == settings.end()) continue;
    auto bad = [&](const std::string& shown) {
      eng::log::Warn("remote setting {}: '{}' is not a valid value; skipped", remoteKey, shown);
      out.skipped.push_back(remoteKey);
    };
    if (!it->is_string()) {
      bad(it->dump());
      continue;
    }
    std::string value = it->get<std::string>();
    if (value.size() > remote::kMaxValueBytes) {
      bad(value.substr(0, 64) + "...");
      continue;
    }
    spdlog::debug("remote {} = {}", remoteKey, value);
    if (value.empty()) {
      if (row.whenEmpty == remote::WhenEmpty::Skip) continue;
      if (row.whenEmpty == remote::WhenEmpty::Bad) {
        bad(value);
        continue;
      }
      // The fallback goes through the same checks below as a fetched value: an empty
      // "HardestLevelUnlock" becomes "45" and is stored as the integer 45.
      value = std::string(row.fallback);
    }
    bool ok;
    if (row.kind == remote::Kind::Integer) {
      auto n = WholeNumber(value);
      if (!n) {
        bad(value);
        continue;
      }
      ok = store.SetInt(storedKey, *n);
    } else {
      if (row.storedKey == "Version" && !IsVersionText(value)) {
        bad(value);
        continue;
      }
      ok = store.SetString(storedKey, value);
    }
    // A write the store refuses appears in neither list.
    if (ok) out.stored.push_back(storedKey);
  }
  return out;
}

void RemoteSettings::Fetch(std::function<void(const Outcome&)> applied) {
  auto* client = eng::net::Client();
  if (fetchedThisRun || !client || !client->configured()) return;
  // Set before the answer arrives, so a failed request also uses up this run's one fetch until
  // Reset.
  fetchedThisRun = true;
  spdlog::debug("Fetching data...");
  eng::net::Request r;
  r.path = "/v1/config";
  client->Send(std::move(r), [applied = std::move(applied)](const eng::net::Answer& a) {
    auto j = a.answered() && a.status == 200 ? eng::net::ReadJson(a.body) : std::nullopt;
    if (!j || !j->is_object() || !j->contains("settings")) {
      eng::log::Info("remote settings not fetched ({}); the stored values stand",
                     a.answered() ? "status " + std::to_string(a.status) : std::string(eng::net::FailureName(a.failure)));
      return;
    }
    Outcome o = Apply((*j)["settings"], Prefs());
    eng::log::Info("remote settings: {} stored, {} skipped", o.stored.size(), o.skipped.size());
    if (applied) applied(o);
  });
}

void RemoteSettings::Reset() { fetchedThisRun = false; }

}  // namespace game
