#pragma once
#include <string>

#include "engine/ui/animation_clip.hpp"

namespace eng::Clips {

// Button press: squash 1 -> 0.9 -> 1.05 -> 1; "Sfx" at the start, "DoActive" at the end.
AnimationClip Press();
// Panel entrance: scale 0 -> 1.1 -> 1 and alpha 0 -> 1.
AnimationClip PopIn();
// Panel exit: a small swell, then scale and alpha to 0; `endEvent` at the end.
AnimationClip Close(const std::string& endEvent = "ClosePanel");
// Looping gentle breathing of the scale (call-to-action buttons).
AnimationClip Pulse(float amount = 0.06f, float period = 1.2f);
// Enters from an offset (logical pixels) to its place, fading in.
AnimationClip SlideIn(Vec2 from, float duration = 0.4f);
// Leaves toward an offset, fading out; `endEvent` at the end (none when empty).
AnimationClip SlideOut(Vec2 to, const std::string& endEvent = "OnClose", float duration = 0.3f);
AnimationClip FadeIn(float duration = 0.25f);
AnimationClip FadeOut(const std::string& endEvent = "OnClose", float duration = 0.25f);
// Pop of a star or badge: from nothing to an overshoot and back, with "Sfx" at the start.
AnimationClip StarPop(float delay = 0);

}  // namespace eng::Clips
