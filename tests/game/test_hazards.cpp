// Bombs, TNT, saws, lasers, spikes, crates and the ball's bubble, in a small world of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/floaters.hpp"
#include "game/physics/gadgets/hazards.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"
#include "game/progress/prefs.hpp"
#include "playground.hpp"

using namespace game;
using eng::Vec2;

namespace {

// Fixture of these tests: a test loads its pieces from JSON, steps the world with Frames, then
// reads the components back through the root that Load returned. Tests that measure speeds or
// pushes first turn gravity off; those that need something to fall keep the world's own.
struct Hazards : PieceWorld {
  // Finds a piece by its path below root and gives its body. The path must name an existing
  // object, because the result of Find is used directly.
  static eng::Rigidbody2D* Body(eng::GameObject* root, const char* path) {
    return root->Find(path)->GetComponent<eng::Rigidbody2D>();
  }
};

// std::to_string writes a float in plain decimals without an exponent, so 0.9 becomes 0.900000 and
// can be pasted into the JSON or an input script.
std::string Num(float v) { return std::to_string(v); }

// The energy is half the mass times the speed squared. 8 kg at 1.2 gives 5.76 J, which passes a
// threshold of 5 but not 30, while 8 kg at 3 gives 36 J and passes 30.
TEST_F(Hazards, ABombBlowsOnlyWhenTheBallsImpactEnergyPassesItsThreshold) {
  struct Case {
    float mass, speed, threshold;
    bool blows;
  };
  for (Case c : {Case{1, 3.0f, 5, false},     // 4.5 J
                 Case{1, 3.2f, 5, true},      // 5.12 J
                 Case{8, 1.2f, 5, true},      // a shipped ball at a nudge passes a threshold of 5
                 Case{8, 1.2f, 30, false},    // which is why levels state theirs
                 Case{8, 3.0f, 30, true}}) {
    // Without gravity the ball keeps a level path, so the speed set below is the speed it arrives
    // with.
    eng::PhysicsWorld::Get().SetGravity({0, 0});
    auto* root = Load(R"({"name":"Bomb","position":[0,0],"builder":{"type":"Bomb","fixed":true,"threshold":)" +
                      Num(c.threshold) + R"(}},
      {"name":"Ball","position":[-1.2,0],"builder":{"type":"Ball","radius":0.3,"mass":)" + Num(c.mass) + "}}");
    Frames(1);
    Body(root, "Ball")->SetVelocity({c.speed, 0});
    // Half a second. The slowest ball covers 0.6 in it, bringing its front edge from -0.9 to -0.3,
    // which has to be far enough to touch the bomb.
    Frames(30);
    EXPECT_EQ(root->Find("Bomb")->GetComponent<Bomb>()->exploded(), c.blows) << c.mass << " kg at " << c.speed;
    // The next case puts a bomb and a ball in the same places, so this pair has to be gone first.
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Hazards, BombsCaughtInABlastGoOffOnceAQuarterSecondLater) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  // C lies in the blasts of A and of B: it is set off by A's and goes off once.
  auto* root = Load(R"(
    {"name":"A","position":[0,0],"builder":{"type":"Bomb","fixed":true}},
    {"name":"B","position":[1.5,0],"builder":{"type":"Bomb"}},
    {"name":"C","position":[0.8,1.2],"builder":{"type":"Bomb"}})");
  Frames(1);
  auto* a = root->Find("A")->GetComponent<Bomb>();
  auto* b = root->Find("B")->GetComponent<Bomb>();
  auto* c = root->Find("C")->GetComponent<Bomb>();
  a->Explode();
  // The blast arms its neighbours at once, but they do not explode within the same call.
  EXPECT_TRUE(b->pending() && c->pending());
  // 14 frames are 0.233 s, just short of the delay; the two frames after the check make it 0.267
  // s. The limit itself is left out so that rounding of the timer cannot decide the result.
  Frames(14);
  EXPECT_FALSE(b->exploded() || c->exploded());
  Frames(2);  // 0.25 s at 60 frames a second
  EXPECT_TRUE(b->exploded() && c->exploded());
  // B's blast, 1.39 away, has reached C as well by now. Half a second later nothing may be waiting
  // to go off.
  Frames(30);
  EXPECT_FALSE(c->pending());
}

TEST_F(Hazards, ABlastMeetsEachBodyOnceAndIsNotCrowdedOutByWalls) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  // Thirty wall pieces around the bomb and a crate of three colliders behind them.
  std::string walls;
  for (int i = 0; i < 30; ++i) {
    // 0.2094 radians are 12 degrees, so 30 steps close the ring. At 0.9 from the centre it stands
    // between the blast and the crate at 1.5.
    const float a = static_cast<float>(i) * 0.2094f;
    walls += R"({"name":"W)" + std::to_string(i) + R"(","position":[)" + Num(std::cos(a) * 0.9f) + "," +
             Num(std::sin(a) * 0.9f) + R"(],"components":[{"type":"BoxCollider2D","size":[0.1,0.1]}]},)";
  }
  // Each wall adds a comma after itself; the last one would leave the list passed to Load with an
  // empty entry at its end.
  walls.pop_back();
  auto* root = Load(R"(
    {"name":"Crate","position":[1.5,0],"components":[{"type":"Rigidbody2D","mass":2},
      {"type":"BoxCollider2D","size":[0.3,0.3]},{"type":"BoxCollider2D","size":[0.3,0.3],"offset":[0.1,0]},
      {"type":"CircleCollider2D","radius":0.2}]},)" + walls);
  Frames(1);
  auto* crate = Body(root, "Crate");
  // The result counts bodies pushed, not colliders met: 30 walls without a body and three
  // colliders on one crate give 1.
  EXPECT_EQ(gadget::Blast({.centre = {0, 0}, .radius = 2, .force = 6}), 1);
  EXPECT_NEAR(crate->velocity().x, 3, 1e-3f);  // 6 N·s on 2 kg, once
  // The crate's centre is level with the blast, so the push has no vertical part.
  EXPECT_NEAR(crate->velocity().y, 0, 1e-3f);
}

