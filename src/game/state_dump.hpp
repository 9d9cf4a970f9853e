#pragma once
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace game {

// The state of a run as JSON: the level and its outcome, pins knocked and balls lost, the
// clocks, the player's stored values, and the whole object tree with every registered
// component's fields.
eng::Json DumpState(eng::Runtime& rt);

}  // namespace game
