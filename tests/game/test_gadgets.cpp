// Gadgets in a small world of their own, driven through the real game code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/effector_2d.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/time.hpp"
#include "game/level/settle.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/props.hpp"
#include "game/physics/gadgets/switches.hpp"
#include "game/physics/rope.hpp"
#include "game/physics/slice_controller.hpp"
#include "playground.hpp"

using namespace game;
using eng::Vec2;

namespace {

// Adds nothing to PieceWorld but the suite's name. The tests share one pattern: Load builds
// objects from a JSON list and returns their root, Find looks them up by path under that root, and
// Frames or Play moves the world on. Tests with several cases destroy the root after each one, so
// that its bodies do not meet those of the next.
struct Gadgets : PieceWorld {};

// The rope hangs along x = 0 from y = 0 to y = -3. The pad starts at (-2, -1.5) and its rail runs
// 4 units to the right, so a finger dragging it has to cross the rope. Whether a stroke cuts
// depends on where it began, not on what it crosses.
TEST_F(Gadgets, ASwipeThatStartsOnADragPadMovesThePadAndCutsNothing) {
  auto* root = Load(R"(
    {"name":"Ball","id":"ball","position":[0,-3.5],"builder":{"type":"Ball"}},
    {"name":"Rope","position":[0,0],"components":[{"type":"Rope","HangLastSegment":true,"belowHook":"#ball"}],
     "builder":{"type":"Rope","path":[[0,0],[0,-3]],"segments":10}},
    {"name":"Pad","position":[-2,-1.5],"builder":{"type":"DragPad","from":[0,0],"to":[4,0],"size":[1,0.4]}})");
  auto* slice = SliceController::Instance;
  ASSERT_NE(slice, nullptr);
  // Cutting has to be switched on first. Otherwise the uncut rope would prove nothing about the
  // pad.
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

// RailPoint takes the finger's share of the rail along one axis and applies it to both. On the
// steep rail to (0.5, 4) a finger at height 2 is 2 / 4 = 0.5 of the way, giving (0.25, 2). On the
// shallow rail to (2, 1) a finger at x = 1 is 1 / 2 of the way, giving (1, 0.5). Shares beyond the
// end are held at the end.
TEST_F(Gadgets, ADragPadStaysOnItsRailWhateverItsSlant) {
  struct Case {
    Vec2 to;       // the rail from (0, 0)
    Vec2 finger;   // where the finger goes, from the pad's press point
    Vec2 expect;   // where the pad must head
  };
  // The nearly upright rail is 0.02 off at its top, and halfway up that would give x = 0.01. The
  // expected 0 with a tolerance of 0.001 shows that such a rail is treated as exactly upright.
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
  // Without gravity the ball's speed after the shot comes from the cannon alone and can be
  // compared with force over mass.
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"(
    {"name":"Cannon","position":[0,0],"builder":{"type":"Cannon","shootAngle":-10,"force":20}},
    {"name":"Link","tag":"Untagged","position":[0,0.35],"components":[{"type":"Rigidbody2D"},
      {"type":"CircleCollider2D","radius":0.2}]})");
  Frames(30);
  auto* cannon = root->Find("Cannon/Barrel")->GetComponent<Cannon>();
  // The link has lain at the barrel's mouth for 30 frames, the same spot where a ball is caught
  // further down.
  EXPECT_TRUE(cannon->canShoot);  // a rope link or any other body is not caught
  rt->scene.DestroyImmediate(root->Find("Link"));
  auto* ball = Load(R"({"name":"Ball","position":[0,3],"builder":{"type":"Ball","mass":2,"radius":0.3}})")->Find("Ball");
  auto* rb = ball->GetComponent<eng::Rigidbody2D>();
  rb->SetVelocity({0, -8});
  // Long enough for the ball to drop in from y = 3, be caught and be fired again, while the cannon
  // has not yet re-armed.
  Frames(90);
  ASSERT_FALSE(cannon->canShoot);
  // Fired along the barrel turned 10 degrees clockwise: 20 N·s on 2 kg.
  Vec2 v = rb->velocity();
  // 20 / 2 gives a speed of 10. With x and y swapped, atan2 measures the angle from straight up
  // and clockwise, so a shootAngle of -10 reads as +10.
  EXPECT_NEAR(v.Length(), 10, 0.2f);
  EXPECT_NEAR(std::atan2(v.x, v.y) * eng::kRad2Deg, 10, 2.5f);
  Frames(120);
  EXPECT_TRUE(cannon->canShoot);
  // Being ready again includes having turned the barrel back upright, so the next ball finds it
  // where the first one did.
  EXPECT_EQ(cannon->transform()->localRotation(), 0);
  // A ball destroyed in the barrel leaves the cannon ready for the next.
  auto* second = Load(R"({"name":"Ball","position":[0,0.35],"builder":{"type":"Ball","mass":2,"radius":0.3}})")->Find("Ball");
  Frames(3);
  ASSERT_FALSE(cannon->canShoot);
  // Destroys the root of the second Load, and the ball with it, while the cannon still holds the
  // ball. The cannon must notice the loss itself, since no shot will ever finish for it.
  rt->scene.DestroyImmediate(second->parent());
  Frames(60);
  EXPECT_TRUE(cannon->canShoot);
}

// B is turned by -90 degrees, so its up axis points along +x. A ball that enters A at (0, -5) must
// therefore leave B at (5, 0): the speed is kept, and the direction comes from the partner.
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
  // A spin given before entry shows that the trip keeps the turning speed as well as the
  // travelling speed.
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
  // The two speeds lie just either side of the threshold of 1, with a ball of mass 1, so a small
  // change in how the hit is measured shows up here.
  for (auto [speed, fires] : std::vector<std::pair<float, bool>>{{0.9f, false}, {1.1f, true}}) {
    auto* root = Load(R"(
      {"name":"Button","position":[0,0],"builder":{"type":"Button","threshold":1},"components":[{"type":"RemoteButton","obj":["#door"]}]},
      {"name":"Door","id":"door","position":[3,0],"rotation":90,"builder":{"type":"Door","size":[2,0.3]}},
      {"name":"Ball","position":[0,1],"builder":{"type":"Ball","mass":1,"radius":0.3}})");
    Frames(1);
    root->Find("Ball")->GetComponent<eng::Rigidbody2D>()->SetVelocity({0, -speed});
    // Even the slower ball covers 0.9 × 1.5 = 1.35 units in this time, enough to reach the button
    // from 1 unit away, and the door has time to finish opening.
    Frames(90);
    auto* button = root->Find("Button")->GetComponent<RemoteButton>();
    // The collider is looked at instead of the angle or size, because a fully open door must stop
    // blocking altogether.
    auto* shape = root->Find("Door/Leaf/Shape")->GetComponent<eng::BoxCollider2D>();
    EXPECT_EQ(button->active, fires) << speed;
    EXPECT_EQ(shape->enabled(), !fires) << speed;  // open: no sliver of door left
    rt->scene.DestroyImmediate(root);
  }
}

