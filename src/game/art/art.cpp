#include "game/art/art.hpp"

#include <utility>

#include "engine/render/art_registry.hpp"
#include "game/art/art_fns.hpp"

namespace game::art {
namespace {

using Entry = std::pair<std::string, eng::ArtFn>;

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e = {
        {"ball", DrawBall},
        {"ball_shine", DrawBallShine},
        {"pin", DrawPin},
        {"rope_link", DrawRopeLink},
        {"rope_anchor", DrawRopeAnchor},
        {"rope_hanger", DrawRopeHanger},
        {"hook", DrawHook},
        {"hook_wheel", DrawHookWheel},
        {"bubble", DrawBubble},
        {"wood_box", DrawWoodBox},
        {"platform", DrawPlatform},
        {"background_pattern", DrawBackgroundPattern},
        {"blade", DrawBlade},
        {"swipe_trail", DrawSwipeTrail},
        {"puff", DrawPuff},
        {"spark", DrawSpark},
        {"star", DrawStar},
        {"coin", DrawCoin},
        {"confetti", DrawConfetti},
    };
    for (int i = 0; i < kBackgroundCount; ++i)
      e.emplace_back("background_" + std::to_string(i),
                     [i](eng::Canvas& c, const eng::ArtParams& p) { DrawBackground(c, p, i); });
    return e;
  }();
  return entries;
}

}  // namespace

void RegisterArt() {
  for (const auto& [name, fn] : Entries()) eng::ArtRegistry::Register(name, fn);
}

const std::vector<std::string>& ArtNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& e : Entries()) n.push_back(e.first);
    return n;
  }();
  return names;
}

}  // namespace game::art
