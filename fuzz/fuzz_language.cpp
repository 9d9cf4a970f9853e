// Arbitrary bytes as a language file. A refused file yields no entries; a taken one keeps every
// entry within the limits, keyed in lower case, with each key's first text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/i18n/language.hpp"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_language: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const game::LanguageTable t = game::ParseLanguageTable(text, "fuzz.json");
  using L = game::LanguageLimits;
  if (!t.error.empty() && !t.entries.empty()) Finding("a refused file kept entries", t.error);
  if (t.entries.size() > L::kMaxItems) Finding("too many entries", std::to_string(t.entries.size()));
  for (const auto& [key, value] : t.entries) {
    if (key.empty() || key.size() > L::kMaxKeyBytes) Finding("key out of bounds", key);
    if (value.size() > L::kMaxValueBytes) Finding("value out of bounds", key);
    if (game::LowerKey(key) != key) Finding("key not in lower case", key);
    if (game::WithLineBreaks(value).find("-n-") != std::string::npos) Finding("line break left", value);
  }
  return 0;
}