// The stops are the starting place followed by the children of the holder, so the lift has three:
// x = 0, 2 and 4. It turns round at each end instead of jumping back to the first, which gives the
// order 0, 1, 2, 1, 0, 1. An empty holder leaves only the starting place.
TEST_F(Gadgets, MoversVisitTheirStopsThereAndBack) {
  auto* root = Load(R"(
    {"name":"Lift","position":[0,0],"builder":{"type":"Platform","size":[1,0.2]},
     "components":[{"type":"MoveablePlatform","wayPointHolder":"#way","speed":0.2}],
     "children":[{"name":"Way","id":"way","children":[{"name":"P1","position":[2,0]},{"name":"P2","position":[4,0]}]}]},
    {"name":"Stay","position":[0,-3],"builder":{"type":"Platform","size":[1,0.2]},
     "components":[{"type":"MoveablePlatform","wayPointHolder":"#none","speed":0.2}],
     "children":[{"name":"Way","id":"none"}]})");
  auto* lift = root->Find("Lift")->GetComponent<MoveablePlatform>();
  // Begins with stop 0 because the lift is already there.
  std::vector<int> visits{0};
  for (int i = 0; i < 300 && visits.size() < 6; ++i) {
    Frames(1);
    int at = -1;
    for (int k = 0; k < 3; ++k)
      if ((lift->rb->position() - lift->wayPoints[static_cast<size_t>(k)].xy()).Length() < 0.06f) at = k;
    // Between stops at is -1 and nothing is noted. Comparing with the last entry makes several
    // frames spent near one stop count as a single visit.
    if (at >= 0 && at != visits.back()) visits.push_back(at);
  }
  EXPECT_EQ(visits, (std::vector<int>{0, 1, 2, 1, 0, 1}));
  EXPECT_NEAR(root->Find("Stay")->transform().position().x, 0, 1e-5f);  // one point: nowhere to go
}

