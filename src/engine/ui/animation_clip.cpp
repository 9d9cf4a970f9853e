/*
 * Samples keyframe tracks and converts clips and animator transitions to and from JSON. Each
 * loader returns an error text, empty on success, and fills a local object that replaces the
 * caller's only at the end, so a failed load changes nothing. Clip loading goes down through
 * tracks to single keys, adding the place to the message on the way back. Track::Sample relies on
 * the key order that loading sets up.
 */
#include "engine/ui/animation_clip.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

// Finds the two keys around t and blends them with the later key's ease. Keys of 0 at time 0 and
// 10 at time 1 with InQuad give 0.625 at t = 0.25. The first key's own ease is not used, as
// nothing leads up to it.
std::array<float, 4> Track::Sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The returns above leave t strictly between the first and last key, so the search finds neither
  // begin nor end and it - 1 is valid. Where several keys share the time t, the last of them is
  // the starting key, which makes a sudden jump possible.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const AnimKey& k) { return x < k.time; });
  const AnimKey& b = *it;
  const AnimKey& a = *(it - 1);
  float span = b.time - a.time;
  // Keys closer than a millionth of a second snap to the later one instead of dividing by almost
  // zero.
  float u = span > 1e-6f ? Evaluate(b.ease, (t - a.time) / span) : 1.0f;
  std::array<float, 4> out;
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = Lerp(a.value[static_cast<size_t>(i)], b.value[static_cast<size_t>(i)], u);
  return out;
}

namespace {
// The position in this table is the enum's number, both when loading and when saving. Keep the
// order of Ease, and add a name with each new curve; changing a name makes saved clips that use it
// fail to load.
constexpr const char* kEaseNames[] = {"Linear", "InSine", "OutSine", "InOutSine", "InQuad", "OutQuad",
                                      "InOutQuad", "InCubic", "OutCubic", "InOutCubic", "InBack", "OutBack",
                                      "InOutBack", "OutBounce", "OutElastic"};
// Indexed by AnimProperty in the same way.
constexpr const char* kPropNames[] = {"position", "scale", "rotation", "alpha", "color"};
constexpr int kEaseCount = static_cast<int>(sizeof(kEaseNames) / sizeof(kEaseNames[0]));

// Returns the error, or an empty text. A missing optional key leaves out alone, so the field's
// default stands. The check for the key comes first because indexing a const Json needs it to
// exist.
std::string Str(const Json& j, const char* key, std::string& out, bool required) {
  if (!j.contains(key)) return required ? std::string("missing ") + key : std::string{};
  if (!j[key].is_string() || j[key].get_ref<const std::string&>().size() > 512) return std::string(key) + ": expected a short text";
  out = j[key].get<std::string>();
  return {};
}

// A missing key is no error here: out keeps the value it came with.
std::string Num(const Json& j, const char* key, float& out, double lo, double hi) {
  if (!j.contains(key)) return {};
  double d;
  if (auto e = field::ExpectNumber(j[key], lo, hi, d); !e.empty()) return std::string(key) + ": " + e;
  out = static_cast<float>(d);
  return {};
}

// Reads both forms into nums, time first, then shares the final checks. [0.5, 1, 2, "OutBack"]
// gives time 0.5, value {1, 2, 0, 0} and that ease. k should come in fresh, since components that
// are not listed keep what they hold.
std::string LoadKey(const Json& j, AnimKey& k) {
  std::vector<float> nums;
  Ease ease = Ease::Linear;
  if (j.is_array()) {
    if (j.size() < 2 || j.size() > 6) return "a key is [time, value...] with 1 to 4 values";
    for (size_t i = 0; i < j.size(); ++i) {
      // Only the last element may name an ease; a text anywhere else fails the number check below.
      if (i + 1 == j.size() && j[i].is_string()) {
        if (!EaseFromName(j[i].get<std::string>(), ease)) return "unknown ease";
        continue;
      }
      double d;
      if (auto e = field::ExpectNumber(j[i], -1e6, 1e6, d); !e.empty()) return e;
      nums.push_back(static_cast<float>(d));
    }
  } else if (j.is_object()) {
    float t = 0;
    if (auto e = Num(j, "t", t, 0, 1e5); !e.empty()) return e;
    nums.push_back(t);
    if (!j.contains("v")) return "missing v";
    const Json& v = j["v"];
    if (v.is_number()) nums.push_back(v.get<float>());
    else if (v.is_array() && v.size() >= 1 && v.size() <= 4) {
      for (auto& x : v) {
        double d;
        if (auto e = field::ExpectNumber(x, -1e6, 1e6, d); !e.empty()) return "v: " + e;
        nums.push_back(static_cast<float>(d));
      }
    } else return "v: expected a number or a list of up to 4";
    if (j.contains("ease")) {
      if (!j["ease"].is_string() || !EaseFromName(j["ease"].get<std::string>(), ease)) return "unknown ease";
    }
  } else {
    return "expected a key";
  }
  // Catches what the size check on the array lets through: [0.5, "OutBack"] has no value, and six
  // numbers are one too many.
  if (nums.size() < 2 || nums.size() > 5) return "a key needs a time and 1 to 4 values";
  if (nums[0] < 0) return "key time must not be negative";
  k.time = nums[0];
  // A lone value fills all four components, so 2 on a scale track means {2, 2, 2, 2}, a uniform
  // scale.
  if (nums.size() == 2) k.value = {nums[1], nums[1], nums[1], nums[1]};
  else for (size_t i = 1; i < nums.size(); ++i) k.value[i - 1] = nums[i];
  k.ease = ease;
  return {};
}
}  // namespace

