/*
 * Builds ready-made UI clips as plain keyframe data, with key and event times in seconds from the
 * clip's start. Each function returns a new AnimationClip by value, to be handed to an Animator
 * that plays it and passes on its events. Clip names are fixed, and AddClip replaces a clip of the
 * same name, so one animator holds a single SlideIn whatever its offset.
 */
#include "engine/ui/clips.hpp"

namespace eng::Clips {

AnimationClip Press() {
  AnimationClip c{"Press", 0.18f, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Scale)
                         .Key(0, 1.0f)
                         .Key(0.06f, 0.9f, Ease::OutQuad)
                         .Key(0.13f, 1.05f, Ease::OutQuad)
                         .Key(0.18f, 1.0f, Ease::InOutQuad));
  // The second event time equals the clip's length, so DoActive comes when the scale is back at 1;
  // change the two together.
  c.events = {{0, "Sfx"}, {0.18f, "DoActive"}};
  return c;
}

AnimationClip PopIn() {
  AnimationClip c{"PopIn", 0.35f, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Scale)
                         .Key(0, 0.0f)
                         .Key(0.22f, 1.1f, Ease::OutQuad)
                         .Key(0.35f, 1.0f, Ease::InOutQuad));
  // Alpha is full at 0.15 s, before the scale peaks at 0.22 s, so the overshoot is seen at full
  // opacity.
  c.tracks.push_back(Track::Of(AnimProperty::Alpha).Key(0, 0.0f).Key(0.15f, 1.0f, Ease::OutQuad));
  return c;
}

AnimationClip Close(const std::string& endEvent) {
  AnimationClip c{"Close", 0.25f, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Scale)
                         .Key(0, 1.0f)
                         .Key(0.08f, 1.06f, Ease::OutQuad)
                         .Key(0.25f, 0.0f, Ease::InBack));
  // The key at 0.1 s holds alpha at 1 through the swell, which peaks at 0.08 s; the fade takes the
  // remaining 0.15 s.
  c.tracks.push_back(Track::Of(AnimProperty::Alpha).Key(0, 1.0f).Key(0.1f, 1.0f).Key(0.25f, 0.0f, Ease::InQuad));
  if (!endEvent.empty()) c.events.push_back({0.25f, endEvent});
  return c;
}

AnimationClip Pulse(float amount, float period) {
  AnimationClip c{"Pulse", period, true, {}, {}, {}};
  // The first and last keys are equal, so the loop restarts without a jump. The defaults give 1,
  // then 1.06 at 0.6 s, then 1 at 1.2 s.
  c.tracks.push_back(Track::Of(AnimProperty::Scale)
                         .Key(0, 1.0f)
                         .Key(period * 0.5f, 1.0f + amount, Ease::InOutSine)
                         .Key(period, 1.0f, Ease::InOutSine));
  return c;
}

AnimationClip SlideIn(Vec2 from, float duration) {
  AnimationClip c{"SlideIn", duration, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Position).Key(0, from).Key(duration, Vec2{0, 0}, Ease::OutBack));
  c.tracks.push_back(Track::Of(AnimProperty::Alpha).Key(0, 0.0f).Key(duration * 0.5f, 1.0f, Ease::OutQuad));
  return c;
}

AnimationClip SlideOut(Vec2 to, const std::string& endEvent, float duration) {
  AnimationClip c{"SlideOut", duration, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Position).Key(0, Vec2{0, 0}).Key(duration, to, Ease::InBack));
  c.tracks.push_back(Track::Of(AnimProperty::Alpha).Key(0, 1.0f).Key(duration * 0.5f, 1.0f).Key(duration, 0.0f, Ease::InQuad));
  if (!endEvent.empty()) c.events.push_back({duration, endEvent});
  return c;
}

AnimationClip FadeIn(float duration) {
  AnimationClip c{"FadeIn", duration, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Alpha).Key(0, 0.0f).Key(duration, 1.0f, Ease::OutQuad));
  return c;
}

AnimationClip FadeOut(const std::string& endEvent, float duration) {
  AnimationClip c{"FadeOut", duration, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Alpha).Key(0, 1.0f).Key(duration, 0.0f, Ease::InQuad));
  if (!endEvent.empty()) c.events.push_back({duration, endEvent});
  return c;
}

AnimationClip StarPop(float delay) {
  const float d = delay;
  AnimationClip c{"StarPop", d + 0.4f, false, {}, {}, {}};
  // The key at d holds the star at nothing during the delay. With a delay of 0.2 it peaks at 0.42
  // s and settles at 0.6 s, and Sfx comes at 0.2 s.
  c.tracks.push_back(Track::Of(AnimProperty::Scale)
                         .Key(0, 0.0f)
                         .Key(d, 0.0f)
                         .Key(d + 0.22f, 1.3f, Ease::OutQuad)
                         .Key(d + 0.4f, 1.0f, Ease::InOutQuad));
  c.tracks.push_back(Track::Of(AnimProperty::Rotation).Key(0, -30.0f).Key(d, -30.0f).Key(d + 0.4f, 0.0f, Ease::OutBack));
  c.events = {{d, "Sfx"}};
  return c;
}

}  // namespace eng::Clips
