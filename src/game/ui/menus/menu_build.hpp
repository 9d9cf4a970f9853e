#pragma once
// Pieces the menu screens are built from (internal to the menus).
#include <functional>
#include <string>

#include "engine/ui/animation_clip.hpp"
#include "game/ui/kit.hpp"

namespace eng {
class Animator;
}

namespace game::menu_build {

using ui::Color;
using ui::GameObject;
using ui::Vec2;

// A generic press-animated action on a button made by the kit.
void OnPress(GameObject* button, std::function<void()> action);
// A soft glow behind a slot that the slot's animator pulses while its flag "Current" is set.
GameObject* Halo(GameObject* slot, Vec2 size, Color color);
eng::Animator* CurrentAnimator(GameObject* slot);
// A flat coloured box without a gradient (its colour is its whole look).
eng::Image* FlatBox(GameObject* go, Color face, float radius);
// A small tag: a rounded plate with a word.
GameObject* Tag(GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, Color face);
// A horizontal progress bar; returns the fill image.
eng::Image* Bar(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color fill);
// The page's short line for a refused tap (see Refuse), hidden until then.
GameObject* Toast(GameObject* page);

// The pages and notices.
struct Built;
void BuildChapterMenu(GameObject* pages, Built& b);
void BuildLevelList(GameObject* pages, Built& b);
void BuildNotices(GameObject* popups, Built& b);

}  // namespace game::menu_build
