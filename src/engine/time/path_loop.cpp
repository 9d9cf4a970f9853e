/*
 * Turns a ring of points into a polyline with a running arc length per sample, then answers
 * distance queries by searching those lengths and interpolating within one segment.
 */
#include "engine/time/path_loop.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

PathLoop::PathLoop(const std::vector<Vec2>& in, int resolution) {
  std::vector<Vec2> p;
  for (Vec2 v : in)
    if (p.empty() || (v - p.back()).Length() > 1e-5f) p.push_back(v);
  // Spans wrap by index, so a closing copy of the first point would add a zero-length span.
  if (p.size() > 1 && (p.front() - p.back()).Length() <= 1e-5f) p.pop_back();
  if (p.empty()) p.push_back({});
  samples_.push_back(p[0]);
  acc_.push_back(0);
  if (p.size() < 2) return;
  size_t n = p.size();
  int res = std::clamp(resolution, 1, 100);
  for (size_t i = 0; i < n; ++i) {
    const Vec2& p0 = p[(i + n - 1) % n];
    const Vec2& p1 = p[i];
    const Vec2& p2 = p[(i + 1) % n];
    const Vec2& p3 = p[(i + 2) % n];
    for (int k = 1; k <= res; ++k) {
      float u = static_cast<float>(k) / static_cast<float>(res), u2 = u * u, u3 = u2 * u;
      Vec2 q = (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) * 0.5f;
      acc_.push_back(acc_.back() + (q - samples_.back()).Length());
      samples_.push_back(q);
    }
  }
  length_ = acc_.back();
}

Vec2 PathLoop::AtDistance(float d) const {
  if (!(length_ > 0) || !std::isfinite(d)) return samples_.empty() ? Vec2{} : samples_[0];
  // With acc_ {0, 2, 5}, d = -1 becomes 4 and lands two thirds along the second segment.
  d = std::fmod(d, length_);
  if (d < 0) d += length_;
  size_t i = static_cast<size_t>(std::upper_bound(acc_.begin(), acc_.end(), d) - acc_.begin());
  // Adding length_ to a tiny negative d can round to length_ itself, where upper_bound returns
  // end.
  i = std::clamp<size_t>(i, 1, acc_.size() - 1);
  float span = acc_[i] - acc_[i - 1];
  float u = span > 0 ? (d - acc_[i - 1]) / span : 0;
  return Vec2::Lerp(samples_[i - 1], samples_[i], u);
}

}  // namespace eng
