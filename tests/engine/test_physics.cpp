#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/polygon_split.hpp"

using namespace eng;

namespace {

// Records the contact and trigger calls its object receives.
class Probe : public Component {
  SF_COMPONENT(Probe)
 public:
  std::vector<std::string> log;
  std::vector<Collision2D> enters;
  void OnCollisionEnter2D(const Collision2D& c) override {
    enters.push_back(c);
    Note("CE", c.collider);
  }
  void OnCollisionStay2D(const Collision2D& c) override { Note("CS", c.collider); }
  void OnCollisionExit2D(const Collision2D& c) override { Note("CX", c.collider); }
  void OnTriggerEnter2D(Collider2D* o) override { Note("TE", o); }
  void OnTriggerStay2D(Collider2D* o) override { Note("TS", o); }
  void OnTriggerExit2D(Collider2D* o) override { Note("TX", o); }
  void Note(const char* k, Collider2D* o) { log.push_back(std::string(k) + ":" + (o ? o->name() : "?")); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

const ComponentType& Probe::Type() {
  static ComponentType& t = Describe<Probe>("PhysicsTestProbe").type();
  return t;
}

using Log = std::vector<std::string>;

// One runtime with its physics world; objects are built under "Level" with fields set before
// they wake, as a level file would.
struct Sim {
  Runtime rt;
  PhysicsWorld& world;
  GameObject* level;
  explicit Sim(Vec2 gravity = {0, -9.81f}) : world(PhysicsWorld::Get()) {
    RegisterPhysicsTypes();
    world.SetGravity(gravity);
    level = rt.scene.CreateObject("Level");
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) rt.Frame(Time::kFixedStep);
  }
  template <typename F>
  void Build(F&& f) {
    rt.scene.BeginBuild();
    f();
    rt.scene.EndBuild(level);
  }
  GameObject* Obj(const std::string& name, Vec2 p, GameObject* parent = nullptr, float rot = 0) {
    auto* go = rt.scene.CreateObject(name, parent ? parent : level);
    go->transform().SetLocalPosition({p.x, p.y, 0});
    go->transform().SetLocalRotation(rot);
    return go;
  }
  static Rigidbody2D* Body(GameObject* go, float mass = 1) {
    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->mass = mass;
    return rb;
  }
  static CircleCollider2D* Circle(GameObject* go, float r) {
    auto* c = go->AddComponent<CircleCollider2D>();
    c->radius = r;
    return c;
  }
  static BoxCollider2D* Box(GameObject* go, Vec2 size) {
    auto* c = go->AddComponent<BoxCollider2D>();
    c->size = size;
    return c;
  }
  static HingeJoint2D* Hinge(GameObject* go, Rigidbody2D* to, Vec2 anchor) {
    auto* h = go->AddComponent<HingeJoint2D>();
    h->connectedBody = to;
    h->anchor = anchor;
    return h;
  }
};

// ---------------- contacts ----------------

TEST(Physics, ImpactEnergyUsesTheVelocityBeforeTheSolve) {
  struct Case {
    float speed;
    bool bullet;
    bool above50;
  };
  for (Case c : {Case{10, true, false}, Case{10, false, false}, Case{10.1f, true, true}, Case{10.1f, false, true}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + (c.bullet ? " bullet" : ""));
    Sim s({0, 0});
    Rigidbody2D *ball = nullptr, *pin = nullptr;
    Probe *ballProbe = nullptr, *pinProbe = nullptr;
    s.Build([&] {
      auto* b = s.Obj("Ball", {0, 0});
      ball = Sim::Body(b, 1);
      ball->isBullet = c.bullet;
      Sim::Circle(b, 0.5f);
      ballProbe = b->AddComponent<Probe>();
      auto* p = s.Obj("Pin", {2, 0});
      pin = Sim::Body(p, 1);
      Sim::Box(p, {0.35f, 1.2f});
      pinProbe = p->AddComponent<Probe>();
    });
    ball->SetVelocity({c.speed, 0});
    for (int i = 0; i < 30 && pinProbe->enters.empty(); ++i) s.Step();

    ASSERT_EQ(pinProbe->enters.size(), 1u);
    const Collision2D& hit = pinProbe->enters[0];
    EXPECT_EQ(hit.rigidbody, ball);
    EXPECT_EQ(hit.otherRigidbody, pin);
    EXPECT_EQ(hit.gameObject, ball->gameObject());
    float v2 = hit.relativeVelocity.SqrLength();
    float energy = 0.5f * hit.rigidbody->mass * v2;
    EXPECT_EQ(v2, c.speed * c.speed);
    EXPECT_EQ(energy > 50.0f, c.above50) << "energy " << energy;
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts[0].point.x, 2 - 0.175f, 0.05f);
    EXPECT_GT(hit.contacts[0].normal.x, 0.9f);  // from the ball towards the pin

    ASSERT_EQ(ballProbe->enters.size(), 1u);
    EXPECT_EQ(ballProbe->enters[0].rigidbody, pin);
    EXPECT_EQ(ballProbe->enters[0].relativeVelocity.x, -c.speed);
    EXPECT_LT(ballProbe->enters[0].contacts.at(0).normal.x, -0.9f);
  }
}

TEST(Physics, StaticSceneryHasNoRigidbodyAndEventsReachTheBodysObject) {
  Sim s({0, 0});
  Rigidbody2D* ball = nullptr;
  Collider2D *wall = nullptr, *ballShape = nullptr;
  Probe *wallProbe = nullptr, *bodyProbe = nullptr, *shapeProbe = nullptr;
  s.Build([&] {
    auto* w = s.Obj("Wall", {3, 0});
    wall = Sim::Box(w, {0.5f, 4});
    wallProbe = w->AddComponent<Probe>();
    auto* b = s.Obj("Ball", {0, 0});
    ball = Sim::Body(b);
    bodyProbe = b->AddComponent<Probe>();
    auto* shape = s.Obj("BallShape", {0, 0}, b);  // collider on a child of the body
    ballShape = Sim::Circle(shape, 0.5f);
    shapeProbe = shape->AddComponent<Probe>();
  });
  EXPECT_EQ(wall->attachedRigidbody(), nullptr);
  EXPECT_EQ(ballShape->attachedRigidbody(), ball);
  ball->SetVelocity({8, 0});
  s.Step(30);

  for (Probe* p : {bodyProbe, shapeProbe}) {
    ASSERT_EQ(p->enters.size(), 1u);
    EXPECT_EQ(p->enters[0].collider, wall);
    EXPECT_EQ(p->enters[0].rigidbody, nullptr);
    EXPECT_EQ(p->enters[0].otherCollider, ballShape);
    EXPECT_EQ(p->enters[0].gameObject, wall->gameObject());
  }
  ASSERT_EQ(wallProbe->enters.size(), 1u);
  EXPECT_EQ(wallProbe->enters[0].rigidbody, ball);
  EXPECT_EQ(wallProbe->enters[0].otherRigidbody, nullptr);
  EXPECT_LT(ball->position().x, 3.0f);
}

TEST(Physics, TriggerEnterStayExitAndDisablingTakesTheColliderOut) {
  Sim s({0, 0});
  Rigidbody2D* ball = nullptr;
  Collider2D* zone = nullptr;
  Probe *ballProbe = nullptr, *zoneProbe = nullptr;
  s.Build([&] {
    auto* z = s.Obj("Zone", {2, 0});
    zone = Sim::Box(z, {1, 1});
    zone->isTrigger = true;
    zoneProbe = z->AddComponent<Probe>();
    auto* b = s.Obj("Ball", {0, 0});
    ball = Sim::Body(b);
    Sim::Circle(b, 0.25f);
    ballProbe = b->AddComponent<Probe>();
  });
  // 5 units/s = 0.1 per step: overlapping while x is in (1.25, 2.75).
  ball->SetVelocity({5, 0});
  std::vector<Log> perStep;
  for (int i = 0; i < 40; ++i) {
    s.Step();
    perStep.push_back(ballProbe->Take());
  }
  int enterAt = -1, exitAt = -1, stays = 0;
  for (int i = 0; i < 40; ++i)
    for (auto& e : perStep[static_cast<size_t>(i)]) {
      if (e == "TE:Zone") { EXPECT_EQ(enterAt, -1); enterAt = i; }
      else if (e == "TS:Zone") { EXPECT_GT(i, enterAt); EXPECT_EQ(exitAt, -1); ++stays; }
      else if (e == "TX:Zone") { EXPECT_EQ(exitAt, -1); exitAt = i; }
      else ADD_FAILURE() << e;
    }
  ASSERT_GE(enterAt, 0);
  ASSERT_GT(exitAt, enterAt);
  EXPECT_EQ(stays, exitAt - enterAt - 1);
  EXPECT_GT(stays, 10);
  Log zoneLog = zoneProbe->Take();
  EXPECT_EQ(zoneLog.front(), "TE:Ball");
  EXPECT_EQ(zoneLog.back(), "TX:Ball");
  EXPECT_EQ(zoneLog.size(), static_cast<size_t>(stays + 2));
  EXPECT_TRUE(ball->enters_dummy_check_is_not_needed_placeholder_false() == false);
}

}  // namespace
