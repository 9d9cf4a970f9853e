// Pooled effects, scene emitters and the camera rig, on a small scene built like the main one.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/content/game_types.hpp"
#include "game/feedback/effect_controllers.hpp"
#include "game/feedback/effects.hpp"
#include "game/feedback/explosions.hpp"
#include "game/physics/gadgets/coins.hpp"
#include "game/physics/rope.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"

using namespace game;
using eng::Vec3;

namespace {

constexpr float kDt = 1.0f / 60;

class EffectsTest : public ::testing::Test {
 protected:
  eng::Runtime rt;
  eng::GameObject* root = nullptr;
  eng::GameObject* rig = nullptr;
  eng::GameObject* cam = nullptr;
  EffectManager* fx = nullptr;

  void SetUp() override {
    RegisterGameTypes();
    // A fixed seed gives every test the same random numbers.
    rt.random.Seed(3);
    root = rt.scene.CreateObject("Main");
    rig = rt.scene.CreateObject("CameraRig", root);
    // The shake component sits on the rig and the camera hangs below it: shaking moves the
    // camera's local position, zooming moves the rig.
    rig->AddComponent<CameraShake>();
    cam = rt.scene.CreateObject("Main Camera", rig);
    cam->SetTag("MainCamera");
    cam->transform().SetLocalPosition({0, 0, -10});
    cam->AddComponent<eng::Camera>()->orthographicSize = 10;
    BuildEffects(root);
    fx = EffectManager::Instance;
    ASSERT_NE(fx, nullptr);
    // One frame lets the components start, so tests can rely on what they set up then, such as the
    // shake's camera and rest position.
    rt.Frame(kDt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kDt);
  }
  // Returns a copy of the list, so call it again after the pool may have grown.
  std::vector<EffectAbstract*> Pool(EffectType t) {
    std::vector<EffectAbstract*> out;
    for (auto& h : fx->effectList[t]) out.push_back(h.get());
    return out;
  }
};

TEST_F(EffectsTest, PoolsHoldTheirSizeOfHiddenCopiesOfTheRightKind) {
  struct Case {
    EffectType type;
    size_t size;
    bool (*isKind)(EffectAbstract*);
  };
  auto any = [](EffectAbstract*) { return true; };
  const Case cases[] = {
      {EffectType::Explode, 5, any},
      {EffectType::Impact, 5, [](EffectAbstract* e) { return dynamic_cast<ImpactEffect*>(e) != nullptr; }},
      {EffectType::Rope, 5, [](EffectAbstract* e) { return dynamic_cast<RopeCutEffect*>(e) != nullptr; }},
      {EffectType::TNTExplode, 5, any},
      {EffectType::Impact2, 10, [](EffectAbstract* e) { return dynamic_cast<ImpactPinEffect*>(e) != nullptr; }},
      {EffectType::Coin, 30, any},
      {EffectType::Star, 4, [](EffectAbstract* e) { return dynamic_cast<StarEffect*>(e) != nullptr; }},
      {EffectType::DUst, 4, any},
  };
  // Collects every effect across all pools. The sizes add up to 5 + 5 + 5 + 5 + 10 + 30 + 4 + 4 =
  // 68, and a set of that size proves that no effect sits in two pools.
  std::set<EffectAbstract*> all;
  for (const Case& c : cases) {
    auto pool = Pool(c.type);
    ASSERT_EQ(pool.size(), c.size) << static_cast<int>(c.type);
    for (auto* e : pool) {
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(c.isKind(e)) << static_cast<int>(c.type);
      EXPECT_FALSE(e->gameObject()->activeSelf());
      EXPECT_FALSE(e->IsActive());
      EXPECT_EQ(e->gameObject()->parent(), fx->gameObject());
      all.insert(e);
    }
  }
  EXPECT_EQ(all.size(), 68u);
}

TEST_F(EffectsTest, GetEffectReusesAFreeOneAndGrowsByOneWhenAllAreBusy) {
  // Handing out does not activate: asking twice gives the same effect.
  EffectAbstract* first = fx->GetEffect(EffectType::Impact);
  EXPECT_EQ(fx->GetEffect(EffectType::Impact), first);
  EXPECT_EQ(first, Pool(EffectType::Impact)[0]);

  // Eleven pin impacts in a row: ten from the pool, the eleventh grows it.
  std::set<EffectAbstract*> used;
  for (int i = 0; i < 11; ++i) {
    EffectAbstract* e = fx->GetEffect(EffectType::Impact2);
    ASSERT_NE(e, nullptr);
    // Activating is what marks an effect as taken; without this call GetEffect would return the
    // same one on each pass.
    e->Active(Vec3{static_cast<float>(i) * 0.1f, 1, 0});
    EXPECT_TRUE(e->IsActive());
    used.insert(e);
  }
  EXPECT_EQ(used.size(), 11u);
  EXPECT_EQ(Pool(EffectType::Impact2).size(), 11u);
  // Once their particles are done they are handed out again; the pool keeps its size.
  Frames(90);
  // After 90 frames, 1.5 seconds, all eleven are idle and the search starts from the front again,
  // so the first is returned and nothing is added.
  EXPECT_EQ(fx->GetEffect(EffectType::Impact2), Pool(EffectType::Impact2)[0]);
  EXPECT_EQ(Pool(EffectType::Impact2).size(), 11u);

  // A type whose template is gone serves what it has, then nothing.
  fx->effectTemplates[static_cast<size_t>(EffectType::DUst)].reset();
  // Takes all four of the pool. With no template to copy, the next request has to return null
  // instead of growing the list.
  for (int i = 0; i < 4; ++i) fx->GetEffect(EffectType::DUst)->Active(Vec3{});
  EXPECT_EQ(fx->GetEffect(EffectType::DUst), nullptr);
  PlayEffect(EffectType::DUst, Vec3{});  // dropped quietly
  EXPECT_EQ(Pool(EffectType::DUst).size(), 4u);
}

TEST_F(EffectsTest, PinBurstUsesTheColourAndAmountAndIsFreeOnceItsParticlesStop) {
  auto* e = dynamic_cast<ImpactPinEffect*>(fx->GetEffect(EffectType::Impact2));
  ASSERT_NE(e, nullptr);
  const eng::Color red{0.9f, 0.1f, 0.2f, 1};
  for (int amount : {14, 24}) {
    e->Active(Vec3{2, 3, 0}, red, amount);
    ASSERT_TRUE(e->ps);
    // No frame has run since Active, so the whole burst must come out at once. An exact count on
    // the second pass also shows that no particles of the first burst were left over.
    EXPECT_EQ(e->ps->particleCount(), amount);
    EXPECT_EQ(e->ps->startColor, red);
    EXPECT_EQ(e->transform()->position(), (Vec3{2, 3, 0}));
    Frames(90);
  }
  // Still shown, but done: the pool hands it out and it restarts at the new place.
  EXPECT_TRUE(e->gameObject()->activeSelf());
  // IsActive follows the particles, not the object's visibility. A finished effect can remain
  // switched on and still be free for the pool.
  EXPECT_FALSE(e->IsActive());
  EXPECT_EQ(fx->GetEffect(EffectType::Impact2), e);
  e->Active(Vec3{-1, 0, 0});
  EXPECT_TRUE(e->IsActive());
  EXPECT_EQ(e->ps->particleCount(), 24);
  EXPECT_NEAR(e->ps->particles()[0].pos.x, -1, 1e-4);
}

TEST_F(EffectsTest, EveryKindEndsByItselfAndIsNeverDestroyed) {
  // A handle tests false once its object is gone, which the last loop uses to show that every
  // effect survived all rounds.
  std::vector<eng::Handle<EffectAbstract>> handles;
  std::map<EffectType, size_t> sizes;
  for (auto& [type, list] : fx->effectList) {
    sizes[type] = list.size();
    for (auto& h : list) handles.push_back(h);
  }
  eng::GameObject* from = rt.scene.CreateObject("StarPickup", root);
  eng::GameObject* slot = rt.scene.CreateObject("HudSlot", root);
  slot->transform().SetPosition({3, 8, 0});
  for (int round = 0; round < 6; ++round) {
    for (int t = 0; t < kEffectTypeCount; ++t) {
      auto type = static_cast<EffectType>(t);
      // Takes the recorded number from each pool and activates each at once, so every round has
      // the whole pool busy without forcing it to grow.
      for (size_t i = 0; i < sizes[type]; ++i) {
        EffectAbstract* e = fx->GetEffect(type);
        ASSERT_NE(e, nullptr);
        // A star flies between two transforms and needs both, while the other kinds take just a
        // position. An arriving star also uses an impact and a coin effect, so those must be free
        // again by then or their pools would grow.
        if (type == EffectType::Star) e->Active(Vec3{}, &from->transform(), &slot->transform(), 0, 1);
        else e->Active(Vec3{static_cast<float>(i % 5), 1, 0});
      }
    }
    // 240 frames are 4 seconds, the time in which every kind has to finish by itself.
    Frames(240);
    for (auto& [type, list] : fx->effectList) {
      EXPECT_EQ(list.size(), sizes[type]) << "grew although every effect had time to end: " << static_cast<int>(type);
      for (auto& h : list) EXPECT_FALSE(h->IsActive()) << "still busy: " << static_cast<int>(type);
    }
  }
  for (auto& h : handles) EXPECT_TRUE(h) << "a pooled effect was destroyed";
}

TEST_F(EffectsTest, StarFliesToItsSlotAndPopsThere) {
  eng::GameObject* from = rt.scene.CreateObject("StarPickup", root);
  from->transform().SetPosition({-2, 0, 0});
  eng::GameObject* slot = rt.scene.CreateObject("HudSlot", root);
  slot->transform().SetPosition({3, 8, 0});
  int arrived = -1;
  // The callback is static and captures a local by reference, so it has to be cleared before this
  // test returns; otherwise a later star would write to a dead variable.
  StarEffect::onArrive = [&](int star) { arrived = star; };
  EffectAbstract* e = fx->GetEffect(EffectType::Star);
  e->Active(Vec3{}, &from->transform(), &slot->transform(), 1, 2);
  float maxY = -100;
  // Stops in the very frame of arrival, so the checks below see the impact and coin effects while
  // they are still running. 120 frames, 2 seconds, is the limit if the star does not arrive.
  for (int i = 0; i < 120 && arrived < 0; ++i) {
    rt.Frame(kDt);
    maxY = std::max(maxY, e->transform()->position().y);
  }
  StarEffect::onArrive = nullptr;
  EXPECT_EQ(arrived, 2);
  EXPECT_FALSE(e->IsActive());
  EXPECT_EQ(e->transform()->position(), (Vec3{3, 8, 0}));
  EXPECT_TRUE(Pool(EffectType::Impact)[0]->IsActive());
  EXPECT_TRUE(Pool(EffectType::Coin)[0]->IsActive());
  EXPECT_EQ(Pool(EffectType::Coin)[0]->transform()->position(), (Vec3{3, 8, 0}));
}

TEST_F(EffectsTest, ShakeWandersThenEasesTheCameraExactlyBackToRest) {
  auto* shake = CameraShake::Instance;
  ASSERT_EQ(shake->cam.get(), cam);
  ASSERT_EQ(shake->defaultPos, (Vec3{0, 0, -10}));
  // Moves the rig away from the origin, so that a shake applied to the rig or to world positions
  // would show in the checks below.
  rig->transform().SetLocalPosition({1.5f, -2, 0});
  Frames(2);
  for (auto [power, time] : {std::pair{0.1f, 0.1f}, std::pair{0.2f, 0.2f}, std::pair{0.09f, 0.0f}}) {
    shake->Shake(power, time);
    EXPECT_EQ(shake->isShaking(), time > 0);
    int shakingFrames = 0;
    float maxOffset = 0;
    // Runs until the timer drops below zero, not to zero, so even a shake of zero seconds moves
    // the camera for a frame although isShaking is false.
    while (shake->shakeTimer >= 0) {
      rt.Frame(kDt);
      ++shakingFrames;
      Vec3 off = cam->transform().localPosition() - shake->defaultPos;
      maxOffset = std::max(maxOffset, off.xy().Length());
      EXPECT_EQ(off.z, 0);
      ASSERT_LT(shakingFrames, 100);
    }
    // A shake of 0.1 seconds spans 6 frames and ends in the seventh; one of 0 seconds takes a
    // single frame. The margin of 1 covers the truncated division and rounding in the timer.
    EXPECT_NEAR(shakingFrames, static_cast<int>(time / kDt) + 1, 1);
    EXPECT_GT(maxOffset, 0) << power;
    // Then each frame halves the distance to rest, and it settles exactly.
    Vec3 before = cam->transform().localPosition() - shake->defaultPos;
    rt.Frame(kDt);
    Vec3 after = cam->transform().localPosition() - shake->defaultPos;
    // Very close to rest the camera may snap into place instead of halving, so the halving is
    // checked only above a thousandth of a unit.
    if (before.xy().Length() > 1e-3f) {
      EXPECT_NEAR(after.xy().Length(), before.xy().Length() / 2, 1e-5);
    }
    Frames(30);
    // Exact equality is meant: 30 halvings shrink the offset about a billion times but would not
    // by themselves bring it to zero.
    EXPECT_EQ(cam->transform().localPosition(), shake->defaultPos);
    EXPECT_EQ(rig->transform().localPosition(), (Vec3{1.5f, -2, 0})) << "the rig itself never shakes";
  }
}

TEST_F(EffectsTest, ZoomInLandsOnThePointAndZoomOutReturnsToTheOrigin) {
  auto* shake = CameraShake::Instance;
  auto* camera = cam->GetComponent<eng::Camera>();
  // From a size of 7.5 or more, zooming out ends at once.
  rig->transform().SetPosition({2, 1, 0});
  shake->ZoomOut();
  // No frame has run since ZoomOut: the fixture's size of 10 is already above 7.5, so the rig
  // jumps to the origin and the size drops to 7.5 within the call.
  EXPECT_EQ(rig->transform().position(), (Vec3{}));
  EXPECT_EQ(camera->orthographicSize, 7.5f);

  shake->ZoomIn({1, 2, 0});
  Frames(40);  // 2 units at 5 per second
  // From 7.5 down to 5.5 at 5 per second takes 0.4 seconds, or 24 frames, so 40 frames leave room
  // for the rig to arrive as well.
  EXPECT_LE(camera->orthographicSize, 5.5f);
  EXPECT_EQ(rig->transform().position(), (Vec3{1, 2, 0}));
  shake->ZoomOut();
  Frames(40);
  EXPECT_EQ(camera->orthographicSize, 7.5f);
  EXPECT_EQ(rig->transform().position(), (Vec3{}));
}

TEST_F(EffectsTest, FireworksGoUpThreeAboveTheRigAndStop) {
  rig->transform().SetLocalPosition({2, 5, 0});
  fx->FireWork();
  ASSERT_TRUE(fx->firework);
  EXPECT_EQ(fx->firework->transform().position(), (Vec3{2, 8, 0}));
  ASSERT_FALSE(fx->fireworks.empty());
  Frames(60);
  int live = 0;
  for (auto& ps : fx->fireworks) {
    EXPECT_TRUE(ps->isPlaying());
    live += ps->particleCount();
  }
  EXPECT_GT(live, 0);
  fx->StopFirework();
  for (auto& ps : fx->fireworks) {
    // Checked without a frame in between: stopping has to clear the living particles too, not
    // merely end the emission.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
  }
}

TEST_F(EffectsTest, HideFireWorkLeavesTheSeventhAndLaterRunning) {
  auto* ctrl = EffectController::Instance;
  ASSERT_NE(ctrl, nullptr);
  ASSERT_EQ(ctrl->fireWorks.size(), 6u);
  // Adds a copy of the first firework as a seventh entry. Hiding covers a fixed six, so the copy
  // has to stay on and keep playing.
  eng::GameObject* extra = rt.scene.Instantiate(*ctrl->fireWorks[0], ctrl->fireWorks[0]->parent());
  ctrl->fireWorks.emplace_back(extra);
  ctrl->StartFireWork();
  Frames(30);
  ctrl->HideFireWork();
  for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(ctrl->fireWorks[i]->activeSelf());
  EXPECT_TRUE(extra->activeSelf());
  EXPECT_TRUE(extra->GetComponent<eng::ParticleSystem>()->isPlaying());
}

TEST_F(EffectsTest, SceneEmittersPlayWhereTheyAreSent) {
  auto* ctrl = EffectController::Instance;
  eng::GameObject* body = rt.scene.CreateObject("Body", root);
  body->transform().SetPosition({1.5f, -3, 0});
  eng::GameObject* water = rt.scene.CreateObject("Water", root);
  water->transform().SetPosition({-4, -1, 0});
  ctrl->WaterSplash(&body->transform(), &water->transform());
  // The splash takes its x from the body and its y from the water, so it appears on the surface
  // above a body that is already deeper.
  EXPECT_EQ(ctrl->waterSplash->transform()->position(), (Vec3{1.5f, -1, 0}));
  EXPECT_TRUE(ctrl->waterSplash->isPlaying());

  ctrl->ExplosionEffect({0, 2, 0});
  EXPECT_TRUE(ctrl->TNTEffect->IsActive());
  EXPECT_TRUE(ctrl->explosion->IsActive());
  Frames(120);
  EXPECT_FALSE(ctrl->TNTEffect->IsActive());
  EXPECT_FALSE(ctrl->explosion->IsActive());
}

// The main scene's own EffectManager and rig are the ones the effect layer uses.
TEST(EffectsInMainScene, BuildEffectsFillsTheScenesManager) {
  // The store is declared outside the inner block so that it outlives the runtime. The prefs
  // pointer is reset only after the runtime is gone and before the store itself goes away.
  eng::KeyValueStore store;
  SetPrefs(&store);
  RegisterGameTypes();
  {
    eng::Runtime rt;
    eng::PhysicsWorld::Get();
    MainScene m = BuildMainScene(rt.scene);
    EffectManager* sceneManager = EffectManager::Instance;
    BuildEffects(m.root);
    rt.Frame(kDt);
    // BuildEffects has to fill the manager that the scene already made; a second one would take
    // over Instance and leave the scene's pools empty.
    ASSERT_EQ(EffectManager::Instance, sceneManager);
    EXPECT_EQ(sceneManager->effectList[EffectType::Coin].size(), 30u);
    EXPECT_NE(EffectController::Instance, nullptr);
    EXPECT_NE(ParticleController::Instance, nullptr);
    m.cameraRig->transform().SetLocalPosition({0, -4, 0});
    sceneManager->FireWork();
    EXPECT_EQ(sceneManager->firework->transform().position(), (Vec3{0, -1, 0}));
  }
  SetPrefs(nullptr);
}


TEST_F(EffectsTest, TheBlastsRingsGrowWithItsForceAndTheScorchStaysOnlyInTheAirOrOnAStraight) {
  auto* blast = dynamic_cast<Explosion*>(fx->GetEffect(EffectType::TNTExplode));
  ASSERT_NE(blast, nullptr);
  ASSERT_FALSE(blast->Ring.empty());
  // The expected sizes rise in a straight line from 0.2 at force 4 to 0.5 at force 14 and stay
  // flat outside that range: force 10 gives 0.2 + 6 * 0.03 = 0.38.
  for (auto [force, size] : {std::pair{2.0f, 0.2f}, {4.0f, 0.2f}, {10.0f, 0.38f}, {14.0f, 0.5f}, {30.0f, 0.5f}}) {
    blast->Active({0, 0, 0}, force);
    EXPECT_NEAR(blast->Ring[0]->startSize.y, size, 1e-5f) << force;
    EXPECT_NEAR(blast->Ring[0]->startSize.x, std::max(0.1f, size - 0.1f), 1e-5f) << force;
    EXPECT_TRUE(blast->IsActive());
  }
  auto* puff = dynamic_cast<ExplodeFX*>(EffectController::Instance->TNTEffect.get());
  ASSERT_NE(puff, nullptr);
  struct Case {
    const char* below;  // the piece under the blast, if any
    float gap;
    bool scorch;
  };
  for (Case c : {Case{nullptr, 0, true}, Case{"Ground", 0.5f, false}, Case{"Ground", 0.02f, false},
                 Case{"StraightWall", 0.02f, true}, Case{"StraightWall", 0.5f, false}}) {
    eng::GameObject* piece = nullptr;
    if (c.below) {
      piece = rt.scene.CreateObject(c.below, root);
      // The box is 0.2 high, so placing its centre 0.1 below 5 - gap puts its top exactly gap
      // under the blast. With a gap of 0.02 the centre is at 4.88 and the top at 4.98.
      piece->transform().SetPosition({20, 5 - c.gap - 0.1f, 0});
      piece->AddComponent<eng::BoxCollider2D>()->size = {1, 0.2f};
    }
    Frames(1);
    puff->Active({20, 5, 0});
    // Open air gives a scorch and Ground does not at either gap. Under a StraightWall it depends
    // on distance: 0.02 still counts as lying on it, 0.5 does not.
    EXPECT_EQ(puff->scorched(), c.scorch) << (c.below ? c.below : "air") << " " << c.gap;
    EXPECT_TRUE(puff->IsActive());
    // The piece must go at once, or the next blast at the same spot would find it too.
    if (piece) rt.scene.DestroyImmediate(piece);
  }
}

}  // namespace