TEST_F(Gadgets, ASpinPadTurnsTwoDegreesAFrameWhileHeld) {
  auto* root = Load(R"({"name":"Spin","position":[0,-2],"builder":{"type":"SpinPad","size":[2,0.3]}})");
  Frames(2);
  auto* blade = root->Find("Spin/Blade")->GetComponent<eng::Rigidbody2D>();
  // Held from event 1 to event 31, that is 30 frames at 2 degrees each, or 60 degrees. The
  // tolerance allows for one frame more or less at either end.
  Play("1 wdown 0 -2\n31 wup 0 -2\n", 40);
  EXPECT_NEAR(blade->rotation(), 60, 2.1f);
  Frames(20);
  EXPECT_NEAR(blade->rotation(), 60, 2.1f);  // let go, it stays
}

// The fan casts a ray along its right axis and ends the wind where the ray meets something solid.
// The wall is centred on x = -1.9 and 0.2 wide, so its near face is at -2, which is 3 units from
// the fan at -5. The coin at -3.5 is a trigger and the ball at -4 is moved by the wind, so neither
// shortens it.
TEST_F(Gadgets, AFansWindStopsAtTheFirstWallNotAtTriggersAndPushesWhatIsInside) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"(
    {"name":"Fan","position":[-5,0],"builder":{"type":"Fan","force":10,"reach":8}},
    {"name":"Coin","position":[-3.5,0],"components":[{"type":"CircleCollider2D","isTrigger":true,"radius":0.3}]},
    {"name":"Wall","position":[-1.9,0],"components":[{"type":"BoxCollider2D","size":[0.2,3]}]},
    {"name":"Ball","position":[-3,0.4],"builder":{"type":"Ball","mass":1,"radius":0.3}},
    {"name":"OnRay","position":[-4,0],"builder":{"type":"Ball","mass":1,"radius":0.3}})");
  Frames(3);
  auto* fan = root->Find("Fan")->GetComponent<Fan>();
  EXPECT_NEAR(fan->reach(), 3, 1e-3f);  // the wall's face, 3 units along the fan's right axis
  // The box that does the pushing must be as long as the measured reach, or the wind would act
  // behind the wall or stop short of it.
  EXPECT_NEAR(fan->bc->size.x, 3, 1e-3f);
  EXPECT_GT(root->Find("Ball")->GetComponent<eng::Rigidbody2D>()->velocity().x, 0.2f);
  // A ball on the ray is blown too: what the wind moves does not cut it short.
  EXPECT_GT(root->Find("OnRay")->GetComponent<eng::Rigidbody2D>()->velocity().x, 0.2f);
  // Beside the ray, the ball is in the wind but does not cut it short. The wall gone, the
  // wind reaches its full length.
  root->Find("Wall")->SetActive(false);
  // The reach follows the scene while it runs: with the wall switched off it grows back to the 8
  // units given in the builder.
  Frames(2);
  EXPECT_NEAR(fan->reach(), 8, 1e-3f);
}

// The belt's top is at -2 + 0.2 = -1.8, exactly where the crate's underside starts, so the crate
// rests on it from the beginning and any sideways movement comes from the push.
TEST_F(Gadgets, AConveyorPushesWhatRestsOnIt) {
  auto* root = Load(R"(
    {"name":"Belt","position":[0,-2],"builder":{"type":"Conveyor","size":[6,0.4],"push":30}},
    {"name":"Crate","position":[0,-1.5],"components":[{"type":"Rigidbody2D","mass":2},{"type":"BoxCollider2D","size":[0.6,0.6]}]})");
  Frames(60);
  EXPECT_GT(root->Find("Crate")->transform().position().x, 0.5f);
}

