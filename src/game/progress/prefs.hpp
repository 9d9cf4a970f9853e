#pragma once
#include <string>

namespace eng {
class KeyValueStore;
}

namespace game {

// The key-value store every stored value of the game goes through. Points at an in-memory
// store until the app opens the player's profile.
eng::KeyValueStore& Prefs();
void SetPrefs(eng::KeyValueStore* store);

}  // namespace game
