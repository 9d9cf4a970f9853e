// Arbitrary bytes as an input script. Besides not crashing: a script that parses stays inside
// its bounds (frames, swipe lengths, expanded events), and its text form parses back to the
// same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/input.hpp"

using eng::InputScript;

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_input_script: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  InputScript s;
  const std::string err = s.Parse(text);
  if (!err.empty()) {
    if (!s.events().empty()) Finding("a failed parse kept events", err);
    return 0;
  }
  size_t expanded = 0;
  for (const auto& e : s.events()) {
    if (e.frame < 1 || e.frame > InputScript::kMaxFrame) Finding("frame out of bounds", std::to_string(e.frame));
    if (e.verb == "swipe" && (e.frames < 1 || e.frames > InputScript::kMaxSwipeFrames))
      Finding("swipe length out of bounds", std::to_string(e.frames));
    expanded += e.Expanded();
  }
  if (expanded > InputScript::kMaxExpandedEvents) Finding("expands past the bound", std::to_string(expanded));
  const std::string first = s.ToText();
  InputScript again;
  if (auto e = again.Parse(first); !e.empty()) Finding("text form does not parse", e + "\n" + first);
  if (again.ToText() != first) Finding("text form does not round-trip", first);
  return 0;
}
