#pragma once

namespace game {

// Registers every gadget component type with the registry.
void RegisterGadgetTypes();

}  // namespace game
