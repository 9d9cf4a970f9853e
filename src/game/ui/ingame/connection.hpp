#pragma once
#include <functional>

namespace game {

// The connection check of the online modes and rewarded offers. `online` is the device's
// reachability, read when a run starts (false with --offline); the answer comes on the next frame
// (as a device's would), with the blocking wait layer shown meanwhile when asked for.
struct Connection {
  static inline bool online = true;
  static void Check(std::function<void(bool connected)> callback, bool showWait);
  static void HideWait();
};

}  // namespace game