TEST_F(Hazards, ARopeCaughtInABlastDropsItsBall) {
  // The numbers separate cutting from pushing. The rope hangs 1.2 from the bomb, inside its radius
  // of 1.3, while the ball's centre is about 2.3 away, and a force of 0.1 is too weak to explain a
  // drop of 2.
  auto* root = Load(R"(
    {"name":"Ball","id":"ball","position":[0,-3.5],"builder":{"type":"Ball","mass":8}},
    {"name":"Rope","position":[0,0],"components":[{"type":"Rope","HangLastSegment":true,"belowHook":"#ball"}],
     "builder":{"type":"Rope","path":[[0,0],[0,-3]],"segments":10}},
    {"name":"Bomb","position":[1.2,-1.5],"builder":{"type":"Bomb","fixed":true,"radius":1.3,"force":0.1}})");
  // The rope settles under the ball's weight first, so that y0 is a resting height and not a point
  // of its first swing.
  Frames(30);
  auto* ball = Body(root, "Ball");
  const float y0 = ball->position().y;
  root->Find("Bomb")->GetComponent<Bomb>()->Explode();
  // Free fall at 9.81 covers about 2.18 in 40 frames. The limit of 2 therefore passes only if the
  // ball is let go almost at once.
  Frames(40);
  EXPECT_TRUE(root->Find("Rope")->GetComponent<Rope>()->cut());
  EXPECT_LT(ball->position().y, y0 - 2);
}

TEST_F(Hazards, TntIgnoresTheGroundItStandsOnAndBlowsAfterItsFuseHardestNearby) {
  auto* root = Load(R"(
    {"name":"Floor","position":[0,-1],"components":[{"type":"BoxCollider2D","size":[14,0.4]}]},
    {"name":"TNT","position":[0,-0.35],"builder":{"type":"TNT","radius":3,"force":20,"fuse":0.5}},
    {"name":"Near","position":[1.4,-0.5],"components":[{"type":"Rigidbody2D","mass":1},{"type":"BoxCollider2D","size":[0.3,0.3]}]},
    {"name":"Far","position":[-2.4,-0.5],"components":[{"type":"Rigidbody2D","mass":1},{"type":"BoxCollider2D","size":[0.3,0.3]}]})");
  // Two seconds are four times the fuse of 0.5 s: had landing on the floor lit it, it would have
  // gone off by now.
  Frames(120);
  auto* tnt = root->Find("TNT")->GetComponent<TNT>();
  EXPECT_FALSE(tnt->isExploded);
  // The ball comes with a second Load, after the quiet wait, so its impact is the first thing that
  // can set the charge off.
  Load(R"({"name":"Ball","position":[0,1.5],"builder":{"type":"Ball","mass":8,"radius":0.4}})");
  Frames(40);
  ASSERT_TRUE(tnt->isExploded);
  // isExploded turns true when the fuse is lit and blown() when the charge goes off. 40 frames
  // must cover the fall but not the fall plus the 30 frames of fuse, and 25 more must complete
  // both.
  EXPECT_FALSE(tnt->blown());
  Frames(25);
  ASSERT_TRUE(tnt->blown());
  Frames(1);
  // Both boxes weigh 1, so their speeds compare the pushes directly. At 1.4 and 2.4 from the
  // charge both lie within the radius of 3, and the nearer one must get more than twice as much.
  const float near = Body(root, "Near")->velocity().Length(), far = Body(root, "Far")->velocity().Length();
  EXPECT_GT(near, 3);
  EXPECT_GT(near, far * 2);
}

