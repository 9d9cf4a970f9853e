#pragma once
// The composer's own kit: its draws and the builder that writes a level file and its shapes
// side by side. Shared by the files that add blocks to `ComposeLevel`.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/sim/generator.hpp"

namespace game::compose {

using eng::Vec2;
using OJson = nlohmann::ordered_json;

// The portrait view in world units, below the HUD.
inline constexpr float kLeft = -5.4f, kRight = 5.4f, kTop = 7.4f, kBottom = -9.6f;

// Draws of the composer: its own arithmetic, so a seed gives the same level on every machine.
struct Draw {
  uint64_t s;
  explicit Draw(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Multiples of 0.05 in [lo, hi]: level files stay short and readable.
  float Range(float lo, float hi) {
    const int steps = std::max(0, static_cast<int>(std::lround((hi - lo) / 0.05f)));
    return lo + 0.05f * static_cast<float>(Next() % static_cast<uint64_t>(steps + 1));
  }
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  template <typename T>
  const T& Pick(const std::vector<T>& v) { return v[Next() % v.size()]; }
};

inline float R2(float v) { return std::round(v * 100.0f) / 100.0f; }
inline OJson P(Vec2 v) { return OJson::array({R2(v.x), R2(v.y)}); }

inline bool Allowed(const Recipe& r, const std::string& b) { return std::find(r.allow.begin(), r.allow.end(), b) != r.allow.end(); }

inline std::vector<std::string> AllowedOf(const Recipe& r, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names)
    if (Allowed(r, n)) out.push_back(n);
  return out;
}

// Builds the level file and its shapes side by side.
struct Builder {
  OJson dynamic = OJson::array(), statics = OJson::array();
  std::vector<Shape> shapes;
  std::string style;
  int n = 0;
  std::string Name(const char* what) { return std::string(what) + std::to_string(++n); }

