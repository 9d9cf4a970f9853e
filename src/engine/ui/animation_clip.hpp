#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/tween.hpp"

namespace eng {

// What a track drives on its target object.
enum class AnimProperty {
  Position,  // offset (x, y) added to the object's local position while the clip owns it
  Scale,     // local scale (x, y)
  Rotation,  // local z rotation, degrees
  Alpha,     // CanvasGroup alpha, else the colour alpha of its graphics or renderer
  Color      // colour (r, g, b, a) of its graphics or renderer
};

struct AnimKey {
  float time = 0;
  std::array<float, 4> value{};
  Ease ease = Ease::Linear;  // curve from the previous key to this one
};

// Keyframes of one property of the animator's object ("" path) or a child ("Icon", "A/B").
struct Track {
  std::string path;
  AnimProperty property = AnimProperty::Scale;
  std::vector<AnimKey> keys;

  static Track Of(AnimProperty p, std::string path = {}) { return Track{std::move(path), p, {}}; }
  // A scalar key fills every component (a uniform scale, an alpha, an angle).
  Track& Key(float t, float v, Ease e = Ease::Linear) { keys.push_back({t, {v, v, v, v}, e}); return *this; }
  Track& Key(float t, Vec2 v, Ease e = Ease::Linear) { keys.push_back({t, {v.x, v.y, 0, 0}, e}); return *this; }
  Track& Key(float t, Color c, Ease e = Ease::Linear) { keys.push_back({t, {c.r, c.g, c.b, c.a}, e}); return *this; }
  // Value at time t (keys in time order); the first and last keys hold outside them.
  std::array<float, 4> Sample(float t) const;
};

struct AnimEvent {
  float time = 0;
  std::string function;
};

struct AnimationClip {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<Track> tracks;
  std::vector<AnimEvent> events;
  std::string next;  // played when a non-looping clip ends (empty: hold the last pose)
};

struct TriggerTransition {
  std::string trigger, clip, from;  // from: only while that clip is current (empty: any)
};
struct BoolTransition {
  std::string flag;
  bool value = true;
  std::string clip, from;
};

// Prefab fields: clips and transitions as JSON.
//   clip: {"name", "length", "loop", "next", "tracks": [{"path", "property": "scale",
//          "keys": [[t, v...], {"t":..,"v":[..],"ease":"OutBack"}]}], "events": [[t, "Fn"]]}
namespace field {
template <>
struct Traits<AnimationClip> {
  static constexpr const char* kind = "animation clip";
  static std::string Load(AnimationClip& v, const Json& j, RefResolver&, double, double);
  static Json Dump(const AnimationClip& v, RefNamer&);
  static void Copy(const AnimationClip& s, AnimationClip& d, const RefMap&) { d = s; }
};
template <>
struct Traits<TriggerTransition> {
  static constexpr const char* kind = "trigger transition";
  static std::string Load(TriggerTransition& v, const Json& j, RefResolver&, double, double);
  static Json Dump(const TriggerTransition& v, RefNamer&);
  static void Copy(const TriggerTransition& s, TriggerTransition& d, const RefMap&) { d = s; }
};
template <>
struct Traits<BoolTransition> {
  static constexpr const char* kind = "bool transition";
  static std::string Load(BoolTransition& v, const Json& j, RefResolver&, double, double);
  static Json Dump(const BoolTransition& v, RefNamer&);
  static void Copy(const BoolTransition& s, BoolTransition& d, const RefMap&) { d = s; }
};
}  // namespace field

const char* EaseName(Ease e);
bool EaseFromName(std::string_view name, Ease& out);

}  // namespace eng
