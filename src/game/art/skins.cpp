/*
 * Answers an index with a ball or pin material, its name or the number of skins, from two fixed
 * tables. Each table is built by Make on first use and then never changes, so the references
 * handed out stay valid while the program runs. Materials and names go through the same lookup, so
 * they also agree for an index out of range.
 */
#include "game/art/skins.hpp"

namespace game::art {

using eng::Color;
using eng::Material;

namespace {

// Keeps the colours in the order given, which makes the first one the main colour. The pattern is
// a bare int whose meaning depends on the mesh: 3 is Stars on a ball but VerticalStripes on a pin.
Material Make(const char* name, std::initializer_list<uint32_t> hex, int pattern, float gloss = 1) {
  Material m;
  m.name = name;
  for (uint32_t h : hex) m.colors.push_back(Color::Hex(h));
  m.pattern = pattern;
  m.gloss = gloss;
  return m;
}

// An enum class does not turn into an int by itself; the two overloads let both tables use one
// short call.
int P(BallPattern p) { return static_cast<int>(p); }
int P(PinPattern p) { return static_cast<int>(p); }

// A skin's index is its place in this list, so a new entry has to go at the end if existing
// indices are to keep their skins.
const std::vector<Material>& BallSkins() {
  static const std::vector<Material> skins = {
      Make("Classic", {0x2F5FE0, 0x86AEFF, 0x1A2F8C, 0x121838}, P(BallPattern::Marble)),
      Make("Candy", {0xF0384F, 0xFFFFFF, 0xFFB3BE}, P(BallPattern::Stripes)),
      Make("Mint", {0x2FCB8E, 0xFFFFFF, 0x1E9E6C}, P(BallPattern::Dots)),
      Make("Galaxy", {0x3A2488, 0xFFD45A, 0xC85CFF, 0xFFFFFF}, P(BallPattern::Stars)),
      Make("Saturn", {0xFF8A2E, 0xFFC163, 0xFFF1C9, 0xD9601A}, P(BallPattern::Planet)),
      Make("Racer", {0x262A38, 0xF4F4F8}, P(BallPattern::Checkers)),
      Make("Ocean", {0x2EB7F5, 0xE9FAFF, 0x1585C9}, P(BallPattern::Waves)),
      Make("Bubblegum", {0xFF6FB5, 0x8E44D8, 0xFFFFFF}, P(BallPattern::ZigZag)),
      Make("Smiley", {0xFFD23A, 0x3B2410, 0xFF8A80, 0xFFFFFF}, P(BallPattern::Face)),
      Make("Stars and Stripes", {0xF6F6FA, 0xE5383B, 0x22307A}, P(BallPattern::Flag)),
      Make("Swirl", {0xC03CE0, 0xF7A8FF, 0x8A1FB0}, P(BallPattern::Swirl)),
      Make("Melon", {0x54C24A, 0x2A7A2E, 0xB8F08A}, P(BallPattern::Melon)),
      Make("Donut", {0x7B4A2E, 0xFF6FB5, 0xFFE14D, 0x5ED0FF, 0x7CF08A}, P(BallPattern::Sprinkles)),
      Make("Sunburst", {0xF7B928, 0xFFE27A, 0xFFFFFF, 0xD98A10}, P(BallPattern::Rays), 1.3f),
      Make("Moon", {0xB8BED0, 0x8C93AA, 0xE4E8F2}, P(BallPattern::Moon), 0.6f),
  };
  return skins;
}

const std::vector<Material>& PinSkins() {
  static const std::vector<Material> skins = {
      Make("Classic", {0xF7F8FC, 0xE0313B}, P(PinPattern::NeckStripes)),
      Make("Royal", {0x2F55D4, 0xFFC83A}, P(PinPattern::NeckBand)),
      Make("Polka", {0xB79CFF, 0xFFFFFF}, P(PinPattern::Dots)),
      Make("Circus", {0xFFD93D, 0xE8413C}, P(PinPattern::VerticalStripes)),
      Make("Mint Candy", {0x3ED6A4, 0xFFFFFF}, P(PinPattern::Diagonal)),
      Make("Racer", {0x3A3F4E, 0xFFFFFF, 0xE0313B}, P(PinPattern::CheckerBand)),
      Make("Zig", {0xFF9A3C, 0x7B3FC4}, P(PinPattern::ZigZag)),
      Make("Night", {0x1E2A6E, 0xFFD45A, 0x8FA8FF}, P(PinPattern::Stars)),
      Make("Love", {0xFF4F8B, 0xFFFFFF}, P(PinPattern::Hearts)),
      Make("Surf", {0x35C3F2, 0xFFFFFF, 0x1C8FD0}, P(PinPattern::Waves)),
      Make("Pal", {0x8EDB4A, 0x2B2B3A, 0xFF8A80}, P(PinPattern::Face)),
      Make("King", {0x7A3FC8, 0xFFC83A, 0xFF4F6E}, P(PinPattern::Crown)),
      Make("Duo", {0xFF6F61, 0x2EC4B6}, P(PinPattern::TwoTone)),
      Make("Rings", {0xC8CEDA, 0xFF5A5F, 0x3DA5FF}, P(PinPattern::Rings), 1.3f),
      Make("Argyle", {0xD59A62, 0x8A4F2E, 0xF5E1C0}, P(PinPattern::Diamonds)),
      Make("Blaze", {0xB3261E, 0xFF9F1C, 0xFFE14D}, P(PinPattern::Flames)),
      Make("Camo", {0x7B9A43, 0x4A6227, 0xB5C77A}, P(PinPattern::Camo), 0.5f),
      Make("Tux", {0x24252E, 0xFFFFFF, 0xE0313B}, P(PinPattern::Tuxedo)),
      Make("Cosmic", {0x4B2A9E, 0xFFFFFF, 0xFFD45A, 0xE86BFF}, P(PinPattern::Galaxy)),
  };
  return skins;
}

template <class T>
const T& Pick(const std::vector<T>& v, int i) {
  // The sign is tested before the cast, since -1 as a size_t would be a huge index. With the 15
  // ball skins, 14 gives Moon while 15 and -1 both give Classic. front() needs a table that is not
  // empty.
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : v.front();
}

}  // namespace

int BallSkinCount() { return static_cast<int>(BallSkins().size()); }
int PinSkinCount() { return static_cast<int>(PinSkins().size()); }
const Material& BallMaterial(int skin) { return Pick(BallSkins(), skin); }
const Material& PinMaterial(int skin) { return Pick(PinSkins(), skin); }
std::string BallSkinName(int skin) { return BallMaterial(skin).name; }
std::string PinSkinName(int skin) { return PinMaterial(skin).name; }

std::vector<Color> BallMainColors() {
  std::vector<Color> out;
  for (const Material& m : BallSkins()) out.push_back(m.ColorAt(0));
  return out;
}

}  // namespace game::art
