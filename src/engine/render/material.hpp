#pragma once
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace eng {

// A skin as data: what the art function of a mesh reads to paint itself.
struct Material {
  std::string name;
  std::vector<Color> colors;
  int pattern = 0;
  float gloss = 1;
  bool operator==(const Material&) const = default;
  // colors[i], or the fallback when the skin has fewer colours.
  Color ColorAt(size_t i, Color fallback = {1, 1, 1, 1}) const { return i < colors.size() ? colors[i] : fallback; }
};

}  // namespace eng
