#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace eng {
class Canvas;
}

namespace game::art {

// Registers every sprite and mesh of the game with eng::ArtRegistry (idempotent).
void RegisterArt();
// The names RegisterArt registers.
const std::vector<std::string>& ArtNames();

// The materials a level's ground is made of; each chapter has one.
enum class Surface : int32_t { Wood = 0, Stone = 1, Metal = 2, Ice = 3 };
// Ground and wall fills for level outlines, in the canvas's current (local) units.
void DrawGroundPolygon(eng::Canvas& canvas, std::span<const eng::Vec2> outline, Surface surface, uint64_t seed);

// The colour of the player's cutting line.
eng::Color SwipeLineColor();

}  // namespace game::art
