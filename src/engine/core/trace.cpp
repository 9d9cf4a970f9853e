/*
 * Sends each event to a file or a sink, never both, since Open and SetSink first close whatever
 * was active. on_ tells Event whether there is a target, so Write runs only while tracing.
 */
#include "engine/core/trace.hpp"

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"

namespace eng {

namespace {
std::FILE* g_file = nullptr;
std::function<void(const Json&)> g_sink;
}  // namespace

bool Trace::Open(const std::string& path) {
  Close();
  g_file = std::fopen(path.c_str(), "w");
  if (!g_file) {
    log::Error("cannot write the trace {}", path);
    return false;
  }
  on_ = true;
  return true;
}

void Trace::Close() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  g_sink = nullptr;
  on_ = false;
}

void Trace::SetSink(std::function<void(const Json&)> sink) {
  Close();
  g_sink = std::move(sink);
  on_ = static_cast<bool>(g_sink);
}

void Trace::Write(std::string_view name, Json fields) {
  Json line = Json::object();
  line["frame"] = Runtime::Exists() ? Runtime::Get().clock.frame : 0;
  line["event"] = name;
  // Added last, so a field called "frame" or "event" replaces the value set above.
  if (fields.is_object())
    for (auto& [k, v] : fields.items()) line[k] = std::move(v);
  if (g_sink) {
    g_sink(line);
    return;
  }
  if (!g_file) return;
  // Flushed per line: a run that dies still leaves what happened up to then.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The text has no line breaks, and invalid UTF-8 in it was replaced instead of throwing.
  std::fputs(text.c_str(), g_file);
  std::fputc('\n', g_file);
  std::fflush(g_file);
}

}  // namespace eng
