/*
 * Runs two scenery components in a small engine runtime and checks the geometry and speeds they
 * produce. The wall test sets the screen size, builds a tagged camera and lets one frame pass
 * before it reads the colliders; the scroll test samples the speed after each of 80 frames. The
 * screen size outlives a Runtime, so the wall test puts it back at the end.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.hpp"
#include "engine/core/screen.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "game/content/game_types.hpp"
#include "game/scenes/scenery.hpp"

using namespace game;

namespace {

TEST(Scenery, SideWallsSitJustOutsideTheScreenForItsWidth) {
  RegisterGameTypes();
  struct Case { int w, h; float halfWidth; };
  // The half width is the half height of 10 times width over height: 10 * 1080 / 1920 = 5.625.
  for (auto c : {Case{1080, 1920, 5.625f}, Case{1440, 1920, 7.5f}}) {
    eng::Screen::SetSize(c.w, c.h);
    {
      eng::Runtime rt;
      eng::PhysicsWorld::Get();
      auto* camObj = rt.scene.CreateObject("Main Camera");
      camObj->SetTag("MainCamera");
      // Off the origin, so walls placed around (0, 0) would fail.
      camObj->transform().SetLocalPosition({1, 2, -10});
      camObj->AddComponent<eng::Camera>();
      auto* walls = rt.scene.CreateObject("Walls")->AddComponent<ColliderWithScreenSize>();
      rt.Frame(1.0f / 60);
      ASSERT_TRUE(walls->leftCollider && walls->rightCollider);
      EXPECT_NEAR(walls->screenSize.x, c.halfWidth, 1e-3);
      EXPECT_NEAR(walls->screenSize.y, 10, 1e-3);
      auto& r = walls->rightCollider->transform();
      auto& l = walls->leftCollider->transform();
      EXPECT_NEAR(r.localScale().y, 20, 1e-3);
      // Inner faces exactly on the screen edges around the camera.
      EXPECT_NEAR(r.position().x - r.localScale().x / 2, 1 + c.halfWidth, 1e-3);
      // The left wall's inner face is its right side, hence plus half its width: 1 - 5.625 =
      // -4.625.
      EXPECT_NEAR(l.position().x + l.localScale().x / 2, 1 - c.halfWidth, 1e-3);
      EXPECT_NEAR(r.position().y, 2, 1e-3);
      EXPECT_EQ(walls->rightCollider->layer(), eng::Layers::NameToLayer("BackGround"));
    }
  }
  eng::Screen::SetSize(1080, 1920);
}

TEST(Scenery, LoopingScrollSwaysBetweenPointNineAndOnePointOne) {
  eng::Runtime rt;
  auto* s = rt.scene.CreateObject("Bg")->AddComponent<ScrollTexture>();
  s->isLoop = true;
  // Both start outside the speed's range, so the first frame replaces them.
  float lo = 10, hi = -10;
  std::vector<int> turns;
  int prevDirect = s->direct;
  for (int i = 0; i < 80; ++i) {
    rt.Frame(1.0f / 60);
    lo = std::min(lo, s->speed);
    hi = std::max(hi, s->speed);
    if (s->direct != prevDirect) turns.push_back(i);
    prevDirect = s->direct;
    EXPECT_FLOAT_EQ(s->offset.x, s->speed);
  }
  EXPECT_NEAR(lo, 0.9f, 0.011f);
  EXPECT_NEAR(hi, 1.1f, 0.011f);
  ASSERT_GE(turns.size(), 2u);
  EXPECT_NEAR(turns[0], 9, 1);            // 1.0 down to 0.9 in steps of 0.01
  EXPECT_NEAR(turns[1] - turns[0], 21, 1.5);  // then up to 1.1 (float steps may take one more)
}

}  // namespace
