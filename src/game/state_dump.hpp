#pragma once
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace game {

// The state of a run as JSON: the level and its outcome, pins knocked and balls lost, the
// clocks, the player's stored values, and the whole object tree with every registered
// component's fields. Stored dates are shown as "(a date)": they come from the wall clock,
// and two runs of the same replay must dump the same text.
eng::Json DumpState(eng::Runtime& rt);

}  // namespace game
