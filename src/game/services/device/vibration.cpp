/*
 * Passes a vibration request on to the device unless the player's setting is 0; a missing setting
 * counts as on.
 */
#include "game/services/device/vibration.hpp"

#include "engine/platform/device.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"

namespace game {
void Vibrate(int milliseconds) {
  if (Prefs().GetInt("Vibration", 1) == 0) return;
  eng::Device().Vibrate(milliseconds);
}
}  // namespace game
