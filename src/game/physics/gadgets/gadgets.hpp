#pragma once
#include <vector>

#include "engine/core/math.hpp"

namespace eng {
class GameObject;
class Rigidbody2D;
}

namespace game {

// Registers every gadget component type with the registry.
void RegisterGadgetTypes();

// True while a gadget under `level` is in the middle of something that will move a body
// without more input: a launcher holding or firing a body, a spring still punching, a portal
// with a body inside or queued, or a struck button whose doors have yet to open or are
// opening. Movers that keep going are not busy: MoverSweeps says where they can reach.
bool GadgetsBusy(const eng::GameObject& level);

// Where a body driven round for ever by a mover can go: its origin never leaves the disc of
// `reach` about `centre`.
struct MoverSweep {
  const eng::Rigidbody2D* body;
  eng::Vec2 centre;
  float reach;
};

// The sweeps of every running mover under `level`; false when one of them cannot be bounded.
bool MoverSweeps(const eng::GameObject& level, std::vector<MoverSweep>& out);

}  // namespace game