namespace {

TEST_F(EffectsTest, ACoinPathRunsBothCurvesToTheirEndsAndFliesThemInItsTime) {
  eng::GameObject* go = rt.scene.CreateObject("CoinPath", root);
  auto point = [&](const char* name, float x) {
    eng::GameObject* p = rt.scene.CreateObject(name, root);
    p->transform().SetLocalPosition({x, 7, 0});  // only x counts
    return eng::Handle<eng::GameObject>(p);
  };
  auto* node = go->AddComponent<Node>();
  // All six points and the time must be set before the next frame, when the path is built from
  // them.
  node->start1 = point("s1", -3);
  node->start2 = point("s2", -1);
  node->start3 = point("s3", 0);
  node->end1 = point("e1", 0.5f);
  node->end2 = point("e2", 2);
  node->end3 = point("e3", 4);
  node->time = 0.5f;
  Frames(1);  // started: the path is built and flown
  // Each of the two curves supplies 50 points: indices 0 to 49 belong to the start points, 50 to
  // 99 to the end points.
  ASSERT_EQ(node->position.size(), 100u);
  // The height is random, so the test reads it from the end of the first curve and derives the
  // other expected heights from it.
  const float r = node->position[49].y;
  EXPECT_LE(std::fabs(r), 2.0f);
  // Each curve is sampled from 1/50 to 1 in steps of 0.02, so its first sample is already past the
  // first control point and its last lies exactly on the third. The heights alternate r, -r, r on
  // the first curve and -r, r, -r on the second.
  struct Case {
    size_t index;
    Vec3 at;
  } cases[] = {{49, {0, r, 1}}, {99, {4, -r, 1}}, {0, Node::CalculateQuadraticBeziedPoint(0.02f, {-3, r, 1}, {-1, -r, 1}, {0, r, 1})},
               {50, Node::CalculateQuadraticBeziedPoint(0.02f, {0.5f, -r, 1}, {2, r, 1}, {4, -r, 1})}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    EXPECT_NEAR(node->position[k.index].x, k.at.x, 1e-5);
    EXPECT_NEAR(node->position[k.index].y, k.at.y, 1e-5);
    EXPECT_NEAR(node->position[k.index].z, 1, 1e-6);
  }
  // Neither curve overshoots its own control points.
  for (const Vec3& p : node->position) {
    EXPECT_GE(p.x, -3 - 1e-5);
    EXPECT_LE(p.x, 4 + 1e-5);
  }
  // 40 frames are about 0.67 seconds, longer than the flight time of 0.5, so the object must be
  // resting on the last point.
  Frames(40);
  Vec3 end = go->transform().localPosition();
  EXPECT_NEAR(end.x, 4, 1e-4);
  EXPECT_NEAR(end.y, -r, 1e-4);
  node->Reset();
  EXPECT_EQ(go->transform().localPosition().x, 0);
  node->ActiveEffect(5);
  EXPECT_TRUE(node->move);
  EXPECT_EQ(node->numberOfCoin, 5);
}

}  // namespace