TEST_F(Gadgets, ABoxingGlovePunchesABallAndReArmsOnlyThroughItsClipsEvent) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"(
    {"name":"Glove","position":[0,0],"builder":{"type":"BoxingGlove","force":0.3,"rearm":1.5}},
    {"name":"Ball","position":[0,4],"builder":{"type":"Ball","mass":4,"radius":0.3}})");
  Frames(1);
  auto* hand = root->Find("Glove")->GetComponent<BoxingHand>();
  auto* ball = root->Find("Ball")->GetComponent<eng::Rigidbody2D>();
  ball->SetVelocity({0, -4});  // into the box in front of the glove
  int frames = 0;
  // Waits for the punch instead of assuming a frame for it, so the counts below start from the
  // moment of the launch. The limit keeps a glove that never fires from hanging the test.
  while (hand->canLaunch && frames < 60) {
    Frames(1);
    ++frames;
  }
  ASSERT_FALSE(hand->canLaunch);
  Frames(30);
  EXPECT_GT(ball->velocity().y, 2);  // stopped, then punched back up
  EXPECT_NEAR(std::fabs(ball->velocity().x), 0, 0.5f);
  // The glove stays out 0.1 short of its full reach.
  EXPECT_NEAR(hand->handRB->position().y, 0.87f + 0.93f, 0.05f);
  // Still spent until its clip's "ResetLaunch" event, 1.5 s (90 frames) after the punch.
  Frames(55);
  EXPECT_FALSE(hand->canLaunch);
  Frames(10);
  EXPECT_TRUE(hand->canLaunch);
  // With no event, nothing else re-arms it.
  hand->canLaunch = false;
  hand->OnAnimationEvent("SomethingElse");
  Frames(200);
  EXPECT_FALSE(hand->canLaunch);
}

TEST_F(Gadgets, ADoorButtonOpensItsHatchOnceWhateverPressesIt) {
  auto* root = Load(R"(
    {"name":"Floor","position":[0,-2.3],"components":[{"type":"BoxCollider2D","size":[8,0.2]}]},
    {"name":"Plate","position":[-2,-2.1],"builder":{"type":"DoorButton","width":1},"components":[{"type":"DoorButton","door":"#hatch"}]},
    {"name":"Hatch","id":"hatch","position":[1,0],"builder":{"type":"Hatch","size":[2,0.2],"swing":-90}},
    {"name":"Crate","position":[-2,-1],"components":[{"type":"Rigidbody2D","mass":2},{"type":"BoxCollider2D","size":[0.4,0.4]}]})");
  auto* leaf = root->Find("Hatch/Leaf");
  auto* button = root->Find("Plate")->GetComponent<DoorButton>();
  // The crate has hardly begun to fall, so this catches a button or a hatch that starts out
  // already worked.
  Frames(5);
  EXPECT_FALSE(button->isPress);
  EXPECT_NEAR(leaf->transform().localRotation(), 0, 1e-3f);
  Frames(60);  // the crate falls onto the plate: not a ball, but it presses it
  EXPECT_TRUE(button->isPress);
  // The leaf has to reach its full swing of -90 degrees within the same 60 frames in which the
  // crate lands.
  EXPECT_NEAR(leaf->transform().rotation(), -90, 1);
  EXPECT_LT(root->Find("Plate/Cap")->transform().localPosition().y, 0.1f);  // pushed in
}

