#pragma once
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/material.hpp"

namespace game::art {

// What Material::pattern means on a ball ("ball" mesh).
enum class BallPattern : int {
  Marble = 0,  // with three finger holes
  Stripes,
  Dots,
  Stars,
  Planet,
  Checkers,
  Waves,
  ZigZag,
  Face,
  Flag,
  Swirl,
  Melon,
  Sprinkles,
  Rays,
  Moon,
  Count
};

// What Material::pattern means on a pin ("pin" mesh).
enum class PinPattern : int {
  NeckStripes = 0,
  NeckBand,
  Dots,
  VerticalStripes,
  Diagonal,
  CheckerBand,
  ZigZag,
  Stars,
  Hearts,
  Waves,
  Face,
  Crown,
  TwoTone,
  Rings,
  Diamonds,
  Flames,
  Camo,
  Tuxedo,
  Galaxy,
  Count
};

// Skins as materials: colors[0] is the main body colour, the others are accents.
int BallSkinCount();
int PinSkinCount();
// Out-of-range indices give skin 0.
const eng::Material& BallMaterial(int skin);
const eng::Material& PinMaterial(int skin);
std::string BallSkinName(int skin);
std::string PinSkinName(int skin);
// One main colour per ball skin, in skin order (the destruction burst's colour).
std::vector<eng::Color> BallMainColors();

}  // namespace game::art
