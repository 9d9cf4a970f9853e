/*
 * Builds the table that ties sprite names to drawing functions and hands it to the engine's
 * registry. Entries() assembles the table once, wrapping unchanging art in Still or Turned so that
 * it is copied from cached pictures, and leaving the rest to be drawn afresh on each call.
 * RegisterArt and ArtNames both read that one table, so the registered names and the listed names
 * cannot drift apart. A new sprite therefore needs just one entry here or in one of the Append
 * functions.
 */
#include "game/art/art.hpp"

#include <cstdint>
#include <cmath>
#include <utility>

#include "engine/render/art_registry.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {
namespace {

using Entry = std::pair<std::string, eng::ArtFn>;

// Art that does not change over time is drawn once per size and copied while it stands
// upright (coins, stars, crates, anchors, puffs); `reach` is how far it paints beyond its
// size, `variants` how many seeds give a different look (0: the seed is not used).
eng::ArtFn Still(uint64_t id, void (*fn)(eng::Canvas&, const eng::ArtParams&), float reach, uint64_t variants = 0) {
  // Captures by value, since the returned function outlives this call. The cache key holds the id,
  // half size, colour and seed; fn must not depend on any other parameter, or it would be shown a
  // picture made for different values.
  return [=](eng::Canvas& c, const eng::ArtParams& p) {
    const Vec2 half{std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f};
    // A size that Drawable refuses paints nothing, not even through the direct call below.
    if (!(Drawable(half.x) && Drawable(half.y))) return;
    eng::ArtParams q = p;
    // With 4 variants, seeds 1 and 5 both become 1 and share a picture. With 1 variant every seed
    // becomes 0. UINT64_MAX leaves practically every seed as it is, so each gets its own picture.
    if (variants) q.seed = p.seed % variants;
    KeyHash key;
    key.Add(id).Add(half.x).Add(half.y).Add(p.color).Add(q.seed);
    // The margin follows the longer half side and is added on both axes. A 4 by 1 sprite with
    // reach 0.5 has half sizes 2 and 0.5, so pad is 1 and the picture's half extent is 3 by 1.5;
    // anything painted beyond that is cut off.
    const float pad = std::max(half.x, half.y) * reach;
    // A false result means the canvas is turned, mirrored or too large for the cache, and the art
    // is then drawn directly.
    if (!DrawUprightCached(c, half + Vec2{pad, pad}, key.h, [&](eng::Canvas& t) { fn(t, q); })) fn(c, p);
  };
}

// Art that turns but does not change otherwise (rope links, wheels) keeps pictures of itself
// per angle step; `variants` as for Still.
eng::ArtFn Turned(uint64_t id, void (*fn)(eng::Canvas&, const eng::ArtParams&), float reach, uint64_t variants = 0) {
  // The key is built as in Still; the angle is left out because DrawTurnedCached reads it from the
  // canvas and adds it itself.
  return [=](eng::Canvas& c, const eng::ArtParams& p) {
    const Vec2 half{std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f};
    if (!(Drawable(half.x) && Drawable(half.y))) return;
    eng::ArtParams q = p;
    if (variants) q.seed = p.seed % variants;
    KeyHash key;
    key.Add(id).Add(half.x).Add(half.y).Add(p.color).Add(q.seed);
    // The half diagonal encloses the sprite at every angle, so one square fits all its pictures. A
    // 6 by 8 sprite with reach 0.1 has half sizes 3 and 4, a diagonal of 5 and a radius of 5.5.
    const float radius = std::hypot(half.x, half.y) * (1 + reach);
    // 256 steps put neighbouring pictures about 1.4 degrees apart, so the drawn angle is off by at
    // most about 0.7.
    if (!DrawTurnedCached(c, radius, 256, key.h, [&](eng::Canvas& t) { fn(t, q); })) fn(c, p);
  };
}

// Built on the first call and unchanged afterwards, so references into the table stay valid for
// the rest of the run.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    // The ids given to Still and Turned feed the same picture cache. Each has to be unique,
    // because two drawings with the same id, size, colour and seed could be given each other's
    // picture.
    std::vector<Entry> e = {
        {"ball", DrawBall},
        {"ball_shine", DrawBallShine},
        {"pin", DrawPin},
        {"rope_link", Turned(9, DrawRopeLink, 0.05f, 2)},
        {"rope_anchor", Still(1, DrawRopeAnchor, 0.3f)},
        {"rope_hanger", DrawRopeHanger},
        {"hook", Still(2, DrawHook, 0.3f)},
        {"hook_wheel", Turned(10, DrawHookWheel, 0.15f)},
        {"bubble", DrawBubble},
        {"wood_box", Still(3, DrawWoodBox, 0.3f, UINT64_MAX)},
        {"platform", Still(4, DrawPlatform, 0.5f, UINT64_MAX)},
        {"background_pattern", DrawBackgroundPattern},
        {"blade", DrawBlade},
        {"swipe_trail", DrawSwipeTrail},
        {"puff", Still(7, DrawPuff, 0.1f, 4)},
        {"spark", Still(8, DrawSpark, 0.1f)},
        {"star", Still(5, DrawStar, 0.3f)},
        {"coin", Still(6, DrawCoin, 0.3f)},
        {"confetti", DrawConfetti},
        {"icon_pause", Still(20, DrawIconPause, 0.1f, 1)},
        {"icon_play", Still(21, DrawIconPlay, 0.1f, 1)},
        {"icon_next", Still(22, DrawIconNext, 0.1f, 1)},
        {"icon_home", Still(23, DrawIconHome, 0.1f, 1)},
        {"icon_replay", Still(24, DrawIconReplay, 0.1f, 1)},
        {"icon_close", Still(25, DrawIconClose, 0.1f, 1)},
        {"icon_lock", Still(26, DrawIconLock, 0.1f, 1)},
        {"icon_music", Still(27, DrawIconMusic, 0.1f, 1)},
        {"icon_sound", Still(28, DrawIconSound, 0.1f, 1)},
        {"icon_skip", Still(29, DrawIconSkip, 0.1f, 1)},
        {"icon_menu", Still(30, DrawIconMenu, 0.1f, 1)},
        {"icon_back", Still(31, DrawIconBack, 0.1f, 1)},
        {"icon_forward", Still(32, DrawIconForward, 0.1f, 1)},
        {"icon_gear", Still(33, DrawIconGear, 0.1f, 1)},
        {"icon_video", Still(34, DrawIconVideo, 0.1f, 1)},
        {"icon_hint", Still(35, DrawIconHint, 0.1f, 1)},
        {"hint_hand", Still(36, DrawHintHand, 0.1f, 1)},
        {"scissors", Still(40, DrawScissors, 0.1f, 1)},
        {"cannon_barrel", DrawCannonBarrel},
        {"cannon_base", Still(50, DrawCannonBase, 0.2f)},
        {"spring_plate", Still(51, DrawSpringPlate, 0.3f)},
        {"spring_coil", DrawSpringCoil},
        {"portal_violet", DrawPortalViolet},
        {"portal_orange", DrawPortalOrange},
        {"drag_pad", Still(52, DrawDragPad, 0.3f)},
        {"drag_rail", DrawDragRail},
        {"pad_glow", Still(53, DrawPadGlow, 0.2f)},
        {"spin_pad", DrawSpinPad},
        {"spin_ring", Still(54, DrawSpinRing, 0.2f)},
        {"remote_button", Still(55, DrawRemoteButtonArmed, 0.3f)},
        {"remote_button_off", Still(56, DrawRemoteButtonPressed, 0.3f)},
        {"door_leaf", DrawDoorLeaf},
        {"door_hinge", Still(57, DrawDoorHinge, 0.2f)},
        {"metal_platform", DrawMetalPlatform},
        {"fan", DrawFan},
        {"wind", DrawWind},
        {"conveyor", DrawConveyor},
        {"gear", Turned(58, DrawGear, 0.1f)},
        {"belt_arrow", Still(59, DrawBeltArrow, 0.1f)},
        {"hand_open", Still(90, DrawHandOpen, 0.1f)},
        {"hand_press", Still(91, DrawHandPress, 0.1f)},
        {"icon_vibration", Still(92, DrawIconVibration, 0.1f, 1)},
        {"icon_globe", Still(93, DrawIconGlobe, 0.1f, 1)},
        {"boxing_glove", Still(60, DrawBoxingGloveOn, 0.2f)},
        {"boxing_glove_off", Still(61, DrawBoxingGloveOff, 0.2f)},
        {"glove_box", Still(62, DrawGloveBox, 0.2f)},
        {"spring_bar", DrawSpringBar},
        {"door_button", Still(63, DrawDoorButton, 0.2f)},
        {"door_button_base", Still(64, DrawDoorButtonBase, 0.2f)},
        {"sphere", DrawSphere},
        {"stone_block", Still(65, DrawStoneBlock, 0.2f)},
        {"stick", DrawStick},
        {"color_box", DrawColorBox},
        {"color_disc", Still(66, DrawColorDisc, 0.2f)},
        {"path_dot", Still(67, DrawPathDot, 0.3f)},
        {"gadget_hint_hand", Still(68, DrawGadgetHintHand, 0.2f)},
    };
    // DrawBackground takes a chapter as well, so a lambda binds it. Capturing i by value gives
    // each entry its own number, from "background_0" to "background_11".
    for (int i = 0; i < kBackgroundCount; ++i)
      e.emplace_back("background_" + std::to_string(i),
                     [i](eng::Canvas& c, const eng::ArtParams& p) { DrawBackground(c, p, i); });
    AppendHazardArt(e);
    AppendGlassArt(e);
    return e;
  }();
  return entries;
}

}  // namespace

// Has to register "background_" names in step with the loop in Entries(), since the opaque marks
// below are set by name.
void RegisterArt() {
  for (const auto& [name, fn] : Entries()) eng::ArtRegistry::Register(name, fn);
  // A chapter's picture starts from an opaque gradient over its whole size.
  for (int i = 0; i < kBackgroundCount; ++i) eng::ArtRegistry::MarkOpaque("background_" + std::to_string(i));
}

// Copied once from Entries() and in the same order.
const std::vector<std::string>& ArtNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& e : Entries()) n.push_back(e.first);
    return n;
  }();
  return names;
}

}  // namespace game::art
