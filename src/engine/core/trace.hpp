#pragma once
// The run's events as JSON lines, one per event as it happens, for tests and tools that look
// from outside: {"frame": F, "event": "name", ...fields}. F is the engine's frame count when
// the event happened (0 before the first frame). Main thread only.
#include <concepts>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

using Json = nlohmann::json;

class Trace {
 public:
  // Starts writing to `path` (replacing the file); false, and logged, when it cannot be opened.
  static bool Open(const std::string& path);
  // Ends the trace (file or sink).
  static void Close();
  // Hands each event to `sink` instead of a file (tests); null ends it.
  static void SetSink(std::function<void(const Json&)> sink);
  static bool On() { return on_; }

  // One event; `fields` must be an object. Off, it costs the test of one flag, but the
  // caller has already built `fields`: hot paths pass a function instead.
  static void Event(std::string_view name, Json fields = Json::object()) {
    if (on_) Write(name, std::move(fields));
  }
  // The fields are built only while tracing.
  template <std::invocable F>
  static void Event(std::string_view name, F&& fields) {
    if (on_) Write(name, fields());
  }

 private:
  static void Write(std::string_view name, Json fields);
  static inline bool on_ = false;
};

}  // namespace eng