TEST_F(Hazards, TheLaserStopsAtTheFirstSolidThingAndHarmsOnlyTheBallItHits) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"({"name":"Laser","position":[0,0],"builder":{"type":"Laser"}},
    {"name":"Coin","position":[0,2],"components":[{"type":"CircleCollider2D","isTrigger":true,"radius":0.3}]})");
  Frames(2);
  auto* laser = root->Find("Laser/Muzzle")->GetComponent<Laser>();
  EXPECT_FLOAT_EQ(laser->length(), 10);  // nothing solid in front: the trigger does not count
  // Both balls stand on the beam's line, so the nearer one shields the one at 7 as long as it
  // takes the hit.
  auto* balls = Load(R"(
    {"name":"Bubbled","position":[0,4],"builder":{"type":"Ball","radius":0.3,"bubbling":true}},
    {"name":"Behind","position":[0,7],"builder":{"type":"Ball","radius":0.3}})");
  auto* bubbled = balls->Find("Bubbled")->GetComponent<BowlingBall>();
  auto* behind = balls->Find("Behind")->GetComponent<BowlingBall>();
  // The loop ends on the very step in which the bubble pops. One frame more and the bare ball
  // would be hit, and the checks below could not tell the two steps apart.
  for (int i = 0; i < 5 && bubbled->isBubbling; ++i) Frames(1);
  // The bubble meets the beam first: it pops and nothing else is harmed on that step.
  EXPECT_FALSE(bubbled->isBubbling);
  EXPECT_FALSE(bubbled->isDead);
  EXPECT_FALSE(behind->isDead);
  // The beam now ends at the near side of the ball at 4 instead of running its full 10.
  EXPECT_LT(laser->length(), 4);
  Frames(1);
  EXPECT_TRUE(bubbled->isDead);  // then the bare ball in the beam
  EXPECT_FALSE(behind->isDead);
}

