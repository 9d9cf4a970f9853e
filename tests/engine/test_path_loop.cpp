/*
 * Walks closed loops built from lists of points and checks that equal times cover equal distances,
 * a full lap ends at its start, the given points are passed, and too few distinct points give an
 * empty loop that stays put.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/time/path_loop.hpp"

using namespace eng;

TEST(PathLoop, EqualTimesCoverEqualDistancesAndTheLoopCloses) {
  // Uneven spacing: a per-span parameter would rush along the long sides.
  PathLoop loop({{0, 0}, {1, 0}, {4, 0}, {4, 3}, {0, 3}}, 10);
  ASSERT_FALSE(loop.empty());
  float speed = 2, lap = loop.length() / speed;
  EXPECT_LT((loop.AtTime(0, speed) - Vec2{0, 0}).Length(), 1e-4f);
  EXPECT_LT((loop.AtTime(lap, speed) - Vec2{0, 0}).Length(), 1e-3f);
  const int n = 100, sub = 8;
  float dt = lap / n, lo = 1e9f, hi = 0;
  for (int i = 0; i < n; ++i) {
    // Eight chords per slice follow the bends. Chords can only cut a curve short, so the lower
    // bound is looser (3%) than the upper one (0.1%).
    float run = 0;  // the way travelled in dt, measured finely
    for (int k = 0; k < sub; ++k) {
      float t0 = dt * (static_cast<float>(i) + static_cast<float>(k) / sub);
      run += (loop.AtTime(t0 + dt / sub, speed) - loop.AtTime(t0, speed)).Length();
    }
    lo = std::min(lo, run);
    hi = std::max(hi, run);
  }
  EXPECT_GT(lo, speed * dt * 0.97f);
  EXPECT_LT(hi, speed * dt * 1.001f);
  // It passes through its points.
  for (Vec2 corner : {Vec2{4, 0}, Vec2{4, 3}, Vec2{0, 3}}) {
    float best = 1e9f;
    for (int i = 0; i < 1000; ++i) best = std::min(best, (loop.AtDistance(loop.length() * static_cast<float>(i) / 1000) - corner).Length());
    EXPECT_LT(best, 0.05f);
  }
}

TEST(PathLoop, FewerThanTwoDistinctPointsStayPut) {
  for (auto pts : {std::vector<Vec2>{}, std::vector<Vec2>{{1, 2}}, std::vector<Vec2>{{1, 2}, {1, 2}}}) {
    PathLoop loop(pts);
    EXPECT_TRUE(loop.empty());
    Vec2 p = loop.AtTime(3, 5);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    if (!pts.empty()) {
      EXPECT_EQ(p, pts[0]);
    }
  }
  PathLoop two({{0, 0}, {2, 0}});
  EXPECT_NEAR(two.length(), 4, 1e-3f);  // there and back
  // On a loop of length 4, -1 wraps to 3, which is one unit into the way back from x = 2, so x is
  // 1.
  EXPECT_NEAR(two.AtDistance(-1).x, 1, 0.05f);  // negative distances wrap
}
