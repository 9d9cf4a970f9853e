#pragma once
#include <vector>

#include "engine/core/math.hpp"

namespace eng {
class GameObject;
}

namespace game {

// Registers every gadget component type with the registry.
void RegisterGadgetTypes();

// True while a gadget under `level` is in the middle of something that will move a body
// without more input: a launcher holding or firing a body, a spring still punching, a portal
// with a body inside or queued, or a struck button whose doors have yet to open or are
// opening. Movers that keep going are not busy: MoverBounds says where they can reach.
bool GadgetsBusy(const eng::GameObject& level);

// A disc the origin of a moving object never leaves (its pivot, its path); its parts reach
// as far again as they lie from that origin.
struct MoverBound {
  const eng::GameObject* object;
  eng::Vec2 centre;
  float radius;
};
// Every mover under `level` that keeps going or may still start.
std::vector<MoverBound> MoverBounds(const eng::GameObject& level);

}  // namespace game
