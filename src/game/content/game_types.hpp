#pragma once

namespace game {

// Registers every component type of the engine and the game, the builders of level files,
// the layers and the art. Idempotent; called once at start-up by the game and by tools.
void RegisterGameTypes();

}  // namespace game