// The tilt climbs 140 degrees in 175 physics steps, or 0.8 degrees a step, and comes back the same
// way. The tolerances of 0.81 are therefore one step. canRotate stays true for the whole trip and
// falls back to false at the end, which leaves the tray ready for another start.
TEST_F(Gadgets, SimpleRotationTiltsTo140AndBackOncePerStart) {
  auto* root = Load(R"(
    {"name":"Tray","id":"tray","position":[0,0],"builder":{"type":"Platform","size":[2,0.2]},"components":[{"type":"SimpleRotation"}]},
    {"name":"Button","position":[0,-3],"builder":{"type":"Button"},"components":[{"type":"RemoteButton","obj":["#tray"]}]})");
  auto* tray = root->Find("Tray")->GetComponent<SimpleRotation>();
  auto* rb = root->Find("Tray")->GetComponent<eng::Rigidbody2D>();
  root->Find("Tray")->SetTag("Untagged");
  Frames(30);
  EXPECT_NEAR(rb->rotation(), 0, 1e-3f);  // waits for its start
  // The button's listeners take it: a struck button starts the tilt.
  ASSERT_TRUE(dynamic_cast<IOnButtonActivated*>(tray));
  tray->StartRotation();
  float most = 0;
  int steps = 0;
  // The rotation is read once a frame and not once a physics step, but the pause at the top holds
  // the highest angle long enough to be seen.
  while (tray->canRotate && steps < 1000) {
    Frames(1);
    ++steps;
    most = std::max(most, rb->rotation());
  }
  EXPECT_FALSE(tray->canRotate);
  EXPECT_NEAR(most, 140, 0.81f);
  EXPECT_NEAR(rb->rotation(), 0, 0.81f);
  // 11 steps of pause, 175 up, 11 more, 175 back: about 372 physics steps.
  EXPECT_NEAR(static_cast<float>(steps) / 60, 372 * eng::Time::fixedDeltaTime(), 0.1f);
  tray->StartRotation();
  Frames(60);
  // At 0.8 degrees a step, 20 degrees takes more than 25 steps after the opening pause, so this is
  // a real new tilt and not leftover movement.
  EXPECT_GT(rb->rotation(), 20);  // a second start tilts it again
}

// The Ground tag depends on colour and shape together: the blue and orange boxes get it, while the
// brown box and both circles do not, the green circle included. Code that looks for ground by tag
// relies on this.
TEST_F(Gadgets, ColouredShapesOtherThanBrownBoxesCountAsGround) {
  struct Case {
    const char* color;
    bool circle;
    bool ground;
  };
  for (Case c : {Case{"brown", false, false}, Case{"blue", false, true}, Case{"orange", false, true},
                 Case{"green", true, false}, Case{"brown", true, false}}) {
    auto* root = Load(std::string(R"({"name":"Shape","tag":"Untagged","builder":{"type":"ColorShape","color":")") + c.color +
                      R"(","circle":)" + (c.circle ? "true" : "false") + "}}");
    Frames(1);
    auto* shape = root->Find("Shape");
    EXPECT_EQ(shape->CompareTag("Ground"), c.ground) << c.color << " " << c.circle;
    auto* ctl = shape->GetComponent<ColorObjectController>();
    // The colour number picks the entry of listColor, so pink has to stay at index 2. Reordering
    // the enum or the list alone would paint the wrong colour.
    ctl->ChangeColor(static_cast<int>(ObjectColor::pink));
    EXPECT_EQ(shape->GetComponent<eng::SpriteRenderer>()->color.r, ctl->listColor[2].r);
    rt->scene.DestroyImmediate(root);
  }
}

// The energy is half the mass times the speed squared, which for 2 kg is simply the speed squared.
// At 2.5 that is 6.25, below the 9 J, and at 3.5 it is 12.25, above them.
TEST_F(Gadgets, ABlockThudsOnlyAboveItsImpactEnergy) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  // 2 kg and 9 J: the hit must come faster than 3 units a second.
  for (auto [speed, thuds] : std::vector<std::pair<float, bool>>{{2.5f, false}, {3.5f, true}}) {
    auto* root = Load(R"(
      {"name":"Wall","position":[0,-1],"components":[{"type":"BoxCollider2D","size":[4,0.2]}]},
      {"name":"Block","position":[0,0],"builder":{"type":"Block","size":[0.6,0.6],"mass":2,"threshold":9}})");
    Frames(1);
    root->Find("Block")->GetComponent<eng::Rigidbody2D>()->SetVelocity({0, -speed});
    Frames(30);
    EXPECT_EQ(root->Find("Block")->GetComponent<PhysicBlock>()->hits() > 0, thuds) << speed;
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Gadgets, ASpringPadsCoilStretchesWithItsPlateAndItsPlateRings) {
  auto* root = Load(R"(
    {"name":"Pad","position":[0,-3],"builder":{"type":"SpringPad","width":1.4}},
    {"name":"Ball","position":[0,-1.5],"builder":{"type":"Ball","mass":2,"radius":0.3}})");
  Frames(2);
  auto* coil = root->Find("Pad/Foot/Coil");
  // Measured before the ball lands, so it is the coil's length at rest and the start value for the
  // peak.
  const float rest = coil->transform().localScale().y;
  EXPECT_NEAR(rest, 1, 0.01f);
  float most = rest;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // The plate springs up and comes back, so the largest stretch is kept along the way; the value
    // after the last frame might miss it.
    most = std::max(most, coil->transform().localScale().y);
  }
  EXPECT_GT(most, 1.8f);  // the plate went 0.74 up: the coil followed it
  EXPECT_GE(root->Find("Pad/Foot/Plate")->GetComponent<SpringController>()->rings(), 1);
}