TEST_F(Hazards, SawsAndSpikesDestroyBallsAndPopBubbles) {
  // Each string is a whole builder object, pasted into the piece as it stands, so both hazards run
  // through the same two checks.
  for (const char* hazard : {R"({"type":"Saw","radius":0.6})", R"({"type":"Spikes","width":2})"}) {
    for (bool bubbling : {false, true}) {
      auto* root = Load(std::string(R"({"name":"H","position":[0,0],"builder":)") + hazard + R"(},
        {"name":"Ball","position":[0,1.6],"builder":{"type":"Ball","radius":0.3,"bubbling":)" +
                        (bubbling ? "true" : "false") + "}}");
      auto* ball = root->Find("Ball")->GetComponent<BowlingBall>();
      Frames(1);
      if (bubbling) {
        // A bubbling ball rises by itself and would drift away from the hazard below it. Normal
        // gravity brings it down from 1.6.
        ball->rb->SetGravityScale(1);  // pushed onto it
        // Stopping on the frame of the pop shows the ball before it can touch the hazard again,
        // which would destroy it.
        for (int i = 0; i < 60 && ball->isBubbling; ++i) Frames(1);
        // The bubble takes the blow; the bare ball is harmed only if it touches next.
        EXPECT_FALSE(ball->isBubbling) << hazard;
        EXPECT_FALSE(ball->isDead) << hazard;
      } else {
        Frames(60);
        EXPECT_TRUE(ball->isDead) << hazard;
      }
      rt->scene.DestroyImmediate(root);
    }
  }
}

TEST_F(Hazards, ATapSmashesACrateAndItsHintIsShownUntilThen) {
  // The stored value decides whether the hint is shown, so it starts at 0; smashing the crate sets
  // it to 1.
  Prefs().SetInt("WoodBoxTut", 0);
  auto* root = Load(R"({"name":"Box","position":[0,0],"builder":{"type":"WoodBox","fixed":true,"hint":true}})");
  Frames(1);
  auto* box = root->Find("Box");
  EXPECT_TRUE(box->Find("HandTut")->activeSelf());
  // In these scripts a line starts with its frame number, followed by the event and a world
  // position; the last argument is the number of frames to run. The tap is off the crate's centre
  // but still on it.
  Play("1 wdown 0.2 0.1\n2 wup 0.2 0.1\n", 4);
  EXPECT_FALSE(box->activeSelf());
  EXPECT_EQ(Prefs().GetInt("WoodBoxTut", 0), 1);
  // A second crate asks for the hint too, yet finds the stored 1 and keeps its hand hidden.
  auto* again = Load(R"({"name":"Box","position":[0,0],"builder":{"type":"WoodBox","fixed":true,"hint":true}})");
  Frames(1);
  EXPECT_FALSE(again->Find("Box/HandTut")->activeSelf());
}

TEST_F(Hazards, ALevelIsNotOverWhileACrateOrAPumpCanStillMoveABall) {
  auto* root = Load(R"({"name":"Box","position":[0,0],"builder":{"type":"WoodBox","fixed":true}},
    {"name":"Ball","position":[0,0.9],"builder":{"type":"Ball","radius":0.4}},
    {"name":"Pump","position":[-4,3],"builder":{"type":"Pump","reach":2}},
    {"name":"Far","position":[3,3],"components":[{"type":"BoxCollider2D","size":[1,0.2]}]},
    {"name":"Other","position":[3,3.5],"builder":{"type":"Ball","radius":0.3}})");
  Frames(30);
  EXPECT_TRUE(CratesHoldSomething(*root));  // the ball rests on the crate
  root->Find("Box")->GetComponent<WoodBox>()->Smash();
  // With the crate smashed and its ball switched off, the ball called Other remains. It rests at x
  // 3, seven units from the pump, whose reach is 2.
  root->Find("Ball")->SetActive(false);
  Frames(2);
  EXPECT_FALSE(CratesHoldSomething(*root));  // nothing left for a tap to move
  // At x -2.2 the ball is 1.8 from the pump and within its reach. Gravity is turned off so that it
  // stays there while the frames run.
  root->Find("Other")->GetComponent<eng::Rigidbody2D>()->MovePosition({-2.2f, 3});
  root->Find("Other")->GetComponent<eng::Rigidbody2D>()->SetGravityScale(0);
  Frames(2);
  EXPECT_TRUE(CratesHoldSomething(*root));  // in front of the pump's nozzle
}

TEST_F(Hazards, ABubblingBallRisesUntilATapNearItPopsIt) {
  auto* root = Load(R"({"name":"Ball","position":[0,0],"builder":{"type":"Ball","radius":0.4,"bubbling":true}})");
  auto* ball = root->Find("Ball")->GetComponent<BowlingBall>();
  Frames(30);
  EXPECT_TRUE(ball->isBubbling);
  EXPECT_TRUE(root->Find("Ball/Bubble")->activeSelf());
  const Vec2 at = ball->rb->position();
  EXPECT_GT(at.y, 0.2f);
  EXPECT_GT(ball->rb->velocity().y, 0);
  // A tap beside the bubble, within the wider tap area, pops it; the ball falls again.
  const float dx = 0.4f * 1.35f + 0.15f;
  // The ball climbs on during the frame before the press. Adding one frame of its speed keeps the
  // tap level with its centre.
  Play("1 wdown " + Num(at.x + dx) + " " + Num(at.y + ball->rb->velocity().y / 60) + "\n2 wup 0 0\n", 20);
  EXPECT_FALSE(ball->isBubbling);
  EXPECT_FALSE(root->Find("Ball/Bubble")->activeSelf());
  EXPECT_LT(ball->rb->velocity().y, 0);
}

}  // namespace

