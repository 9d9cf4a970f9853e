// Gadgets in a small world of their own, driven through the real game code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/effector_2d.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/switches.hpp"
#include "game/physics/rope.hpp"
#include "game/physics/slice_controller.hpp"
#include "playground.hpp"

using namespace game;
using eng::Vec2;

namespace {

struct Gadgets : PieceWorld {};

TEST_F(Gadgets, ASwipeThatStartsOnADragPadMovesThePadAndCutsNothing) {
  auto* root = Load(R"(
    {"name":"Ball","id":"ball","position":[0,-3.5],"builder":{"type":"Ball"}},
    {"name":"Rope","position":[0,0],"components":[{"type":"Rope","HangLastSegment":true,"belowHook":"#ball"}],
     "builder":{"type":"Rope","path":[[0,0],[0,-3]],"segments":10}},
    {"name":"Pad","position":[-2,-1.5],"builder":{"type":"DragPad","from":[0,0],"to":[4,0],"size":[1,0.4]}})");
  auto* slice = SliceController::Instance;
  ASSERT_NE(slice, nullptr);
  slice->Active();
  Frames(2);
  auto* rope = root->Find("Rope")->GetComponent<Rope>();
  auto* pad = root->Find("Pad/Pad")->GetComponent<MoveablePad>();
  // Pressed on the pad and dragged right across the rope, as far as the rail goes and beyond.
  Play("1 wdown -2 -1.5\n2 wmove 0 -1.4\n3 wmove 2 -1.4\n4 wmove 5 -1.2\n30 wup 5 -1.2\n", 40);
  EXPECT_FALSE(rope->cut());
  EXPECT_EQ(slice->cutsMade(), 0);
  EXPECT_NEAR(pad->rb->position().x, 2, 0.02f);  // the rail's end, not the finger
  EXPECT_NEAR(pad->rb->position().y, -1.5f, 1e-3f);
  // The same stroke begun off the pad is a swipe.
  Play("1 swipe -4 -0.6 4 -0.4 6\n", 20);
  EXPECT_TRUE(rope->cut());
}

TEST_F(Gadgets, ADragPadStaysOnItsRailWhateverItsSlant) {
  struct Case {
    Vec2 to;       // the rail from (0, 0)
    Vec2 finger;   // where the finger goes, from the pad's press point
    Vec2 expect;   // where the pad must head
  };
  for (Case c : {Case{{0.02f, 4}, {1, 2}, {0, 2}},            // upright: only the height counts
                 Case{{0.5f, 4}, {3, 2}, {0.25f, 2}},          // steep: follows the finger's height
                 Case{{2, 1}, {1, 3}, {1, 0.5f}},              // shallow: follows the finger's x
                 Case{{0.5f, 0}, {0.3f, 1}, {0.3f, 0}},        // short and flat: no division by zero
                 Case{{2, 1}, {30, 0}, {2, 1}}}) {             // far past the end: at the end
    auto* root = Load(R"({"name":"Pad","builder":{"type":"DragPad","from":[0,0],"to":[)" + std::to_string(c.to.x) +
                      "," + std::to_string(c.to.y) + R"(],"size":[0.4,0.2]}})");
    Frames(1);
    auto* pad = root->Find("Pad/Pad")->GetComponent<MoveablePad>();
    Vec2 p = pad->RailPoint(c.finger);
    EXPECT_NEAR(p.x, c.expect.x, 1e-3f) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(p.y, c.expect.y, 1e-3f) << c.to.x << "," << c.to.y;
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Gadgets, ACannonFiresOnlyBallsAndReArmsWhenItsBodyIsDestroyed) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"(
    {"name":"Cannon","position":[0,0],"builder":{"type":"Cannon","shootAngle":-10,"force":20}},
    {"name":"Link","tag":"Untagged","position":[0,0.35],"components":[{"type":"Rigidbody2D"},
      {"type":"CircleCollider2D","radius":0.2}]})");
  Frames(30);
  auto* cannon = root->Find("Cannon/Barrel")->GetComponent<Cannon>();
  EXPECT_TRUE(cannon->canShoot);  // a rope link or any other body is not caught
  rt->scene.DestroyImmediate(root->Find("Link"));
  auto* ball = Load(R"({"name":"Ball","position":[0,3],"builder":{"type":"Ball","mass":2,"radius":0.3}})")->Find("Ball");
  auto* rb = ball->GetComponent<eng::Rigidbody2D>();
  rb->SetVelocity({0, -8});
  Frames(90);
  ASSERT_FALSE(cannon->canShoot);
  // Fired along the barrel turned 10 degrees clockwise: 20 N·s on 2 kg.
  Vec2 v = rb->velocity();
  EXPECT_NEAR(v.Length(), 10, 0.2f);
  EXPECT_NEAR(std::atan2(v.x, v.y) * eng::kRad2Deg, 10, 2.5f);
  Frames(120);
  EXPECT_TRUE(cannon->canShoot);
  EXPECT_EQ(cannon->transform()->localRotation(), 0);
  // A ball destroyed in the barrel leaves the cannon ready for the next.
  auto* second = Load(R"({"name":"Ball","position":[0,0.35],"builder":{"type":"Ball","mass":2,"radius":0.3}})")->Find("Ball");
  Frames(3);
  ASSERT_FALSE(cannon->canShoot);
  rt->scene.DestroyImmediate(second->parent());
  Frames(60);
  EXPECT_TRUE(cannon->canShoot);
}

