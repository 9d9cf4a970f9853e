/*
 * Holds the plain value types that UI layout is computed with: a y-up rectangle, a nine-way
 * alignment that turns into fractions of the free space, and margins. The field traits at the end
 * let margins be loaded from JSON, dumped and copied as a component field.
 */
#pragma once
#include <algorithm>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace eng {

// Axis-aligned rectangle: x, y is the lower-left corner (screen space is y up).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 size() const { return {width, height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  // All four edges count as inside, so a point on the edge shared by two touching rects is in
  // both.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
  // The corners are not sorted: if hi lies below lo the size is negative and Contains is false for
  // every point.
  static constexpr Rect MinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
};

// Where content sits inside a box (text, layout groups).
enum class Alignment {
  // The order matters: AlignX takes the column from value % 3 and AlignY the row from value / 3.
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
// 0 = left/bottom, 0.5 = centre, 1 = right/top.
inline float AlignX(Alignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// LowerCenter is 7: row 7 / 3 = 2 gives 0 here, and column 7 % 3 = 1 gives 0.5 in AlignX.
inline float AlignY(Alignment a) { return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

// Inner margins of a layout group, in logical pixels.
struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  constexpr bool operator==(const RectOffset&) const = default;
};

namespace field {
// [left, right, top, bottom] or {"left":..,"right":..,"top":..,"bottom":..}.
template <>
struct Traits<RectOffset> {
  static constexpr const char* kind = "padding";
  // v is written after all values have passed, so a failed load leaves it as it was. In the object
  // form a missing side becomes 0 rather than keeping its old value. The limits are fixed at 0 to
  // 1e5; lo and hi are not used.
  static std::string Load(RectOffset& v, const Json& j, RefResolver&, double lo, double hi) {
    float f[4] = {0, 0, 0, 0};
    if (j.is_object()) {
      const char* names[4] = {"left", "right", "top", "bottom"};
      for (int i = 0; i < 4; ++i) {
        if (!j.contains(names[i])) continue;
        double d;
        if (auto e = ExpectNumber(j[names[i]], 0, 1e5, d); !e.empty()) return std::string(names[i]) + ": " + e;
        f[i] = static_cast<float>(d);
      }
    } else if (auto e = LoadFloats(j, f, 4, 0, 1e5); !e.empty()) {
      return e;
    }
    v = {f[0], f[1], f[2], f[3]};
    return {};
  }
  // Writes the array form in the order that Load reads it.
  static Json Dump(const RectOffset& v, RefNamer&) { return Json::array({v.left, v.right, v.top, v.bottom}); }
  static void Copy(const RectOffset& s, RectOffset& d, const RefMap&) { d = s; }
};
}  // namespace field

}  // namespace eng
