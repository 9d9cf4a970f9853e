#pragma once
// Building blocks for screens written as code: widgets, chunky buttons, labels, glyphs and
// the pop-up frame, all in one look. Sizes are logical pixels of the 1080x1920 screen.
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace eng {
class Image;
class Text;
class Animator;
}  // namespace eng

namespace game::ui {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

namespace pal {
inline const Color Go = Color::Hex(0x3DDC97);         // mint: play, next, confirm
inline const Color Gold = Color::Hex(0xFFC93C);       // stars, coins, offers
inline const Color Coral = Color::Hex(0xFF6B6B);      // close, danger, quit
inline const Color Sky = Color::Hex(0x4FC3F7);        // secondary actions
inline const Color Violet = Color::Hex(0x8E6CF0);     // neutral buttons
inline const Color Grey = Color::Hex(0x8A8FA8);       // locked, disabled
inline const Color CardTop = Color::Hex(0x5B4BC4);    // pop-up body
inline const Color CardBottom = Color::Hex(0x2E2477);
inline const Color Ribbon = Color::Hex(0xFF8A3D);     // pop-up title banner
inline const Color Ink = Color::Hex(0x140F2E);        // outlines and text edges
inline const Color Veil = Color(0.03f, 0.02f, 0.1f, 0.62f);
inline const Color White = Color(1, 1, 1, 1);
}  // namespace pal

// The smallest text a phone player reads comfortably: 14 px of a 540x960 screen.
inline constexpr float kSmallestText = 28;
// Messages that size their parts with <size=N> tags were written for a body text of this size.
inline constexpr float kTaggedBodySize = 17;

// A widget centred at `pos` from the anchor point of its parent (the parent's centre unless
// `anchor` says otherwise; {0.5, 1} is the top edge).
GameObject* Widget(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f});
// A widget filling its parent, less `inset` on every side.
GameObject* Fill(GameObject* parent, const std::string& name, float inset = 0);
// A screen-space root drawn over the world; higher orders draw on top and take presses first.
GameObject* Canvas(GameObject* parent, const std::string& name, int order);

// A rounded box with a top-to-bottom gradient, dark outline and optional chunky lip.
eng::Image* Box(GameObject* go, Color top, Color bottom, float radius = 36, bool lip = true);
// Bold white text with a dark edge, centred in its rect.
eng::Text* Label(GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                 float fontSize, Color color = pal::White);
// A glyph or picture of the art registry that does not take presses.
eng::Image* Picture(GameObject* parent, const std::string& name, const std::string& art, Vec2 pos, Vec2 size,
                    Color color = pal::White);

// A chunky rounded button: face colour with a lighter top, darker lip, gloss, an optional glyph
// (left of the label, or centred when there is no label). The caller adds what it does.
GameObject* ChunkyButton(GameObject* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                         Color face, const std::string& icon = {});
// A round button with a glyph.
GameObject* RoundButton(GameObject* parent, const std::string& name, const std::string& icon, Vec2 pos,
                        float diameter, Color face);
// The press that squashes a button: flag "Active" plays it, "Sfx" fires at its start and
// "DoActive" at its end. Runs in real time so it works while the game is paused.
eng::Animator* AddPressAnimator(GameObject* button);
// Gentle looping swell of a call to action (it yields to the press while that plays).
void AddPulse(GameObject* button);

// A full-screen pop-up: a veil that swallows presses behind it and a card that pops in.
// Flag "Close" plays the card's exit, which ends with the event "ClosePanel".
struct Popup {
  GameObject* root = nullptr;
  GameObject* card = nullptr;
  eng::Text* title = nullptr;
};
Popup MakePopup(GameObject* parent, const std::string& name, Vec2 cardSize, const std::string& title);
// A full-screen page with its own backdrop (menus): a vertical gradient that takes presses.
GameObject* MakePage(GameObject* parent, const std::string& name, Color top, Color bottom);

}  // namespace game::ui
