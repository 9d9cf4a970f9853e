#pragma once
#include <cstdint>

namespace game {

// Layer numbers of the game's objects.
namespace layer {
constexpr int Default = 0;
constexpr int Liquid = 4;
constexpr int UI = 5;
constexpr int Rope = 8;
constexpr int Balloon = 9;
constexpr int BackGround = 10;
constexpr int Effect = 11;
}  // namespace layer

constexpr uint32_t LayerBit(int l) { return 1u << l; }
void DefineLayers();

// Surfaces the swipe can break: everything that cuts or bursts lives on these layers.
constexpr uint32_t kSliceMask = LayerBit(layer::Rope) | LayerBit(layer::Balloon);

}  // namespace game
