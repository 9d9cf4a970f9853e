/*
 * Turns a raw HTTP answer into one GameData and derives the counts text from it. ReadAnswer
 * settles failures and statuses before it looks at the body, then parses the JSON and branches on
 * whether a "message" member exists. CountsText later relies on the code field that this branching
 * leaves behind.
 */
#include "game/services/cloud/game_data.hpp"

#include "engine/core/log.hpp"
#include "engine/net/json_bounds.hpp"

namespace game {

std::string GameData::ToString() const {
  return result + " " + data.value_or("") + " " + message.value_or("") + " " + std::to_string(code);
}

namespace {

// Accepts only a present, non-negative JSON integer: 3.0, "3" and -1 all give nullopt.
std::optional<int64_t> Count(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  const int64_t v = it->get<int64_t>();
  if (v < 0) return std::nullopt;
  return v;
}

}  // namespace

GameData ReadAnswer(const eng::net::Answer& a, bool tracking) {
  GameData d;
  d.result = a.body;
  if (!a.answered()) return d;
  if (a.status == 404) {
    d.message = "NO SAVE";
    d.code = 1;
    spdlog::debug("NOT EXISTED");
    return d;
  }
  if (a.status != 200) return d;
  auto j = eng::net::ReadJson(a.body);
  if (!j || !j->is_object()) {
    spdlog::debug("answer is not a JSON object");
    return d;
  }
  auto msg = j->find("message");
  if (msg == j->end()) {
    d.message = "OK";
    d.code = 1;
    auto data = j->find("data");
    if (data == j->end()) d.data = "";
    else if (data->is_string()) d.data = data->get<std::string>();
    else if (data->is_object() || data->is_array()) d.data = data->dump();
    else {
      d.data = "";
      spdlog::debug("EMPTY DATA");
    }
    return d;
  }
  d.message = msg->is_string() ? msg->get<std::string>() : msg->dump();
  if (tracking && msg->is_string() && *d.message == kTrackingMessage) {
    d.code = 1;
    auto pass = Count(*j, "pass"), open = Count(*j, "open");
    // Both counts are needed: pass 12 and open 40 give "12/40". If either is missing, data is ""
    // while code stays 1, so CountsText returns "" and not "0/0".
    d.data = pass && open ? std::to_string(*pass) + "/" + std::to_string(*open) : std::string();
    return d;
  }
  return d;
}

std::string CountsText(const GameData& d) { return d.code == 1 ? d.data.value_or("") : "0/0"; }

}  // namespace game