TEST_F(Gadgets, APortalLetsTheBallOutAlongItsPartnersUpAxisAtTheSpeedItCameIn) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"(
    {"name":"A","id":"a","position":[0,0],"builder":{"type":"Portal"},"components":[{"type":"TeleportPortal","other":"#b"}]},
    {"name":"B","id":"b","position":[4,0],"rotation":-90,"builder":{"type":"Portal"},"components":[{"type":"TeleportPortal","other":"#a"}]},
    {"name":"Lone","position":[0,-5],"builder":{"type":"Portal"}},
    {"name":"Ball","position":[0,1.2],"builder":{"type":"Ball","mass":4,"radius":0.4}},
    {"name":"Other","position":[0,-3.8],"builder":{"type":"Ball","mass":4,"radius":0.4}})");
  Frames(1);
  auto* ball = root->Find("Ball");
  auto* rb = ball->GetComponent<eng::Rigidbody2D>();
  rb->SetVelocity({0, -5});
  rb->SetAngularVelocity(90);
  root->Find("Other")->GetComponent<eng::Rigidbody2D>()->SetVelocity({0, -5});
  // Until it is out of B (the screen's side wall would send it back in later).
  for (int i = 0; i < 120 && ball->transform().position().x < 4.5f; ++i) Frames(1);
  ASSERT_TRUE(ball->activeSelf());
  EXPECT_GT(ball->transform().position().x, 4.5f);  // out of B, heading right
  EXPECT_NEAR(rb->velocity().x, 5, 0.1f);
  EXPECT_NEAR(rb->velocity().y, 0, 0.1f);
  EXPECT_NEAR(rb->angularVelocity(), 90, 5);  // the ball's own spin drag takes a little
  EXPECT_FLOAT_EQ(ball->transform().localScale().x, 1);
  // A portal without a partner swallows nothing.
  EXPECT_LT(root->Find("Other")->transform().position().y, -5.5f);
  EXPECT_FLOAT_EQ(root->Find("Other")->transform().localScale().x, 1);
}

