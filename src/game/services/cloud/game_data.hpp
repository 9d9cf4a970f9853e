#pragma once
// What the save server's answer means: the one reading of every answer, for the tracking
// reports, the counts and the cloud save alike.
#include <optional>
#include <string>

#include "engine/net/http_client.hpp"

namespace game {

struct GameData {
  std::string result;                  // the raw body ("" when there was none)
  std::optional<std::string> data;     // the payload picked from the body
  std::optional<std::string> message;  // the server's message, or one set by the reader
  int code = -1;                       // 1: a usable answer; -1 otherwise
  // result, data, message and code joined by single blanks.
  std::string ToString() const;
};

// The counts answer's message.
inline constexpr const char* kTrackingMessage = "Tracking game level pass/open!";

// Reads an answer by the table of the save server:
//   200 and a JSON object without "message": data = its "data" member as text (JSON objects
//       and lists written back compactly, "" when missing or not text), message "OK", code 1;
//   200 with the tracking message (only when `tracking`): data = "pass/open", code 1, or
//       data "" when the two counts are not whole numbers;
//   200 with another message: no data, that message, code -1;
//   404: no data, message "NO SAVE", code 1;
//   anything else, a body that is not a JSON object, or no answer: code -1.
// Never throws; reads the body with the network limits.
GameData ReadAnswer(const eng::net::Answer& answer, bool tracking);

// The counts text a level list is given: data when code is 1 (or "" for none), else "0/0".
std::string CountsText(const GameData& d);

}  // namespace game
