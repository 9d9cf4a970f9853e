// Glassware: what breaks it, what a break does to the vessel and what it held, and its hint.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/physics.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/physics/gadgets/glass.hpp"
#include "game/physics/gadgets/hazards.hpp"
#include "game/progress/prefs.hpp"
#include "playground.hpp"

using namespace game;
using eng::Vec2;

namespace {

// Plays glass vessels in the physics world: each test loads a small scene from JSON, steps it by
// frames and reads the controller's state. Vessel() finds its object by name, so a scene must call
// the glass "Glass". Strikes, falls, blasts and direct calls all lead to the same broken state.
// Gravity and the saved preferences are shared beyond one scene, so tests that depend on a
// particular value set it first.
struct Glass : PieceWorld {
  static GlassController* Vessel(eng::GameObject* root) { return root->Find("Glass")->GetComponent<GlassController>(); }
};

std::string Num(float v) { return std::to_string(v); }

TEST_F(Glass, AStrikeBreaksItFromItsBreakSpeedUpWhateverTheMassButADropNever) {
  struct Case {
    const char* what;
    float mass, speed;
    bool breaks;
  };
  // The speeds lie on both sides of the break speed of 4, and masses 1 and 8 give the same
  // answers, so speed decides and not momentum. The drop is three times as fast as the limit and
  // still breaks nothing.
  for (Case c : {Case{"Ball", 1, 3.8f, false}, Case{"Ball", 1, 4.2f, true}, Case{"Ball", 8, 3.8f, false},
                 Case{"Ball", 8, 4.2f, true}, Case{"Drop", 0.05f, 12, false}}) {
    // Without gravity the hitter flies level and meets the glass at the speed it was given.
    eng::PhysicsWorld::Get().SetGravity({0, 0});
    const std::string hitter =
        std::string(c.what) == "Drop"
            ? R"({"name":"Hit","layer":4,"position":[-1.5,0],"components":[{"type":"Rigidbody2D","mass":0.05},{"type":"CircleCollider2D","radius":0.1}]})"
            : R"({"name":"Hit","position":[-1.5,0],"builder":{"type":"Ball","radius":0.3,"mass":)" + Num(c.mass) + "}}";
    auto* root = Load(R"({"name":"Glass","position":[0,0],"builder":{"type":"Glass","kind":"bottle","fixed":true,"breakSpeed":4}},)" + hitter);
    Frames(1);
    root->Find("Hit")->GetComponent<eng::Rigidbody2D>()->SetVelocity({c.speed, 0});
    Frames(30);
    EXPECT_EQ(Vessel(root)->broken(), c.breaks) << c.what << " of " << c.mass << " kg at " << c.speed;
    // The scene is removed at once so that the next case does not collide with the old glass.
    rt->scene.DestroyImmediate(root);
  }
}

TEST_F(Glass, ABreakLetsWhatItHeldFallAndThrowsSevenShardsThatThenGo) {
  auto* root = Load(R"(
    {"name":"Glass","position":[0,0],"builder":{"type":"Glass","kind":"cup","size":[1.4,1.4],"fixed":true}},
    {"name":"Ball","position":[0,-0.1],"builder":{"type":"Ball","radius":0.4,"mass":8}})");
  // Gives the ball time to settle, so its later fall can only come from the break.
  Frames(60);
  auto* ball = root->Find("Ball")->GetComponent<eng::Rigidbody2D>();
  EXPECT_NEAR(ball->position().y, -0.16f, 0.1f);  // resting on the glass's base
  auto* glass = Vessel(root);
  // Called directly, so the test does not depend on a strike being hard enough; the argument gives
  // the direction the shards are checked against.
  glass->GlassBreak({1, 0});
  Frames(2);
  EXPECT_FALSE(root->Find("Glass/Look/Back")->activeSelf());
  EXPECT_FALSE(root->Find("Glass/Look/Front")->activeSelf());
  ASSERT_EQ(glass->listPiece.size(), static_cast<size_t>(GlassController::kShards));
  for (auto& s : glass->listPiece) {
    ASSERT_TRUE(s->activeSelf());
    EXPECT_GT(s->GetComponent<eng::Rigidbody2D>()->velocity().x, 0.5f);  // along the blow
  }
  Frames(40);
  EXPECT_LT(ball->position().y, -2);  // falling freely through where the base was
  glass->GlassBreak({-1, 0});  // a second blow changes nothing
  Frames(60);
  // By now 102 frames have passed since the break, and the shards are switched off while the list
  // still refers to them.
  for (auto& s : glass->listPiece) EXPECT_FALSE(s->activeSelf());
}

TEST_F(Glass, AGlassThatFallsHardBreaksOnTheFloorAndABlastBreaksOneStandingFixed) {
  auto* root = Load(R"(
    {"name":"Floor","position":[0,-6],"components":[{"type":"BoxCollider2D","size":[14,0.4]}]},
    {"name":"Glass","position":[0,0],"builder":{"type":"Glass","kind":"cup","breakSpeed":5}},
    {"name":"Low","position":[3,-5.0],"builder":{"type":"Glass","kind":"teacup","breakSpeed":5}})");
  Frames(90);
  EXPECT_TRUE(Vessel(root)->broken());  // about 10 u/s at the floor
  auto* low = root->Find("Low")->GetComponent<GlassController>();
  EXPECT_FALSE(low->broken());  // set down gently
  // The blast is centred 1.2 above the spot where the teacup was placed, well within its radius of
  // 2.
  gadget::Blast({.centre = {3, -3.8f}, .radius = 2, .force = 1});
  EXPECT_TRUE(low->broken());
}

TEST_F(Glass, EachKindShowsItsHintOnlyTheFirstTimeOneIsMet) {
  // The hint marks live in the preferences, so they are cleared first; a mark from an earlier run
  // would hide the first hint.
  for (const char* key : {"GlassTut", "TeaCupTut", "CupTut", "BottleTut"}) Prefs().SetInt(key, 0);
  auto glass = [&](const char* kind) {
    auto* root = Load(std::string(R"({"name":"Glass","position":[0,0],"builder":{"type":"Glass","fixed":true,"hint":true,"kind":")") + kind + "\"}}");
    Frames(1);
    const bool shown = root->Find("Glass/Tut")->activeSelf();
    // Each call loads a new vessel, so a hint that stays hidden the second time must come from the
    // saved mark and not from the object.
    rt->scene.DestroyImmediate(root);
    return shown;
  };
  EXPECT_TRUE(glass("glass"));
  EXPECT_FALSE(glass("glass"));
  EXPECT_TRUE(glass("teacup"));
  EXPECT_TRUE(glass("bottle"));
  EXPECT_FALSE(glass("teacup"));
  EXPECT_EQ(Prefs().GetInt("GlassTut", 0) + Prefs().GetInt("TeaCupTut", 0) + Prefs().GetInt("BottleTut", 0), 3);
  // No cup was loaded, so its mark stays at 0; this shows that the teacup has a mark of its own.
  EXPECT_EQ(Prefs().GetInt("CupTut", 0), 0);
}

}  // namespace