// The mill is 2.4 long and so sweeps about 1.2 units round its centre. From x = -3.5 it gets no
// further than about -2.3, far from the pin at 2.5. From x = 1.2 it gets to about 2.4, right
// beside the pin. Endless movement alone must not keep a level open.
TEST_F(Gadgets, AMoverOutOfReachOfEveryPinLetsTheLevelSettle) {
  // A windmill spinning for ever: far from the pins the level is over, close by it is not.
  for (auto [x, settles] : std::vector<std::pair<float, bool>>{{-3.5f, true}, {1.2f, false}}) {
    auto* root = Load(R"(
      {"name":"Floor","position":[0,-3],"components":[{"type":"BoxCollider2D","size":[10,0.4]}]},
      {"name":"Pin","position":[2.5,-2.2],"builder":{"type":"Pin"}},
      {"name":"Mill","position":[)" + std::to_string(x) + R"(,-0.5],"builder":{"type":"Platform","size":[2.4,0.2]},
       "components":[{"type":"RotateMySelf","speed":90}]})");
    // The pin needs time to drop and come to rest first, or its own movement could decide the
    // answer in place of the mill's.
    Frames(150);
    EXPECT_EQ(PinsOutOfReach(root, MoreCuts::None), settles) << x;
    rt->scene.DestroyImmediate(root);
  }
}

// The ball rests on the shelf at about y = -0.8. A fan at -0.5 blows across x = -4.8 to -1.8 and
// catches it there, while one at -2.5 blows underneath the shelf and meets nothing. A running fan
// counts only through what it can move.
TEST_F(Gadgets, AFanBlowingAtNothingLetsTheLevelSettle) {
  // A ball at rest outside the wind: the level is over. In the wind it is not.
  for (auto [y, settles] : std::vector<std::pair<float, bool>>{{-2.5f, true}, {-0.5f, false}}) {
    auto* root = Load(R"(
      {"name":"Floor","position":[0,-3],"components":[{"type":"BoxCollider2D","size":[10,0.4]}]},
      {"name":"Shelf","position":[-3,-1.2],"components":[{"type":"BoxCollider2D","size":[3,0.2]}]},
      {"name":"Pin","position":[4,-2.2],"builder":{"type":"Pin"}},
      {"name":"Fan","position":[-4.8,)" + std::to_string(y) + R"(],"builder":{"type":"Fan","force":0.5,"reach":3}},
      {"name":"Ball","position":[-3,-0.7],"builder":{"type":"Ball","mass":4,"radius":0.3}})");
    Frames(150);
    EXPECT_EQ(PinsOutOfReach(root, MoreCuts::None), settles) << y;
    rt->scene.DestroyImmediate(root);
  }
}

// The builder's hint text is also the key in the store. Working the pad once writes 1 under it,
// and every pad built later with the same hint reads that value.
TEST_F(Gadgets, AGadgetsHandHintShowsUntilTheGadgetIsFirstWorked) {
  const char* pad = R"({"name":"Pad","position":[-2,-1.5],"builder":{"type":"DragPad","from":[0,0],"to":[4,0],"size":[1,0.4],"hint":"DragPadTut"}})";
  auto* root = Load(pad);
  Frames(2);
  auto* hand = root->Find("Pad/Pad/HandHint");
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(hand->activeSelf());
  Play("1 wdown -2 -1.5\n5 wup -1 -1.5\n", 10);
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_EQ(store.GetInt("DragPadTut", 0), 1);
  // Destroying the pad leaves the store alone, so what hides the second hint is the stored value
  // and not anything kept in the first pad.
  rt->scene.DestroyImmediate(root);
  // The next pad met keeps its hint hidden.
  root = Load(pad);
  Frames(2);
  EXPECT_FALSE(root->Find("Pad/Pad/HandHint")->activeSelf());
}

