#pragma once

namespace eng {
class GameObject;
}

namespace game {

// Registers every gadget component type with the registry.
void RegisterGadgetTypes();

// True while a gadget under `level` is in the middle of something that will move a body
// without more input: a launcher holding or firing a body, a spring still punching, a portal
// with a body inside or queued, a struck button whose doors have yet to open or are opening,
// or a mover that keeps going.
bool GadgetsBusy(const eng::GameObject& level);

}  // namespace game
