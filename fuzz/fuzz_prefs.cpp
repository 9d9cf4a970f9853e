// Arbitrary bytes as a --prefs file. A file that is refused leaves the store exactly as it
// was (nothing of it applied); one that is taken holds every value it gave.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/storage/kv_store.hpp"
#include "game/app/game_app.hpp"
#include "game/progress/prefs.hpp"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_prefs: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Writes the store as one line per key, with a letter for the kind before the value: the two
// seeded entries become "Coin=i7" and "Name=tkept". A value that kept its digits but changed its
// kind therefore still compares as different.
std::string Describe(const eng::KeyValueStore& s) {
  std::string out;
  for (const auto& k : s.Keys()) {
    out += k + "=";
    switch (s.KindOf(k)) {
      case eng::KeyValueStore::Kind::Int: out += "i" + std::to_string(s.GetInt(k)); break;
      case eng::KeyValueStore::Kind::Float: out += "f" + std::to_string(s.GetFloat(k)); break;
      default: out += "t" + s.GetString(k); break;
    }
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  // Entries set beforehand give a refused file something to overwrite, so a partial change can be
  // seen.
  store.SetInt("Coin", 7);
  store.SetString("Name", "kept");
  const std::string before = Describe(store);
  game::SetPrefs(&store);
  const std::string err = game::SeedPrefs(text);
  // Prefs hold a pointer to the local store, so it is cleared before any return can end that
  // store's life.
  game::SetPrefs(nullptr);
  if (!err.empty()) {
    if (Describe(store) != before) Finding("a refused file changed the store", err);
    return 0;
  }
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) Finding("took a file that is not a JSON object", text);
  for (const auto& [k, v] : j.items()) {
    // Stays false for booleans, nulls, lists and objects, so taking a file with one of those is a
    // finding. The fallbacks matter too: NAN equals nothing, so a missing float fails, and the
    // kind check tells a stored -1 from a missing integer.
    bool held = false;
    if (v.is_number_integer()) held = store.GetInt(k, -1) == v.get<int64_t>() && store.KindOf(k) == eng::KeyValueStore::Kind::Int;
    else if (v.is_number_float()) held = store.GetFloat(k, NAN) == static_cast<float>(v.get<double>());
    else if (v.is_string()) held = store.KindOf(k) == eng::KeyValueStore::Kind::Text && store.GetString(k) == v.get<std::string>();
    if (!held) Finding("a value it took is not held", k);
  }
  return 0;
}