// A number outside the table is written as Linear, so the saved text still loads.
const char* EaseName(Ease e) {
  int i = static_cast<int>(e);
  return i >= 0 && i < kEaseCount ? kEaseNames[i] : "Linear";
}

// The match is exact, including case. On failure out is left alone.
bool EaseFromName(std::string_view name, Ease& out) {
  for (int i = 0; i < kEaseCount; ++i)
    if (name == kEaseNames[i]) { out = static_cast<Ease>(i); return true; }
  return false;
}

namespace field {

// Only name is required, as the animator finds clips by it; other absent fields keep the defaults
// of AnimationClip.
std::string Traits<AnimationClip>::Load(AnimationClip& v, const Json& j, RefResolver&, double, double) {
  if (!j.is_object()) return "expected a clip object";
  AnimationClip c;
  if (auto e = Str(j, "name", c.name, true); !e.empty()) return e;
  if (auto e = Num(j, "length", c.length, 0, 1e4); !e.empty()) return e;
  if (auto e = Str(j, "next", c.next, false); !e.empty()) return e;
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return "loop: expected true or false";
    c.loop = j["loop"].get<bool>();
  }
  if (j.contains("tracks")) {
    const Json& ts = j["tracks"];
    if (!ts.is_array() || ts.size() > 256) return "tracks: expected a list";
    for (size_t i = 0; i < ts.size(); ++i) {
      const Json& tj = ts[i];
      // Leads every message about this track, as in "tracks[2]: keys: expected a list".
      std::string where = "tracks[" + std::to_string(i) + "]: ";
      if (!tj.is_object()) return where + "expected an object";
      Track t;
      if (auto e = Str(tj, "path", t.path, false); !e.empty()) return where + e;
      std::string prop;
      if (auto e = Str(tj, "property", prop, true); !e.empty()) return where + e;
      auto pit = std::find(std::begin(kPropNames), std::end(kPropNames), prop);
      if (pit == std::end(kPropNames)) return where + "unknown property '" + prop + "'";
      // The place in the table is the enum value, so an unknown name has to be turned away before
      // this.
      t.property = static_cast<AnimProperty>(pit - std::begin(kPropNames));
      if (!tj.contains("keys") || !tj["keys"].is_array() || tj["keys"].size() > 1024) return where + "keys: expected a list";
      for (auto& kj : tj["keys"]) {
        AnimKey k;
        if (auto e = LoadKey(kj, k); !e.empty()) return where + e;
        t.keys.push_back(k);
      }
      // Sample needs time order. The stable sort keeps keys of equal time as written, so a jump
      // from one value to another keeps its direction.
      std::stable_sort(t.keys.begin(), t.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
      c.tracks.push_back(std::move(t));
    }
  }
  if (j.contains("events")) {
    const Json& es = j["events"];
    if (!es.is_array() || es.size() > 256) return "events: expected a list";
    for (auto& ej : es) {
      AnimEvent ev;
      if (ej.is_array() && ej.size() == 2 && ej[0].is_number() && ej[1].is_string()) {
        ev.time = ej[0].get<float>();
        ev.function = ej[1].get<std::string>();
      } else if (ej.is_object()) {
        if (auto e = Num(ej, "time", ev.time, 0, 1e4); !e.empty()) return "events: " + e;
        if (auto e = Str(ej, "function", ev.function, true); !e.empty()) return "events: " + e;
      } else {
        return "events: expected [time, \"Function\"]";
      }
      // The short form takes its time and name unchecked, so both forms are held to the limits
      // here. Writing the test as !(time >= 0) also turns away NaN.
      if (!(ev.time >= 0) || ev.time > 1e4 || ev.function.size() > 512) return "events: bad time or name";
      c.events.push_back(std::move(ev));
    }
  }
  v = std::move(c);
  return {};
}

// Keys are saved in the object form with all four components, even if one number was given: 2
// comes back as [2, 2, 2, 2], which loads to the same value.
Json Traits<AnimationClip>::Dump(const AnimationClip& v, RefNamer&) {
  Json tracks = Json::array();
  for (auto& t : v.tracks) {
    Json keys = Json::array();
    for (auto& k : t.keys)
      keys.push_back(Json{{"t", k.time}, {"v", Json::array({k.value[0], k.value[1], k.value[2], k.value[3]})},
                          {"ease", EaseName(k.ease)}});
    tracks.push_back(Json{{"path", t.path}, {"property", kPropNames[static_cast<int>(t.property)]}, {"keys", keys}});
  }
  Json events = Json::array();
  for (auto& e : v.events) events.push_back(Json::array({e.time, e.function}));
  return Json{{"name", v.name}, {"length", v.length}, {"loop", v.loop}, {"next", v.next}, {"tracks", tracks}, {"events", events}};
}

// The clip name is not looked up here; Animator::Play warns about an unknown one when the
// transition is taken. An absent from stays empty and matches any clip.
std::string Traits<TriggerTransition>::Load(TriggerTransition& v, const Json& j, RefResolver&, double, double) {
  if (!j.is_object()) return "expected {\"trigger\", \"clip\", \"from\"}";
  TriggerTransition t;
  if (auto e = Str(j, "trigger", t.trigger, true); !e.empty()) return e;
  if (auto e = Str(j, "clip", t.clip, true); !e.empty()) return e;
  if (auto e = Str(j, "from", t.from, false); !e.empty()) return e;
  v = std::move(t);
  return {};
}
Json Traits<TriggerTransition>::Dump(const TriggerTransition& v, RefNamer&) {
  return Json{{"trigger", v.trigger}, {"clip", v.clip}, {"from", v.from}};
}

std::string Traits<BoolTransition>::Load(BoolTransition& v, const Json& j, RefResolver&, double, double) {
  if (!j.is_object()) return "expected {\"flag\", \"value\", \"clip\", \"from\"}";
  BoolTransition t;
  if (auto e = Str(j, "flag", t.flag, true); !e.empty()) return e;
  if (auto e = Str(j, "clip", t.clip, true); !e.empty()) return e;
  if (auto e = Str(j, "from", t.from, false); !e.empty()) return e;
  // Without a value the transition waits for the flag to become true.
  if (j.contains("value")) {
    if (!j["value"].is_boolean()) return "value: expected true or false";
    t.value = j["value"].get<bool>();
  }
  v = std::move(t);
  return {};
}
Json Traits<BoolTransition>::Dump(const BoolTransition& v, RefNamer&) {
  return Json{{"flag", v.flag}, {"value", v.value}, {"clip", v.clip}, {"from", v.from}};
}

}  // namespace field
}  // namespace eng