TEST_F(Gadgets, ASpringBarFlingsABallThatLandsOnItAndSnapsBackButLetsOtherThingsLie) {
  // Both bodies have the same mass, size and place, so the tag is the only thing that can make the
  // difference.
  for (auto [tag, flung] : std::vector<std::pair<std::string, bool>>{{"Ball", true}, {"Untagged", false}}) {
    auto* root = Load(R"(
      {"name":"Bar","position":[0,0],"builder":{"type":"SpringBar","length":2.4,"toAngle":60,"rotateVel":4}},
      {"name":"Thing","tag":")" + tag + R"(","position":[1.4,0.8],"components":[{"type":"Rigidbody2D","mass":4},{"type":"CircleCollider2D","radius":0.3}]})");
    auto* paddle = root->Find("Bar/Paddle")->GetComponent<eng::Rigidbody2D>();
    auto* thing = root->Find("Thing")->GetComponent<eng::Rigidbody2D>();
    float most = 0, fastest = 0;
    // The bar swings out and snaps back within these frames, so the highest angle and the fastest
    // rise are gathered frame by frame. Reading them at the end could find the paddle already at
    // rest.
    for (int i = 0; i < 40; ++i) {
      Frames(1);
      most = std::max(most, paddle->rotation());
      fastest = std::max(fastest, thing->velocity().y);
    }
    EXPECT_EQ(most > 55, flung) << tag;
    EXPECT_EQ(fastest > 3, flung) << tag;  // thrown up, not merely let fall
    Frames(30);
    EXPECT_NEAR(paddle->rotation(), 0, 1e-3f) << tag;  // back at rest, armed again
    // isPushing has to be cleared after the snap back, or the bar would take no further ball.
    EXPECT_FALSE(root->Find("Bar")->GetComponent<SpringBar>()->isPushing) << tag;
    rt->scene.DestroyImmediate(root);
  }
}

// The slope falls to the right, so the sphere rolls down it, crosses the floor and hits the
// upright button at x = 4.8. Its shine is a child object and would normally turn with it, so its
// turn and its offset have to be held fixed in world space.
TEST_F(Gadgets, ASphereRollsWithItsShineUprightAndStrikesAButtonAsABallDoes) {
  auto* root = Load(R"(
    {"name":"Slope","position":[0,0],"rotation":-30,"components":[{"type":"BoxCollider2D","size":[8,0.2]}]},
    {"name":"Floor","position":[6,-2.1],"components":[{"type":"BoxCollider2D","size":[5,0.2]}]},
    {"name":"Button","position":[4.8,-1.55],"rotation":90,"builder":{"type":"Button","threshold":2},"components":[{"type":"RemoteButton","obj":["#door"]}]},
    {"name":"Door","id":"door","position":[-4,-4],"builder":{"type":"Door","size":[2,0.3]}},
    {"name":"Sphere","position":[-3,2.4],"builder":{"type":"Sphere","radius":0.4,"mass":3}})");
  auto* sphere = root->Find("Sphere");
  auto* shine = root->Find("Sphere/Mask");
  Frames(2);
  // The offset is taken in world space before the sphere has rolled far. If the shine turned along
  // with its parent, this vector would swing round with every roll.
  const Vec2 gap = sphere->transform().position().xy() - shine->transform().position().xy();
  Frames(60);
  EXPECT_GT(std::fabs(sphere->GetComponent<eng::Rigidbody2D>()->rotation()), 90);  // it rolled
  EXPECT_NEAR(shine->transform().eulerAngles().x, 38.378f, 1e-3f);
  EXPECT_NEAR(shine->transform().eulerAngles().z, 0, 1e-3f);
  const Vec2 now = sphere->transform().position().xy() - shine->transform().position().xy();
  EXPECT_NEAR((now - gap).Length(), 0, 1e-4f);
  Frames(180);
  EXPECT_TRUE(root->Find("Button")->GetComponent<RemoteButton>()->active);
}

