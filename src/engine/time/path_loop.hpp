#pragma once
#include <vector>

#include "engine/core/math.hpp"

namespace eng {

// A closed Catmull-Rom loop through points (world units), travelled at constant speed:
// the curve is sampled `resolution` times per span and positions are found by arc length,
// so equal times cover equal distances whatever the spacing of the points. Fewer than two
// distinct points make an empty loop that stays at its first point (or the origin).
class PathLoop {
 public:
  PathLoop() = default;
  PathLoop(const std::vector<Vec2>& points, int resolution = 10);

  bool empty() const { return length_ <= 0; }
  float length() const { return length_; }
  // The point `distance` along the loop from the first point, wrapping round.
  Vec2 AtDistance(float distance) const;
  // The point after `seconds` at `speed` units per second.
  Vec2 AtTime(float seconds, float speed) const { return AtDistance(seconds * speed); }
  // The curve as sampled: every point the loop passes lies on a segment between two of them.
  const std::vector<Vec2>& samples() const { return samples_; }

 private:
  std::vector<Vec2> samples_;  // closed: the last equals the first
  std::vector<float> acc_;     // arc length up to each sample
  float length_ = 0;
};

}  // namespace eng