  void Ground(std::vector<Vec2> pts) {
    OJson g = {{"name", Name("Ground")}, {"builder", {{"type", "Ground"}, {"points", OJson::array()}, {"style", style}}}};
    for (Vec2 p : pts) g["builder"]["points"].push_back(P(p));
    statics.push_back(g);
    Shape s;
    s.kind = Shape::Kind::Polygon;
    s.what = "ground";
    s.points = std::move(pts);
    shapes.push_back(std::move(s));
  }
  void Shelf(float x0, float x1, float top, float depth = 0.6f) {
    Ground({{x0, top}, {x1, top}, {x1, top - depth}, {x0, top - depth}});
  }
  std::string Ball(Vec2 at, float radius = 0.5f) {
    std::string id = "ball" + std::to_string(n + 1);
    dynamic.push_back({{"name", Name("Ball")}, {"id", id}, {"position", P(at)},
                       {"builder", {{"type", "Ball"}, {"mass", 8}, {"radius", radius}}}});
    Shape s;
    s.what = "ball";
    s.at = at;
    s.radius = radius;
    shapes.push_back(s);
    return id;
  }
  // A rope from `anchor` to just above what it holds (`id`, `at`, `radius` below its end).
  std::string Rope(Vec2 anchor, Vec2 at, float radius, const std::string& id, bool hook = false) {
    Vec2 d = at - anchor;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    Vec2 end = d * ((len - radius) / len);
    const int segments = std::clamp(static_cast<int>(std::lround((len - radius) * 3.2f)), 3, 14);
    std::string rid = "rope" + std::to_string(n + 1);
    OJson b = {{"type", "Rope"}, {"path", OJson::array({P({0, 0}), P(end)})}, {"segments", segments}, {"bottom", "hang"}};
    if (hook) b["top"] = "hook";
    dynamic.push_back({{"name", Name("Rope")}, {"id", rid}, {"position", P(anchor)},
                       {"components", OJson::array({{{"type", "Rope"}, {"HangLastSegment", true}, {"belowHook", "#" + id}}})},
                       {"builder", b}});
    statics.push_back({{"name", Name("Anchor")}, {"position", P(anchor)},
                       {"components", OJson::array({{{"type", "SpriteRenderer"}, {"sprite", "rope_anchor"}, {"size", P({0.5f, 0.5f})}, {"sortingOrder", 6}}})}});
    Shape s;
    s.what = "anchor";
    s.at = anchor;
    s.radius = 0.2f;
    s.solid = false;
    shapes.push_back(s);
    return rid;
  }
  void Pin(Vec2 foot) {
    Vec2 at{foot.x, foot.y + 0.61f};
    statics.push_back({{"name", Name("Pin")}, {"position", P(at)}, {"builder", {{"type", "Pin"}}}});
    Shape s;
    s.kind = Shape::Kind::Box;
    s.what = "pin";
    s.at = at;
    s.half = {0.16f, 0.55f};
    shapes.push_back(s);
  }
  void Crate(Vec2 at, Vec2 size) {
    dynamic.push_back({{"name", Name("WoodBox")}, {"position", P(at)},
                       {"builder", {{"type", "WoodBox"}, {"size", P(size)}, {"fixed", true}}}});
    Shape s;
    s.kind = Shape::Kind::Box;
    s.what = "crate";
    s.at = at;
    s.half = size * 0.5f;
    shapes.push_back(s);
  }
  void Hazard(const std::string& kind, float x0, float x1, float floor) {
    // A pit's bottom, and what waits on it.
    Shelf(x0, x1, floor, 0.5f);
    const float w = x1 - x0, cx = (x0 + x1) * 0.5f;
    Shape s;
    s.kind = Shape::Kind::Box;
    s.what = kind;
    s.solid = false;
    if (kind == "spikes") {
      statics.push_back({{"name", Name("Spikes")}, {"position", P({cx, floor + 0.2f})}, {"builder", {{"type", "Spikes"}, {"width", R2(w - 0.2f)}}}});
      s.at = {cx, floor + 0.2f};
      s.half = {w * 0.5f, 0.2f};
    } else if (kind == "water") {
      const float h = 1.4f;
      statics.push_back({{"name", Name("Water")}, {"position", P({cx, floor + h * 0.5f})}, {"builder", {{"type", "Water"}, {"size", P({w, h})}}}});
      s.at = {cx, floor + h * 0.5f};
      s.half = {w * 0.5f, h * 0.5f};
    } else {
      statics.push_back({{"name", Name("Saw")}, {"position", P({cx, floor + 0.8f})}, {"builder", {{"type", "Saw"}, {"radius", 0.7}, {"speed", 6}}}});
      s.kind = Shape::Kind::Circle;
      s.at = {cx, floor + 0.8f};
      s.radius = 0.7f;
    }
    shapes.push_back(s);
  }
};

// Of the blocks in `options`, the ones the recipe introduces, when it introduces any: an
// introducing batch shows its new block in every candidate.
inline bool Introduces(const Recipe& r, const std::string& b) {
  return std::find(r.introduce.begin(), r.introduce.end(), b) != r.introduce.end();
}
inline std::vector<std::string> IntroducedOf(const Recipe& r, std::vector<std::string> options) {
  std::vector<std::string> only;
  for (const auto& o : options)
    if (Introduces(r, o)) only.push_back(o);
  return only.empty() ? options : only;
}

// Where the ball is sent: the pins' floor and row, on the far side from the start.
struct Target {
  float s = 1;         // the start's side; the pins lie towards -s
  float floorY = 0;    // top of the pins' floor
  float floorFrom = 0; // where that floor begins on the start's side
  float firstPin = 0;  // x of the pin nearest the wall
  float lastPin = 0;   // x of the pin nearest the start
};

// Blocks of the first gadget family (generator_movers.cpp).
// A middle that carries the ball to the pins instead of rolling it there: "cannon", "portal".
bool IsGadgetMiddle(const std::string& middle);
// The middle's pieces, laid out once the target is known: it catches the ball falling from
// the start at (x0, y0) at about height yM.
void GadgetMiddle(const std::string& middle, Builder& b, Draw& d, float x0, float y0, float yM, const Target& t);
// Perhaps lifts the pins' floor (top `floorY`, from `floorFrom` to the wall) onto a tower the
// gadget must reach.
void LiftTarget(Builder& b, Draw& d, float s, float x0, float yM, float& floorY, float& floorFrom);
// A door before the pins, opened by a button a second hung ball must strike first.
void DoorGate(Builder& b, Draw& d, const Target& t);

// Blocks of the second gadget family (generator_blasts.cpp): glass, a bomb or TNT on the pins'
// floor between where the ball lands and the pins, as the recipe allows; each one used is
// added to `blocks`. None where a crate gate or a door already stands.
void BlastBlocks(const Recipe& r, Builder& b, Draw& d, const Target& t, std::vector<std::string>& blocks);

}  // namespace game::compose