namespace {

TEST_F(Hazards, APoolSplashesOnlyForEnergeticEntriesAndNeverForItsOwnLiquid) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  // With a mass of 1, a speed of 1.5 carries 1.125 J and splashes, while 1.4 carries 0.98 J and
  // does not. The liquid at 6 has 18 J, so it is its layer, 4, that keeps it silent.
  struct Case {
    float speed;
    bool liquid;
    int splashes;
  };
  for (Case c : {Case{1.5f, false, 1}, Case{1.4f, false, 0}, Case{6, true, 0}}) {
    auto* root = Load(std::string(R"({"name":"Pool","position":[0,0],"builder":{"type":"Water","size":[4,2]}},
      {"name":"Body","position":[0,2],"layer":)") + (c.liquid ? "4" : "0") + R"(,"components":[
        {"type":"Rigidbody2D","mass":1},{"type":"CircleCollider2D","radius":0.1}]})");
    Frames(1);
    Body(root, "Body")->SetVelocity({0, -c.speed});
    Frames(60);
    EXPECT_EQ(root->Find("Pool")->GetComponent<WaterZone>()->splashes(), c.splashes) << c.speed;
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Hazards, ABalloonIsHeldToThreeSidewaysAndTwoUpAndItsBurstDropsTheBall) {
  struct Case {
    Vec2 in, out;
  };
  // Sideways speed is held on both sides and upward speed at 2, but falling is left alone: -6
  // comes back unchanged.
  for (Case c : {Case{{5, 0}, {3, 0}}, Case{{-5, 0}, {-3, 0}}, Case{{0, 4}, {0, 2}}, Case{{1, -6}, {1, -6}}}) {
    Vec2 v = Balloon::Clamp(c.in);
    EXPECT_FLOAT_EQ(v.x, c.out.x);
    EXPECT_FLOAT_EQ(v.y, c.out.y);
  }
  // Balloon and rope name each other by id, and the rope's lower end names the ball, so the
  // balloon lifts the ball through the rope.
  auto* root = Load(R"(
    {"name":"Balloon","id":"bl","position":[0,2],"builder":{"type":"Balloon","lift":12},"components":[{"type":"Balloon","rope":"#rope"}]},
    {"name":"Ball","id":"ball","position":[0,-0.6],"builder":{"type":"Ball","mass":0.5,"radius":0.3}},
    {"name":"Rope","id":"rope","position":[0,1.5],"components":[{"type":"Rope","HangFirstSegment":true,"topHook":"#bl",
      "HangLastSegment":true,"belowHook":"#ball"}],"builder":{"type":"Rope","path":[[0,0],[0,-1.8]],"segments":6,"top":"hook"}})");
  auto* ball = Body(root, "Ball");
  Frames(90);
  EXPECT_FLOAT_EQ(root->Find("Balloon")->GetComponent<Balloon>()->vel.y, 2);  // held at 2 each step
  EXPECT_GT(ball->velocity().y, 0);  // carried up
  // The burst switches the balloon off and with it the lift; half a second later the ball must be
  // falling faster than 1.
  root->Find("Balloon")->GetComponent<Balloon>()->Explode();
  Frames(30);
  EXPECT_FALSE(root->Find("Balloon")->activeSelf());
  EXPECT_LT(ball->velocity().y, -1);
}

TEST_F(Hazards, APumpPuffsForAThirdOfASecondFromTheFirstTap) {
  auto* root = Load(R"({"name":"Pump","position":[0,0],"builder":{"type":"Pump","force":100,"reach":3}})");
  Frames(1);
  auto* pump = root->Find("Pump")->GetComponent<Pump>();
  EXPECT_FALSE(pump->blowing());
  // The second tap, at frame 10, comes during the puff. If it restarted the third of a second, the
  // pump would still blow at the check after frame 20.
  Play("1 wdown 0 0\n2 wup 0 0\n10 wdown 0 0\n11 wup 0 0\n", 12);
  EXPECT_TRUE(pump->blowing());
  Frames(8);  // 19 frames from the first tap
  EXPECT_FALSE(pump->blowing());
}

TEST_F(Hazards, ABubbleZoneWrapsOnlyTheFirstBallThrough) {
  eng::PhysicsWorld::Get().SetGravity({0, 0});
  auto* root = Load(R"({"name":"Zone","position":[0,0],"builder":{"type":"BubbleZone","radius":0.8}},
    {"name":"A","position":[-2,0.1],"builder":{"type":"Ball","radius":0.3}},
    {"name":"B","position":[-2.8,-0.1],"builder":{"type":"Ball","radius":0.3}})");
  Frames(1);
  // Both balls move at 4 with A 0.8 ahead, so A is 12 frames earlier at any point of the path.
  // Their lanes, at 0.1 and -0.1, both cross the zone.
  Body(root, "A")->SetVelocity({4, 0});
  Body(root, "B")->SetVelocity({4, 0});
  Frames(20);  // B enters during the zone's hide
  EXPECT_TRUE(root->Find("A")->GetComponent<BowlingBall>()->isBubbling);
  EXPECT_FALSE(root->Find("B")->GetComponent<BowlingBall>()->isBubbling);
}

}  // namespace