TEST_F(Gadgets, ATouchMovePlatformStartsRoundItsLoopOnABallsTouchAndStopsForGood) {
  for (auto [tag, moves] : std::vector<std::pair<std::string, bool>>{{"Ball", true}, {"Untagged", false}}) {
    auto* root = Load(R"(
      {"name":"Cart","position":[0,0],"builder":{"type":"Platform","size":[2,0.3],"path":[[4,0],[4,-2]]},
       "components":[{"type":"TouchMove","speed":2,"con":1}]},
      {"name":"Thing","tag":")" + tag + R"(","position":[0,0.6],"components":[{"type":"Rigidbody2D","mass":4},{"type":"CircleCollider2D","radius":0.3}]})");
    auto* cart = root->Find("Cart")->GetComponent<eng::Rigidbody2D>();
    // The body starts just above the cart, so these frames let it land and give the touch that may
    // start the cart.
    Frames(20);
    // Two units a second for 2 × 1 × 0.5 = 1 s: about two units along the first leg.
    Frames(60);
    const Vec2 stop = cart->position();
    // The window of 1.5 to 2.6 leaves room for the part of the first 20 frames already spent
    // moving. An untagged body must leave the cart near 0.
    EXPECT_EQ(stop.x > 1.5f, moves) << tag;
    EXPECT_LT(stop.x, 2.6f) << tag;
    Frames(120);
    EXPECT_NEAR((cart->position() - stop).Length(), 0, 0.05f) << tag;  // stopped, and stays stopped
    rt->scene.DestroyImmediate(root);
  }
}

// The arm starts 2 units to the right of the bolt and has to keep that distance. After 60 degrees
// its centre is at about (1, 1.73), and it has turned by the same angle, so its length still
// points away from the bolt.
TEST_F(Gadgets, AnOrbitingArmKeepsItsDistanceAndCarriesWhatRestsOnIt) {
  eng::PhysicsWorld::Get().SetGravity({0, -9.81f});
  auto* root = Load(R"(
    {"name":"Bolt","id":"bolt","position":[0,0],"builder":{"type":"Pivot"}},
    {"name":"Arm","position":[2,0],"builder":{"type":"Platform","size":[2.4,0.3]},"components":[{"type":"RotateAroundObj","speed":30,"targetPos":"#bolt"}]},
    {"name":"Crate","position":[2,0.4],"components":[{"type":"Rigidbody2D","mass":2},{"type":"BoxCollider2D","size":[0.4,0.4],"friction":1}]})");
  auto* arm = root->Find("Arm")->GetComponent<eng::Rigidbody2D>();
  auto* crate = root->Find("Crate")->GetComponent<eng::Rigidbody2D>();
  Frames(120);  // 2 s at 30 degrees a second: 60 degrees round, turned with it
  EXPECT_NEAR(arm->position().Length(), 2, 0.02f);
  EXPECT_NEAR(std::atan2(arm->position().y, arm->position().x) * eng::kRad2Deg, 60, 1.5f);
  EXPECT_NEAR(arm->rotation(), 60, 1.5f);
  // Lifted along with the arm rather than left hanging where it was.
  EXPECT_GT(crate->position().y, 1.0f);
}

TEST_F(Gadgets, AStickClacksOnlyWhenItStrikesFasterThanItsBreakSpeed) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  // The test listens through the silent backend's record of played effects. With any other backend
  // the cast gives null and the test stops here.
  auto* silent = dynamic_cast<eng::SilentBackend*>(&eng::Audio::Get().Backend());
  ASSERT_NE(silent, nullptr);
  auto clacks = [&] {
    const auto& log = silent->EffectLog();
    return std::count_if(log.begin(), log.end(), [](const auto& e) { return e.clip == "obj_v_obj"; });
  };
  for (auto [speed, clacked] : std::vector<std::pair<float, bool>>{{0.6f, false}, {3.0f, true}}) {
    auto* root = Load(R"(
      {"name":"Wall","position":[0,-1],"components":[{"type":"BoxCollider2D","size":[4,0.2]}]},
      {"name":"Stick","position":[0,0],"builder":{"type":"Stick","size":[1.6,0.2],"mass":1}})");
    Frames(1);
    // The log keeps growing over both rounds, so each round compares with its own starting count
    // instead of with zero.
    const auto before = clacks();
    root->Find("Stick")->GetComponent<eng::Rigidbody2D>()->SetVelocity({0, -speed});
    Frames(60);
    EXPECT_EQ(clacks() > before, clacked) << speed;
    rt->scene.DestroyImmediate(root);
  }
}

}  // namespace