TEST_F(Gadgets, ARemoteButtonFiresOnceAboveItsThresholdAndItsDoorOpensFully) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  for (auto [speed, fires] : std::vector<std::pair<float, bool>>{{0.9f, false}, {1.1f, true}}) {
    auto* root = Load(R"(
      {"name":"Button","position":[0,0],"builder":{"type":"Button","threshold":1},"components":[{"type":"RemoteButton","obj":["#door"]}]},
      {"name":"Door","id":"door","position":[3,0],"rotation":90,"builder":{"type":"Door","size":[2,0.3]}},
      {"name":"Ball","position":[0,1],"builder":{"type":"Ball","mass":1,"radius":0.3}})");
    Frames(1);
    root->Find("Ball")->GetComponent<eng::Rigidbody2D>()->SetVelocity({0, -speed});
    Frames(90);
    auto* button = root->Find("Button")->GetComponent<RemoteButton>();
    auto* shape = root->Find("Door/Leaf/Shape")->GetComponent<eng::BoxCollider2D>();
    EXPECT_EQ(button->active, fires) << speed;
    EXPECT_EQ(shape->enabled(), !fires) << speed;  // open: no sliver of door left
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Gadgets, MoversVisitTheirStopsThereAndBack) {
  auto* root = Load(R"(
    {"name":"Lift","position":[0,0],"builder":{"type":"Platform","size":[1,0.2]},
     "components":[{"type":"MoveablePlatform","wayPointHolder":"#way","speed":0.2}],
     "children":[{"name":"Way","id":"way","children":[{"name":"P1","position":[2,0]},{"name":"P2","position":[4,0]}]}]},
    {"name":"Stay","position":[0,-3],"builder":{"type":"Platform","size":[1,0.2]},
     "components":[{"type":"MoveablePlatform","wayPointHolder":"#none","speed":0.2}],
     "children":[{"name":"Way","id":"none"}]})");
  auto* lift = root->Find("Lift")->GetComponent<MoveablePlatform>();
  std::vector<int> visits{0};
  for (int i = 0; i < 300 && visits.size() < 6; ++i) {
    Frames(1);
    int at = -1;
    for (int k = 0; k < 3; ++k)
      if ((lift->rb->position() - lift->wayPoints[static_cast<size_t>(k)].xy()).Length() < 0.06f) at = k;
    if (at >= 0 && at != visits.back()) visits.push_back(at);
  }
  EXPECT_EQ(visits, (std::vector<int>{0, 1, 2, 1, 0, 1}));
  EXPECT_NEAR(root->Find("Stay")->transform().position().x, 0, 1e-5f);  // one point: nowhere to go
}

TEST_F(Gadgets, ASpinPadTurnsTwoDegreesAFrameWhileHeld) {
  auto* root = Load(R"({"name":"Spin","position":[0,-2],"builder":{"type":"SpinPad","size":[2,0.3]}})");
  Frames(2);
  auto* blade = root->Find("Spin/Blade")->GetComponent<eng::Rigidbody2D>();
  Play("1 wdown 0 -2\n31 wup 0 -2\n", 40);
  EXPECT_NEAR(blade->rotation(), 60, 2.1f);
  Frames(20);
  EXPECT_NEAR(blade->rotation(), 60, 2.1f);  // let go, it stays
}

TEST_F(Gadgets, AFansWindStopsAtTheFirstWallNotAtTriggersAndPushesWhatIsInside) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"(
    {"name":"Fan","position":[-5,0],"builder":{"type":"Fan","force":10,"reach":8}},
    {"name":"Coin","position":[-3.5,0],"components":[{"type":"CircleCollider2D","isTrigger":true,"radius":0.3}]},
    {"name":"Wall","position":[-1.9,0],"components":[{"type":"BoxCollider2D","size":[0.2,3]}]},
    {"name":"Ball","position":[-3,0.4],"builder":{"type":"Ball","mass":1,"radius":0.3}})");
  Frames(3);
  auto* fan = root->Find("Fan")->GetComponent<Fan>();
  EXPECT_NEAR(fan->reach(), 3, 1e-3f);  // the wall's face, 3 units along the fan's right axis
  EXPECT_NEAR(fan->bc->size.x, 3, 1e-3f);
  EXPECT_GT(root->Find("Ball")->GetComponent<eng::Rigidbody2D>()->velocity().x, 0.2f);
  // Beside the ray, the ball is in the wind but does not cut it short. The wall gone, the
  // wind reaches its full length.
  root->Find("Wall")->SetActive(false);
  Frames(2);
  EXPECT_NEAR(fan->reach(), 8, 1e-3f);
}

TEST_F(Gadgets, AConveyorPushesWhatRestsOnIt) {
  auto* root = Load(R"(
    {"name":"Belt","position":[0,-2],"builder":{"type":"Conveyor","size":[6,0.4],"push":30}},
    {"name":"Crate","position":[0,-1.5],"components":[{"type":"Rigidbody2D","mass":2},{"type":"BoxCollider2D","size":[0.6,0.6]}]})");
  Frames(60);
  EXPECT_GT(root->Find("Crate")->transform().position().x, 0.5f);
}

}  // namespace
