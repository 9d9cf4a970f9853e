/*
 * Declares the drawing functions that the art table refers to, so that they can be implemented in
 * several sources and registered in one place. Nearly all share the signature of eng::ArtFn, which
 * lets the table store them directly or pass them to its caching wrappers. The two Append
 * functions instead add whole groups of entries to the table while it is being built.
 */
#pragma once
// The art functions RegisterArt hands to the registry. Internal to game/art.
#include <string>
#include <utility>
#include <vector>

#include "engine/render/art_registry.hpp"

namespace eng {
// A forward declaration is enough, as the canvas is used here only by reference.
class Canvas;
}

namespace game::art {

// Bombs, TNT, saws, lasers, spikes and the tap hint, added to the registered names.
void AppendHazardArt(std::vector<std::pair<std::string, eng::ArtFn>>& entries);
// Glassware, its shards and its hint.
void AppendGlassArt(std::vector<std::pair<std::string, eng::ArtFn>>& entries);

// The ball, its shine and the pin go into the table unwrapped, so they run on every draw and may
// depend on any parameter.
void DrawBall(eng::Canvas& c, const eng::ArtParams& p);
void DrawBallShine(eng::Canvas& c, const eng::ArtParams& p);
void DrawPin(eng::Canvas& c, const eng::ArtParams& p);

// Cached per angle with two variants: seeds 4 and 7 become 0 and 1, so the look must depend on
// nothing more of the seed than that.
void DrawRopeLink(eng::Canvas& c, const eng::ArtParams& p);
void DrawRopeAnchor(eng::Canvas& c, const eng::ArtParams& p);
void DrawRopeHanger(eng::Canvas& c, const eng::ArtParams& p);
void DrawHook(eng::Canvas& c, const eng::ArtParams& p);
void DrawHookWheel(eng::Canvas& c, const eng::ArtParams& p);
void DrawBubble(eng::Canvas& c, const eng::ArtParams& p);

// The seed reaches this function practically unreduced, so boxes with different seeds keep
// separate cached pictures.
void DrawWoodBox(eng::Canvas& c, const eng::ArtParams& p);

// The barrel is drawn afresh each time, while the base below it is copied from the cache when
// upright.
void DrawCannonBarrel(eng::Canvas& c, const eng::ArtParams& p);
void DrawCannonBase(eng::Canvas& c, const eng::ArtParams& p);
void DrawSpringPlate(eng::Canvas& c, const eng::ArtParams& p);
void DrawSpringCoil(eng::Canvas& c, const eng::ArtParams& p);
void DrawPortalViolet(eng::Canvas& c, const eng::ArtParams& p);
void DrawPortalOrange(eng::Canvas& c, const eng::ArtParams& p);
void DrawDragPad(eng::Canvas& c, const eng::ArtParams& p);
void DrawDragRail(eng::Canvas& c, const eng::ArtParams& p);
void DrawPadGlow(eng::Canvas& c, const eng::ArtParams& p);
void DrawSpinPad(eng::Canvas& c, const eng::ArtParams& p);
void DrawSpinRing(eng::Canvas& c, const eng::ArtParams& p);
// Registered as "remote_button", with the pressed look as "remote_button_off". The state is chosen
// by sprite name, not by a parameter.
void DrawRemoteButtonArmed(eng::Canvas& c, const eng::ArtParams& p);
void DrawRemoteButtonPressed(eng::Canvas& c, const eng::ArtParams& p);
void DrawDoorLeaf(eng::Canvas& c, const eng::ArtParams& p);
void DrawDoorHinge(eng::Canvas& c, const eng::ArtParams& p);
void DrawMetalPlatform(eng::Canvas& c, const eng::ArtParams& p);
void DrawFan(eng::Canvas& c, const eng::ArtParams& p);
// As with the remote button, the two states are separate sprites: "boxing_glove" and
// "boxing_glove_off".
void DrawBoxingGloveOn(eng::Canvas& c, const eng::ArtParams& p);
void DrawBoxingGloveOff(eng::Canvas& c, const eng::ArtParams& p);
void DrawGloveBox(eng::Canvas& c, const eng::ArtParams& p);
void DrawSpringBar(eng::Canvas& c, const eng::ArtParams& p);
void DrawDoorButton(eng::Canvas& c, const eng::ArtParams& p);
void DrawDoorButtonBase(eng::Canvas& c, const eng::ArtParams& p);
void DrawSphere(eng::Canvas& c, const eng::ArtParams& p);
void DrawStoneBlock(eng::Canvas& c, const eng::ArtParams& p);
void DrawStick(eng::Canvas& c, const eng::ArtParams& p);
void DrawColorBox(eng::Canvas& c, const eng::ArtParams& p);
void DrawColorDisc(eng::Canvas& c, const eng::ArtParams& p);
void DrawPathDot(eng::Canvas& c, const eng::ArtParams& p);
void DrawGadgetHintHand(eng::Canvas& c, const eng::ArtParams& p);
void DrawWind(eng::Canvas& c, const eng::ArtParams& p);
void DrawConveyor(eng::Canvas& c, const eng::ArtParams& p);
// Cached per angle like the rope link and the hook wheel. The rotation comes from the canvas, so
// the gear has to be drawn unturned.
void DrawGear(eng::Canvas& c, const eng::ArtParams& p);
void DrawBeltArrow(eng::Canvas& c, const eng::ArtParams& p);
// The tutorials' hand; its fingertip is the sprite's centre.
void DrawHandOpen(eng::Canvas& c, const eng::ArtParams& p);
void DrawHandPress(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconVibration(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconGlobe(eng::Canvas& c, const eng::ArtParams& p);
void DrawPlatform(eng::Canvas& c, const eng::ArtParams& p);

// The extra chapter argument keeps this from being an eng::ArtFn; the table wraps it once for each
// chapter from 0 to kBackgroundCount - 1. Those names are marked opaque, so the picture must cover
// its whole size.
void DrawBackground(eng::Canvas& c, const eng::ArtParams& p, int chapter);
void DrawBackgroundPattern(eng::Canvas& c, const eng::ArtParams& p);
// Sets both how many background names are registered and how many are marked opaque; raising it
// requires DrawBackground to handle the new chapter numbers.
inline constexpr int kBackgroundCount = 12;

void DrawBlade(eng::Canvas& c, const eng::ArtParams& p);
void DrawSwipeTrail(eng::Canvas& c, const eng::ArtParams& p);
// Has four looks, picked by the seed modulo 4.
void DrawPuff(eng::Canvas& c, const eng::ArtParams& p);
void DrawSpark(eng::Canvas& c, const eng::ArtParams& p);
void DrawStar(eng::Canvas& c, const eng::ArtParams& p);
void DrawCoin(eng::Canvas& c, const eng::ArtParams& p);
void DrawConfetti(eng::Canvas& c, const eng::ArtParams& p);

// Button and panel glyphs.
void DrawIconPause(eng::Canvas& c, const eng::ArtParams& p);
// The glyphs of this group are cached with a single variant, which sets the seed to 0 for every
// caller, so they cannot vary by seed. Their margin is a tenth of the longer half side, and paint
// beyond it is lost in the cached copy.
void DrawIconPlay(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconNext(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconHome(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconReplay(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconClose(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconLock(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconMusic(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconSound(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconSkip(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconMenu(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconBack(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconForward(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconGear(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconVideo(eng::Canvas& c, const eng::ArtParams& p);
void DrawIconHint(eng::Canvas& c, const eng::ArtParams& p);
void DrawHintHand(eng::Canvas& c, const eng::ArtParams& p);
void DrawScissors(eng::Canvas& c, const eng::ArtParams& p);

}  // namespace game::art
