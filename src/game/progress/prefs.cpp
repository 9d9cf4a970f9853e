/*
 * Routes access to the store last given to SetPrefs, which is never freed here, or to an in-memory
 * one made on first need while none is set.
 */
#include "game/progress/prefs.hpp"

#include <memory>

#include "engine/storage/kv_store.hpp"

namespace game {

namespace {
eng::KeyValueStore* g_store = nullptr;
eng::KeyValueStore& Fallback() {
  static eng::KeyValueStore mem = eng::KeyValueStore::InMemory();
  return mem;
}
}  // namespace

eng::KeyValueStore& Prefs() { return g_store ? *g_store : Fallback(); }
void SetPrefs(eng::KeyValueStore* store) { g_store = store; }

}  // namespace game
