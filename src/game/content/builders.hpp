#pragma once

namespace game {

// Authoring helpers of level files: "Rope" (a path and a segment count become hinged
// segments), "Ground" (an outline becomes a collider and a textured surface), "Pin" and
// "Ball" (the standard pieces with their bodies, colliders and looks).
void RegisterBuilders();

}  // namespace game
