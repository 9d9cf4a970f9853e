#pragma once
// The 2D physics module: include this from gameplay code.
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/joints_2d.hpp"
#include "engine/physics/physics_types.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/effector_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/physics/shape_colliders.hpp"

namespace eng {
// Registers every physics component type; static linking drops self-registration.
void RegisterPhysicsTypes();
}  // namespace eng
