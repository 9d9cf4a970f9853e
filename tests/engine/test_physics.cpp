/*
 * Runs small scenes through whole fixed steps and checks what the physics layer reports: events,
 * body motion, joints, queries, shapes and effectors. A test makes a Sim, creates objects through
 * its helpers, steps it, then reads bodies, queries or the calls a Probe recorded. Fields are
 * written before the objects wake, either inside Build or under an inactive parent; later changes
 * go through setters, transforms or component switches. Some effects must show at once, such as a
 * query after a collider is disabled, while events come only with the next step. Expected values
 * follow from simple mechanics at 0.02 s per step.
 */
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
  // Entries stand in the order of the calls, each a two-letter kind, a colon and the name of the
  // other collider, such as "CE:Ground". The first letter tells contact (C) from trigger (T), the
  // second enter, stay or exit (E, S, X).
  std::vector<std::string> log;
  // Whole records are kept beside the log, so a test can read bodies, velocities and contact
  // points after the step that delivered them. Take() does not clear this list.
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
  // Hands over the log and leaves it empty, so the next call returns only what arrived in between.
  // Tests that compare against a single entry rely on taking the log after each step.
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
  // Members are initialised in the order they are declared, so the runtime already exists when
  // world is bound through PhysicsWorld::Get(). Keep it first.
  Runtime rt;
  PhysicsWorld& world;
  GameObject* level;
  // Tests that expect a velocity to stay exactly as set pass zero gravity; the default pulls down
  // at 9.81.
  explicit Sim(Vec2 gravity = {0, -9.81f}) : world(PhysicsWorld::Get()) {
    RegisterPhysicsTypes();
    world.SetGravity(gravity);
    level = rt.scene.CreateObject("Level");
  }
  // Each frame is given exactly one fixed step of time, so n counts physics steps: Step(50) is one
  // second.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) rt.Frame(Time::kFixedStep);
  }
  // AddComponent returns before fields such as isTrigger, bodyType or connectedBody are filled in.
  // The pair of calls around f holds waking back until it has finished, so the components wake
  // with their final values.
  template <typename F>
  void Build(F&& f) {
    rt.scene.BeginBuild();
    f();
    rt.scene.EndBuild(level);
  }
  // Position and rotation (in degrees) are local to the parent, which is the level when none is
  // given. Under a turned parent the offset turns too: the rope segments are placed straight down
  // and come out slanted.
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
  // A null body ties the hinge to the world instead of to another object. The anchor is in the
  // local space of go, so {0, 0.5} on a box 1 high is the middle of its top edge.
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
  // With 1 kg, a speed of 10 gives exactly 50, which is not above 50, while 10.1 gives about 51.
  // The hit itself slows the ball, so a velocity read after the solve would put the last two cases
  // below the limit.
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
    // The gap is 1.825 - 0.5 = 1.325 and the ball covers about 0.2 a step, so the hit comes after
    // about 7 steps. Stopping there keeps later contacts out of the lists.
    for (int i = 0; i < 30 && pinProbe->enters.empty(); ++i) s.Step();

    ASSERT_EQ(pinProbe->enters.size(), 1u);
    const Collision2D& hit = pinProbe->enters[0];
    // In a received record, rigidbody and gameObject name the other side, and otherRigidbody is
    // the receiver's own body. Here the pin receives, so rigidbody is the ball.
    EXPECT_EQ(hit.rigidbody, ball);
    EXPECT_EQ(hit.otherRigidbody, pin);
    EXPECT_EQ(hit.gameObject, ball->gameObject());
    float v2 = hit.relativeVelocity.SqrLength();
    float energy = 0.5f * hit.rigidbody->mass * v2;
    // Compared without tolerance: no gravity acts, so the ball must arrive at the very speed it
    // was given.
    EXPECT_EQ(v2, c.speed * c.speed);
    EXPECT_EQ(energy > 50.0f, c.above50) << "energy " << energy;
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts[0].point.x, 2 - 0.175f, 0.05f);
    EXPECT_GT(hit.contacts[0].normal.x, 0.9f);  // from the ball towards the pin

    ASSERT_EQ(ballProbe->enters.size(), 1u);
    EXPECT_EQ(ballProbe->enters[0].rigidbody, pin);
    // Relative velocity is the other body's velocity less the receiver's own, so the ball sees 0 -
    // 10 = -10. The normal likewise runs from the other side towards the receiver, which flips it
    // between the two records.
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
  // From the ball's edge at 0.5 to the wall's face at 2.75 is 2.25, about 14 steps at 0.16 each,
  // so 30 steps cover the hit and what follows it.
  s.Step(30);

  // The object with the body and the child with the collider must both get the same event once.
  // The wall has no body, so a handler must expect a null rigidbody and find the object through
  // collider or gameObject.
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
  // The -1 marks stand for "not seen yet", so a second enter, a second exit, or a stay after the
  // exit fails in the loop below.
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
  // The enter and exit steps carry no stay of their own: an enter at index 12 and an exit at 27
  // leave 14 stays between them.
  EXPECT_EQ(stays, exitAt - enterAt - 1);
  EXPECT_GT(stays, 10);
  Log zoneLog = zoneProbe->Take();
  EXPECT_EQ(zoneLog.front(), "TE:Ball");
  EXPECT_EQ(zoneLog.back(), "TX:Ball");
  EXPECT_EQ(zoneLog.size(), static_cast<size_t>(stays + 2));

  // Put the ball back inside, then switch the zone off and on.
  ball->SetVelocity({0, 0});
  ball->transform()->SetPosition({2, 0, 0});
  s.Step();
  EXPECT_EQ(ballProbe->Take(), (Log{"TE:Zone"}));
  s.Step();
  EXPECT_EQ(ballProbe->Take(), (Log{"TS:Zone"}));
  RaycastHit2D hits[4];
  // Disabling removes the fixtures at once, so the queries below miss the zone before any step has
  // run. The exit event is delivered by the following step.
  zone->SetEnabled(false);
  EXPECT_EQ(zone->fixtureCount(), 0);
  EXPECT_EQ(s.world.Raycast({2, 3}, {0, -1}, 10, kAllLayers, hits, 4), 1);  // the ball only
  // This point lies inside the zone but 0.57 from the ball's centre, beyond its radius of 0.25, so
  // only the zone could answer.
  EXPECT_EQ(s.world.OverlapPoint({2.4f, 0.4f}), nullptr);
  s.Step();
  EXPECT_EQ(ballProbe->Take(), (Log{"TX:Zone"}));
  // The zone's log was last emptied after the first pass, so it holds the whole second visit. The
  // exit reaches the zone's object even though its collider is switched off.
  EXPECT_EQ(zoneProbe->Take(), (Log{"TE:Ball", "TS:Ball", "TX:Ball"}));
  s.Step(3);
  EXPECT_TRUE(ballProbe->Take().empty());
  zone->SetEnabled(true);
  EXPECT_EQ(s.world.OverlapPoint({2.4f, 0.4f}), zone);
  s.Step();
  EXPECT_EQ(ballProbe->Take(), (Log{"TE:Zone"}));
}

TEST(Physics, CollisionStayEachStepAndExitWhenAColliderIsDisabled) {
  Sim s;
  Collider2D* ground = nullptr;
  Collider2D* boxShape = nullptr;
  Probe* probe = nullptr;
  s.Build([&] {
    auto* g = s.Obj("Ground", {0, -0.5f});
    ground = Sim::Box(g, {20, 1});
    auto* b = s.Obj("Crate", {0, 0.6f});
    Sim::Body(b);
    boxShape = Sim::Box(b, {1, 1});
    probe = b->AddComponent<Probe>();
  });
  // The crate starts 0.1 above the ground and needs about 0.14 s, or 7 steps, to land. The
  // remaining steps must all report a stay.
  s.Step(20);
  Log l = probe->Take();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front(), "CE:Ground");
  // Apart from the first entry the log may hold nothing but stays, so a resting crate must not
  // flicker between exit and enter.
  EXPECT_EQ(std::count(l.begin(), l.end(), "CS:Ground"), static_cast<long>(l.size() - 1));
  s.Step();
  EXPECT_EQ(probe->Take(), (Log{"CS:Ground"}));
  ground->SetEnabled(false);
  s.Step();
  EXPECT_EQ(probe->Take(), (Log{"CX:Ground"}));
  EXPECT_LT(boxShape->attachedRigidbody()->velocity().y, 0.0f);  // falling now
}

// ---------------- bodies ----------------

TEST(Physics, RotationIsInDegreesAndNotWrapped) {
  Sim s({0, 0});
  Rigidbody2D* rb = nullptr;
  s.Build([&] {
    auto* go = s.Obj("Wheel", {0, 0});
    rb = Sim::Body(go);
    // Any drag would eat into the spin, and the checks after one second expect all of it.
    rb->angularDrag = 0;
    Sim::Circle(go, 0.5f);
  });
  rb->SetAngularVelocity(720);
  s.Step(50);  // one second
  // 720 degrees per second over 50 steps of 0.02 s is 720. An angle wrapped to one turn would read
  // 0 here.
  EXPECT_NEAR(rb->rotation(), 720.0f, 0.5f);
  EXPECT_NEAR(rb->transform()->rotation(), 720.0f, 0.5f);
  EXPECT_NEAR(rb->angularVelocity(), 720.0f, 0.01f);
}

TEST(Physics, BodyAndTransformStayInStepAndMassIgnoresColliderSize) {
  Sim s;
  Rigidbody2D *small = nullptr, *big = nullptr;
  GameObject* holder = nullptr;
  s.Build([&] {
    holder = s.Obj("Holder", {10, 0}, nullptr, 30);  // bodies under a moved, turned parent
    small = Sim::Body(s.Obj("Small", {0, 0}, holder), 2);
    Sim::Box(small->gameObject(), {0.2f, 0.2f});
    big = Sim::Body(s.Obj("Big", {3, 0}, holder), 2);
    Sim::Box(big->gameObject(), {2, 2});
  });
  EXPECT_FLOAT_EQ(small->body()->GetMass(), 2.0f);
  EXPECT_FLOAT_EQ(big->body()->GetMass(), 2.0f);
  // Inertia of a box is m(w² + h²)/12: 2 x 0.08 / 12 = 0.0133 for the small one and 2 x 8 / 12 =
  // 1.33 for the big one. Mass is equal, but inertia still follows the shape, here by a factor of
  // 100.
  EXPECT_GT(big->body()->GetInertia(), small->body()->GetInertia() * 50);

  s.Step(10);
  Vec2 before = small->position();
  s.Step();
  Vec2 now = small->position();
  Vec3 tp = small->transform()->position();
  EXPECT_NEAR(tp.x, now.x, 1e-4f);
  EXPECT_NEAR(tp.y, now.y, 1e-4f);
  // The transform keeps the body's positions from before and after the latest step, so the earlier
  // one must equal the value read one step ago.
  const Transform::Interp& in = small->transform()->interp;
  ASSERT_TRUE(in.valid);
  EXPECT_EQ(in.prevPos, before);
  EXPECT_EQ(in.curPos, now);
  EXPECT_LT(now.y, before.y);

  // Code moving the object teleports the body.
  small->transform()->SetPosition({-5, 4, 0});
  EXPECT_NEAR(small->position().x, -5, 1e-4f);
  EXPECT_NEAR(small->position().y, 4, 1e-4f);
  // The step after a teleport must carry on from the new place: gravity still pulls, and x is not
  // drawn back to where the body was.
  s.Step();
  EXPECT_LT(small->position().y, 4.0f);
  EXPECT_NEAR(small->position().x, -5, 1e-3f);
}

TEST(Physics, KinematicMovePositionArrivesInOneStepAndStops) {
  Sim s;
  Rigidbody2D* rb = nullptr;
  s.Build([&] {
    rb = Sim::Body(s.Obj("Lift", {0, 0}));
    rb->bodyType = RigidbodyType2D::Kinematic;
    Sim::Box(rb->gameObject(), {2, 0.2f});
  });
  rb->MovePosition({1, 0.5f});
  s.Step();
  EXPECT_NEAR(rb->position().x, 1, 1e-4f);
  EXPECT_NEAR(rb->position().y, 0.5f, 1e-4f);
  // Covering 1 unit within a 0.02 s step takes a speed of 50. Left on the body, it would carry the
  // lift 5 units further during these five steps.
  s.Step(5);
  EXPECT_NEAR(rb->position().x, 1, 1e-4f);
  EXPECT_EQ(rb->velocity(), (Vec2{0, 0}));
}

TEST(Physics, CollidersMoveOntoABodyAddedLaterAndBackWhenItGoes) {
  Sim s;
  GameObject* crate = nullptr;
  Collider2D* shape = nullptr;
  s.Build([&] {
    crate = s.Obj("Crate", {0, 5});
    shape = Sim::Box(crate, {1, 1});
  });
  EXPECT_EQ(shape->attachedRigidbody(), nullptr);
  s.Step(10);
  EXPECT_EQ(crate->transform().position().y, 5.0f);  // scenery does not fall

  auto* rb = crate->AddComponent<Rigidbody2D>();
  // The collider changes over as soon as the body is added, without waiting for a step.
  EXPECT_EQ(shape->attachedRigidbody(), rb);
  EXPECT_EQ(shape->body(), rb->body());
  s.Step(10);
  float y = crate->transform().position().y;
  // Box2D updates velocity before position, so ten steps fall 9.81 x 0.0004 x (1 + 2 + ... + 10) =
  // 0.216, to about 4.78. The textbook ½gt² would give only 0.196 and miss this bound.
  EXPECT_LT(y, 4.8f);

  // The checks wait one step after Destroy. By then the collider must stand on its own again as
  // scenery, with its single fixture, at the height the crate had fallen to.
  s.rt.scene.Destroy(rb);
  s.Step();
  EXPECT_EQ(shape->attachedRigidbody(), nullptr);
  EXPECT_EQ(shape->fixtureCount(), 1);
  s.Step(10);
  // At about 2 units per second one more step of falling is 0.04, which the tolerance allows for;
  // ten further steps of free fall would go well past it.
  EXPECT_NEAR(crate->transform().position().y, y, 0.1f);
  EXPECT_EQ(s.world.OverlapPoint(crate->transform().position().xy()), shape);
}

// ---------------- joints ----------------

TEST(Physics, DisabledHingeLetsTheBodyFallAndEnablingCatchesIt) {
  Sim s;
  Rigidbody2D* rb = nullptr;
  HingeJoint2D* hinge = nullptr;
  s.Build([&] {
    auto* go = s.Obj("Lamp", {0, 0});
    rb = Sim::Body(go);
    Sim::Box(go, {0.2f, 1});
    hinge = Sim::Hinge(go, nullptr, {0, 0.5f});  // hangs from the world at its top
  });
  s.Step(25);
  EXPECT_NEAR(rb->position().y, 0, 0.02f);
  EXPECT_EQ(s.world.world().GetJointCount(), 1);
  // With no connected body the connected anchor is a world point, worked out from where the lamp's
  // own anchor was: {0, 0} + {0, 0.5}.
  EXPECT_EQ(hinge->connectedAnchor, (Vec2{0, 0.5f}));

  hinge->SetEnabled(false);
  EXPECT_EQ(s.world.world().GetJointCount(), 0);
  s.Step(25);
  // Half a second of free fall is about 1.2, so anything above -1 would mean that the joint still
  // held.
  float fallen = rb->position().y;
  EXPECT_LT(fallen, -1.0f);

  // Enabling makes a new joint at the place the lamp has reached, with the world anchor worked out
  // again; the old anchor would yank it back up to 0. The lamp moves at about 4.9 per second, or
  // 0.1 a step, and 0.3 leaves room for that before it is caught.
  hinge->SetEnabled(true);
  s.Step(25);
  EXPECT_EQ(s.world.world().GetJointCount(), 1);
  EXPECT_NEAR(rb->position().y, fallen, 0.3f);
  EXPECT_NEAR(hinge->connectedAnchor.y, fallen + 0.5f, 0.3f);
}

TEST(Physics, RopeBuiltInsideAnInactiveParentHangsAndCutsCleanly) {
  Sim s;
  constexpr int kSegments = 10;
  constexpr float kSeg = 0.3f;
  const Vec2 top{0, 5};
  GameObject* rope = s.Obj("Rope", top, nullptr, 60);  // laid out sideways: it swings down
  // The inactive parent does the work of Build here: components added below it do not wake until
  // SetActive(true), by which time every hinge has its anchor and its body.
  rope->SetActive(false);
  std::vector<GameObject*> seg;
  for (int i = 0; i < kSegments; ++i) {
    auto* g = s.Obj("Seg" + std::to_string(i), {0, -kSeg * (static_cast<float>(i) + 0.5f)}, rope);
    Sim::Body(g);
    Sim::Box(g, {0.1f, kSeg});
    seg.push_back(g);
  }
  auto* ballGo = s.Obj("Ball", {0, -kSeg * kSegments - 0.25f}, rope);
  Rigidbody2D* ball = Sim::Body(ballGo, 3);
  Sim::Circle(ballGo, 0.25f);
  // Each joint names the next body, which wakes after it.
  Sim::Hinge(seg[0], nullptr, {0, kSeg / 2});
  for (int i = 0; i + 1 < kSegments; ++i)
    Sim::Hinge(seg[static_cast<size_t>(i)], seg[static_cast<size_t>(i) + 1]->GetComponent<Rigidbody2D>(), {0, -kSeg / 2});
  Sim::Hinge(seg.back(), ball, {0, -kSeg / 2});
  auto* dj = seg.back()->AddComponent<DistanceJoint2D>();
  dj->connectedBody = ball;
  dj->maxDistanceOnly = true;

  rope->SetActive(true);
  s.Step();
  // One hinge to the world, nine between segments and one to the ball make 11, and the distance
  // joint makes 12. A joint whose partner was not awake yet must still have been made.
  EXPECT_EQ(s.world.world().GetJointCount(), kSegments + 2);
  float reach = kSeg * kSegments + 0.25f;
  float lowest = top.y;
  for (int i = 0; i < 150; ++i) {
    s.Step();
    // Box2D chains give a little under a swinging heavy end; a loose joint gives far more.
    EXPECT_LE(Vec2::Distance(ball->position(), top), reach * 1.05f);
    // Hanging straight, the ball would be at 5 - 3.25 = 1.75. The rope starts 60 degrees off and
    // swings through that point, so the lowest height seen shows it was neither stuck nor
    // shortened.
    lowest = std::min(lowest, ball->position().y);
  }
  EXPECT_LT(ball->position().y, top.y - 1.5f);
  EXPECT_LT(lowest, top.y - reach + 0.1f);

  // Cut: destroying a segment takes the joints on both of its sides with it.
  HingeJoint2D* above = seg[4]->GetComponent<HingeJoint2D>();
  ASSERT_TRUE(above->created());
  s.rt.scene.Destroy(seg[5]);
  s.Step();
  // Of the 12 joints, the one from segment 4 to 5 and the one from 5 to 6 go, leaving 10.
  EXPECT_EQ(s.world.world().GetJointCount(), kSegments);
  EXPECT_FALSE(above->created());
  EXPECT_EQ(above->connectedBodyPtr(), nullptr);
  // A hinge that never had a connected body pins to the world. One that lost its body must not be
  // taken for that when switched on again, or the cut end would hang from thin air.
  above->SetEnabled(false);
  above->SetEnabled(true);
  s.Step();
  EXPECT_FALSE(above->created());  // a cut stays cut
  // The part below the cut is free: only gravity moves its centre of mass.
  std::vector<Rigidbody2D*> freePart = {ball};
  for (int i = 6; i < kSegments; ++i) freePart.push_back(seg[static_cast<size_t>(i)]->GetComponent<Rigidbody2D>());
  // Total momentum over total mass. Joints inside the free part pull in equal and opposite pairs,
  // so they cancel in the sum, however wildly the single pieces swing.
  auto comVy = [&] {
    float m = 0, p = 0;
    for (Rigidbody2D* rb : freePart) m += rb->mass, p += rb->mass * rb->velocity().y;
    return p / m;
  };
  float vy = comVy();
  s.Step(25);
  // 25 steps are half a second, so the change is -4.905. A joint still holding the part from above
  // would make it smaller.
  EXPECT_NEAR(comVy() - vy, -9.81f * 0.5f, 0.05f);
}

// ---------------- collision ----------------

TEST(Physics, FastBulletDoesNotTunnel) {
  struct Case {
    bool dynamicTarget;
    bool bullet;
    bool expectHit;
  };
  // At 60 units per second the ball moves 1.2 a step: 1.2, 2.4, 3.6. It would stand before the
  // target and then past it without ever overlapping. Box2D sweeps moving bodies against static
  // shapes anyway, but against other dynamic bodies only when they are bullets, so just the last
  // case misses.
  for (Case c : {Case{false, true, true}, Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(std::string(c.dynamicTarget ? "small box" : "thin wall") + (c.bullet ? ", bullet" : ""));
    Sim s({0, 0});
    Rigidbody2D *ball = nullptr, *box = nullptr;
    Probe* probe = nullptr;
    s.Build([&] {
      auto* t = s.Obj("Target", {3, 0});
      if (c.dynamicTarget) {
        box = Sim::Body(t);
        Sim::Box(t, {0.2f, 0.2f});
      } else {
        Sim::Box(t, {0.1f, 3});
      }
      auto* b = s.Obj("Ball", {0, 0});
      ball = Sim::Body(b);
      ball->isBullet = c.bullet;
      Sim::Circle(b, 0.1f);
      probe = b->AddComponent<Probe>();
    });
    ball->SetVelocity({60, 0});
    s.Step(4);
    EXPECT_EQ(!probe->enters.empty(), c.expectHit);
    if (!c.dynamicTarget) {
      EXPECT_LT(ball->position().x, 3.0f);
    } else if (c.expectHit) {
      // Both bodies weigh 1 kg, so even without any bounce the box would take about half of the
      // ball's speed, some 30.
      EXPECT_GT(box->velocity().x, 10.0f);
    } else {
      EXPECT_GT(ball->position().x, 3.2f);
      EXPECT_EQ(box->velocity(), (Vec2{0, 0}));
    }
  }
}

TEST(Physics, LayerMatrixDecidesWhatCollides) {
  Sim s;
  Rigidbody2D *a = nullptr, *b = nullptr;
  s.Build([&] {
    Sim::Box(s.Obj("Ground", {0, -0.5f}), {20, 1});
    auto* ga = s.Obj("A", {-2, 1});
    ga->SetLayer(8);
    a = Sim::Body(ga);
    Sim::Circle(ga, 0.5f);
    b = Sim::Body(s.Obj("B", {2, 1}));
    Sim::Circle(b->gameObject(), 0.5f);
  });
  // The rule is set for the pair (8, 0) and read back as (0, 8), so it must hold in both
  // directions. Layer 8 against itself stays on.
  s.world.SetLayerCollision(8, 0, false);
  EXPECT_FALSE(s.world.GetLayerCollision(0, 8));
  EXPECT_TRUE(s.world.GetLayerCollision(8, 8));
  s.Step(50);
  EXPECT_LT(a->position().y, -2.0f);
  EXPECT_NEAR(b->position().y, 0.5f, 0.05f);
  // Moving B onto the layer at run time drops it too.
  b->gameObject()->SetLayer(8);
  s.Step(50);
  EXPECT_LT(b->position().y, -2.0f);
}

// ---------------- queries ----------------

TEST(Physics, RaycastSortsCapsSeesTriggersAndRespectsLayers) {
  Sim s({0, 0});
  std::vector<Collider2D*> boxes;
  s.Build([&] {
    for (int i = 1; i <= 12; ++i) {
      auto* go = s.Obj(std::string("B").append(std::to_string(i)), {static_cast<float>(i), 0});
      auto* c = Sim::Box(go, {0.5f, 0.5f});
      if (i == 3) c->isTrigger = true;
      if (i == 5) go->SetLayer(8);
      boxes.push_back(c);
    }
  });
  // Casts from the origin along a row of boxes and returns the numbers of those hit, nearest
  // first. The direction has length 2 on purpose: distances must come out in world units, whatever
  // the length of the vector.
  auto names = [&](uint32_t mask, int maxHits, float dist = 100) {
    RaycastHit2D hits[16];
    int n = s.world.Raycast({0, 0}, {2, 0}, dist, mask, hits, maxHits);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(std::stoi(hits[i].collider->name().substr(1)));
      // A box's number is also the x of its centre, and its near face is 0.25 before that: B3 must
      // be hit at 2.75.
      EXPECT_NEAR(hits[i].distance, static_cast<float>(out.back()) - 0.25f, 1e-4f);
      EXPECT_NEAR(hits[i].point.x, hits[i].distance, 1e-4f);
      EXPECT_EQ(hits[i].normal, (Vec2{-1, 0}));
      EXPECT_EQ(hits[i].rigidbody, nullptr);
    }
    return out;
  };
  using V = std::vector<int>;
  const uint32_t not8 = ~LayerBit(8);
  EXPECT_EQ(names(kAllLayers, 10), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The cap must keep the nearest three, not the first three found, so sorting has to take place
  // before hits are dropped.
  EXPECT_EQ(names(kAllLayers, 3), (V{1, 2, 3}));
  // The ray ends at 3.5, past the face of B3 at 2.75 and short of B4 at 3.75.
  EXPECT_EQ(names(kAllLayers, 10, 3.5f), (V{1, 2, 3}));
  EXPECT_EQ(names(not8, 10), (V{1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(names(LayerBit(8), 10), (V{5}));
  // Entry 4 is B5. No step runs between the change and the casts, so queries must see the new
  // layer at once.
  boxes[4]->gameObject()->SetLayer(9);
  EXPECT_EQ(names(LayerBit(8), 10), V{});
  EXPECT_EQ(names(LayerBit(9), 10), (V{5}));
  // Scenery moved by code is found where it went.
  boxes[0]->transform()->SetPosition({1, 5, 0});
  EXPECT_EQ(names(kAllLayers, 2), (V{2, 3}));
  // A ray that starts inside a collider hits it at distance 0.
  RaycastHit2D h[2];
  // The ray starts at the centre of B2 and ends at 2.5, short of the face of B3 at 2.75, so B2 is
  // the only hit.
  ASSERT_EQ(s.world.Raycast({2, 0}, {1, 0}, 0.5f, kAllLayers, h, 2), 1);
  EXPECT_EQ(h[0].collider, boxes[1]);
  EXPECT_EQ(h[0].distance, 0.0f);
}

TEST(Physics, OverlapQueriesTestTheShapeNotItsBounds) {
  Sim s({0, 0});
  Collider2D *square = nullptr, *diamond = nullptr;
  s.Build([&] {
    square = Sim::Box(s.Obj("Square", {0, 0}), {1, 1});
    diamond = Sim::Box(s.Obj("Diamond", {5, 0}, nullptr, 45), {1, 1});
  });
  struct Case {
    Vec2 c;
    float r;
    bool hit;
  };
  // The corner at (0.5, 0.5) is 0.141 from (0.6, 0.6), so a radius of 0.12 misses and 0.15 hits.
  // Facing a side, the gap is what counts: 0.1 against 0.12 hits, 0.2 against 0.15 misses.
  for (Case c : {Case{{0.6f, 0.6f}, 0.12f, false},  // inside the corner's bounds, outside the corner
                 Case{{0.6f, 0.6f}, 0.15f, true}, Case{{0, 0.6f}, 0.12f, true}, Case{{0.7f, 0}, 0.15f, false}}) {
    Collider2D* out[4];
    EXPECT_EQ(s.world.OverlapCircle(c.c, c.r, kAllLayers, out, 4), c.hit ? 1 : 0) << c.c.x << "," << c.c.y << " r " << c.r;
  }
  struct PointCase {
    Vec2 p;
    Collider2D* expect;
  };
  // Turned by 45 degrees, the unit box reaches 0.707 along each axis, so 0.6 to the side is
  // inside. At (0.45, 0.45) from its centre the sum 0.9 exceeds 0.707: within its bounds but
  // outside the shape.
  for (PointCase c : {PointCase{{5.6f, 0}, diamond}, PointCase{{5.45f, 0.45f}, nullptr}, PointCase{{0.45f, 0.45f}, square}}) {
    EXPECT_EQ(s.world.OverlapPoint(c.p), c.expect) << c.p.x << "," << c.p.y;
    EXPECT_EQ(diamond->OverlapPoint(c.p), c.expect == diamond);
  }
  Collider2D* out[4];
  EXPECT_EQ(s.world.OverlapCircle({0, 0}, 0.1f, ~LayerBit(0), out, 4), 0);
}

// ---------------- shapes ----------------

TEST(Physics, PolygonSplitGivesConvexPiecesOfTheSameArea) {
  struct Case {
    const char* name;
    std::vector<Vec2> outline;
    bool ok;
  };
  std::vector<Vec2> comb;  // 5 teeth: concave, 20 corners
  for (int i = 0; i < 5; ++i) {
    float x = static_cast<float>(i);
    comb.insert(comb.end(), {{x, 0}, {x + 0.5f, 0}, {x + 0.5f, 1}, {x + 1, 1}});
  }
  comb.insert(comb.end(), {{5, -1}, {0, -1}});
  std::reverse(comb.begin(), comb.end());  // clockwise
  std::vector<Vec2> circle;
  // 40 corners at 0.157 radians span 0 to 6.123, so the last one stays short of a full turn and
  // does not fall on the first.
  for (int i = 0; i < 40; ++i) circle.push_back({std::cos(i * 0.157f), std::sin(i * 0.157f)});
  for (const Case& c : std::vector<Case>{
           {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
           {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, true},
           {"comb", comb, true},
           {"40-gon", circle, true},
           {"with repeats and a straight run", {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, true},
           {"two points", {{0, 0}, {1, 1}}, false},
           {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
           {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
           {"not finite", {{0, 0}, {1, 0}, {NAN, 1}}, false},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<Vec2>> pieces;
    // Pieces may have at most 8 corners, the limit of a Box2D polygon. That is why even the convex
    // 40-gon has to be cut up.
    ASSERT_EQ(poly::SplitConvex(c.outline, 8, pieces), c.ok);
    if (!c.ok) {
      // A refused outline must leave no half-finished pieces behind.
      EXPECT_TRUE(pieces.empty());
      continue;
    }
    double total = 0;
    for (auto& p : pieces) {
      EXPECT_LE(p.size(), 8u);
      EXPECT_GE(p.size(), 3u);
      for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()], d = p[(i + 2) % p.size()];
        // Strictly above zero, so a piece may not contain a straight corner or a repeated point
        // either, both of which one of the outlines has.
        EXPECT_GT(Vec2::Cross(b - a, d - b), 0.0f);  // convex, counter-clockwise
      }
      total += poly::SignedArea2(p);
    }
    // Pieces are wound counter-clockwise and so count as positive, while the outline may run
    // either way, hence the absolute value. Equal sums mean that nothing was lost or covered twice
    // on balance.
    EXPECT_NEAR(total, std::fabs(poly::SignedArea2(c.outline)), 1e-4);
  }
}

TEST(Physics, ConcavePolygonAndTwoSidedEdgeCollide) {
  Sim s;
  PolygonCollider2D *cup = nullptr, *bad = nullptr;
  Rigidbody2D* inCup = nullptr;
  std::vector<Rigidbody2D*> onEdge;
  s.Build([&] {
    // A U: floor 0..1 high, walls up to 3, notch 2 wide in the middle.
    cup = s.Obj("Cup", {0, 0})->AddComponent<PolygonCollider2D>();
    cup->points = {{-2, 0}, {2, 0}, {2, 3}, {1, 3}, {1, 1}, {-1, 1}, {-1, 3}, {-2, 3}};
    bad = s.Obj("Bad", {0, 10})->AddComponent<PolygonCollider2D>();
    bad->points = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    inCup = Sim::Body(s.Obj("InCup", {0, 2}));
    Sim::Circle(inCup->gameObject(), 0.4f);
    // The same line in both windings: each must hold a ball from above.
    for (int w = 0; w < 2; ++w) {
      float x0 = 10 + 6.0f * static_cast<float>(w);
      auto* e = s.Obj("Edge" + std::to_string(w), {x0, 0})->AddComponent<EdgeCollider2D>();
      e->points = {{-2, 0}, {0, -0.5f}, {2, 0}};
      if (w) std::reverse(e->points.begin(), e->points.end());
      auto* b = Sim::Body(s.Obj("OnEdge" + std::to_string(w), {x0, 2}));
      Sim::Circle(b->gameObject(), 0.3f);
      onEdge.push_back(b);
    }
  });
  // A box2D polygon is convex, so the U needs at least two fixtures.
  EXPECT_GE(cup->fixtureCount(), 2);
  // The outline crosses itself and cannot be split, so the collider ends up with no fixture at
  // all, and the scene still has to run.
  EXPECT_EQ(bad->fixtureCount(), 0);
  EXPECT_EQ(s.world.OverlapPoint({0, 2.5f}), nullptr);  // the notch is open
  EXPECT_EQ(s.world.OverlapPoint({1.5f, 2.5f}), cup);
  s.Step(100);
  // The floor of the notch is at 1, and the ball's radius adds 0.4.
  EXPECT_NEAR(inCup->position().y, 1.4f, 0.05f);
  // The dip of the line is at -0.5. Its slopes touch the ball a little to the sides and hold it at
  // 0.3 / cos(14°) = 0.309 above the dip, well within the tolerance.
  for (Rigidbody2D* b : onEdge) EXPECT_NEAR(b->position().y, -0.5f + 0.3f, 0.1f) << b->name();
}

TEST(Physics, PointEffectorPullsBodiesInsideItsTrigger) {
  Sim s({0, 0});
  Rigidbody2D *inside = nullptr, *outside = nullptr;
  s.Build([&] {
    auto* well = s.Obj("Well", {0, 0});
    auto* zone = Sim::Circle(well, 3);
    zone->isTrigger = true;
    auto* fx = well->AddComponent<PointEffector2D>();
    // A negative magnitude pulls towards the centre; a positive one would push away.
    fx->forceMagnitude = -20;
    inside = Sim::Body(s.Obj("Inside", {2, 0}));
    Sim::Circle(inside->gameObject(), 0.2f);
    outside = Sim::Body(s.Obj("Outside", {0, 5}));
    Sim::Circle(outside->gameObject(), 0.2f);
  });
  s.Step(10);
  EXPECT_LT(inside->velocity().x, -1.0f);
  // The body lies on the x axis through the centre, so the pull has no y part. The other one, 5
  // away, is outside the radius of 3 and must stay exactly at rest.
  EXPECT_NEAR(inside->velocity().y, 0, 1e-5f);
  EXPECT_EQ(outside->velocity(), (Vec2{0, 0}));
}

// ---------------- determinism ----------------

std::vector<float> RunLevel() {
  // Each run builds its own runtime and scene from the same numbers, so two runs can be compared
  // bit by bit.
  Sim s;
  std::vector<Rigidbody2D*> bodies;
  std::vector<Probe*> probes;
  s.Build([&] {
    Sim::Box(s.Obj("Ground", {0, -0.5f}), {20, 1});
    for (int i = 0; i < 6; ++i) {
      auto* p = s.Obj("Pin" + std::to_string(i), {2 + 0.5f * static_cast<float>(i), 0.6f});
      bodies.push_back(Sim::Body(p));
      Sim::Box(p, {0.35f, 1.2f});
      probes.push_back(p->AddComponent<Probe>());
    }
    auto* rope = s.Obj("Rope", {-3, 5}, nullptr, 70);
    Rigidbody2D* prev = nullptr;
    for (int i = 0; i < 8; ++i) {
      auto* g = s.Obj("Seg" + std::to_string(i), {0, -0.3f * (static_cast<float>(i) + 0.5f)}, rope);
      auto* rb = Sim::Body(g, 0.1f);
      Sim::Box(g, {0.1f, 0.3f});
      // Each segment is hinged at its top end to the one before it. For the first, prev is still
      // null, which pins the rope to the world.
      Sim::Hinge(g, prev, {0, 0.15f});
      prev = rb;
      bodies.push_back(rb);
    }
    auto* ball = s.Obj("Ball", {0, -2.65f}, rope);
    bodies.push_back(Sim::Body(ball, 3));
    bodies.back()->isBullet = true;
    Sim::Circle(ball, 0.25f);
    Sim::Hinge(ball, prev, {0, 0.25f});
    probes.push_back(ball->AddComponent<Probe>());
  });
  std::vector<float> out;
  for (int i = 0; i < 300; ++i) {
    s.Step();
    // Samples are taken after steps 50, 100 and so on up to 300. Six samples of three numbers for
    // 15 bodies, plus the event count, give 271 values.
    if (i % 50 == 49)
      for (Rigidbody2D* rb : bodies) out.insert(out.end(), {rb->position().x, rb->position().y, rb->rotation()});
  }
  // The logs are never taken during the run, so this sums every recorded call, stays included, and
  // a contact that lasts one step longer in one run shows up.
  float events = 0;
  for (Probe* p : probes) events += static_cast<float>(p->log.size());
  out.push_back(events);
  return out;
}

TEST(Physics, SameSceneGivesBitIdenticalResults) {
  std::vector<float> a = RunLevel(), b = RunLevel();
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than comparing floats, which would treat 0 and -0 as equal.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_GT(a.back(), 0.0f);  // the ball reached the pins
}

// Joints leave the pending queue in constant time and the rest are still made in the order
// they were queued: Box2D solves joints in creation order, and replays rely on it.
TEST(Physics, UnqueuedJointsLeaveTheQueueAndTheRestAreMadeInOrder) {
  Sim sim;
  std::vector<HingeJoint2D*> joints;
  sim.Build([&] {
    for (int i = 0; i < 300; ++i) {
      // The grid is 20 wide with a spacing of 1, and circles of radius 0.2 do not touch, so the
      // joints are all that matters here.
      GameObject* go = sim.Obj(std::string("J").append(std::to_string(i)), {static_cast<float>(i % 20), static_cast<float>(i / 20)});
      Sim::Body(go);
      Sim::Circle(go, 0.2f);
      joints.push_back(Sim::Hinge(go, nullptr, {0, 0}));
    }
  });
  // Before any step every joint waits in the queue; take two in three out, last first.
  for (size_t i = joints.size(); i-- > 0;)
    if (i % 3 != 0) joints[i]->SetEnabled(false);
  // Of 300 joints the 100 with indices 0, 3, 6 up to 297 are left, and this step makes them.
  sim.Step();
  std::vector<b2Joint*> made;
  // Box2D puts a new joint at the head of its list, so walking it gives the newest first.
  // Inserting at the front turns that back into creation order.
  for (b2Joint* j = sim.world.world().GetJointList(); j; j = j->GetNext()) made.insert(made.begin(), j);
  std::vector<b2Joint*> expected;
  for (size_t i = 0; i < joints.size(); ++i)
    if (i % 3 == 0) expected.push_back(joints[i]->joint());
  EXPECT_EQ(made, expected);
  for (size_t i = 0; i < joints.size(); ++i) {
    if (i % 3 != 0) {
      EXPECT_EQ(joints[i]->joint(), nullptr) << i;
    }
  }
}

}  // namespace

// ---------------- gadget groundwork ----------------

TEST(Physics, EffectorsPushWhenTheirAreaIsRebuiltOrJustSwitchedOn) {
  struct Case {
    const char* name;
    bool rebuildEachStep, enableLate;
  };
  for (Case c : {Case{"left alone", false, false}, Case{"rebuilt each step", true, false},
                 Case{"switched on just now", false, true}}) {
    Sim s({0, 0});
    Rigidbody2D* ball = nullptr;
    BoxCollider2D* zone = nullptr;
    AreaEffector2D* fan = nullptr;
    s.Build([&] {
      auto* go = s.Obj("Fan", {0, 0});
      zone = Sim::Box(go, {4, 1});
      zone->isTrigger = true;
      fan = go->AddComponent<AreaEffector2D>();
      fan->forceMagnitude = 10;
      ball = Sim::Body(s.Obj("Ball", {1, 0}));
      Sim::Circle(ball->gameObject(), 0.2f);
    });
    // The area is off for the first steps and comes on right before the measured ones, so the push
    // has to start in the very first step after switching on.
    if (c.enableLate) zone->SetEnabled(false);
    s.Step(3);
    if (c.enableLate) zone->SetEnabled(true);
    // In the cases where the fan runs from the start, the ball already has speed by now, so only
    // the gain is compared.
    float before = ball->velocity().x;
    // One missed step would cost 10 x 0.02 = 0.2, far more than the tolerance of 0.01. The ball
    // moves less than half a unit in all and so stays inside the area.
    for (int i = 0; i < 10; ++i) {
      if (c.rebuildEachStep) zone->Refresh();
      s.Step();
    }
    // 10 N on 1 kg for 10 steps of 0.02 s.
    EXPECT_NEAR(ball->velocity().x - before, 2.0f, 0.01f) << c.name;
    EXPECT_NEAR(ball->velocity().y, 0, 1e-5f) << c.name;
  }
}

TEST(Physics, AreaEffectorPushesAlongItsTurnedAngleOnlyInside) {
  Sim s({0, 0});
  Rigidbody2D *inside = nullptr, *outside = nullptr, *still = nullptr;
  s.Build([&] {
    auto* go = s.Obj("Pump", {0, 0}, nullptr, 90);  // right axis turned to +y
    auto* zone = Sim::Box(go, {2, 2});
    zone->isTrigger = true;
    go->AddComponent<AreaEffector2D>()->forceMagnitude = 5;
    inside = Sim::Body(s.Obj("In", {0.5f, 0}));
    Sim::Circle(inside->gameObject(), 0.2f);
    outside = Sim::Body(s.Obj("Out", {3, 0}));
    Sim::Circle(outside->gameObject(), 0.2f);
    still = Sim::Body(s.Obj("Kinematic", {-0.5f, 0}));
    still->bodyType = RigidbodyType2D::Kinematic;
    Sim::Circle(still->gameObject(), 0.2f);
  });
  s.Step(5);
  EXPECT_NEAR(inside->velocity().x, 0, 1e-4f);
  // 5 N on 1 kg for five steps of 0.02 s gives 0.5, all of it along y, since the area's own right
  // axis points up.
  EXPECT_NEAR(inside->velocity().y, 0.5f, 0.02f);
  EXPECT_EQ(outside->velocity(), (Vec2{0, 0}));
  // A kinematic body inside the area is not moved by forces.
  EXPECT_EQ(still->velocity(), (Vec2{0, 0}));
}

TEST(Physics, RaycastCanSkipTriggers) {
  Sim s({0, 0});
  Collider2D *coin = nullptr, *wall = nullptr;
  s.Build([&] {
    coin = Sim::Circle(s.Obj("Coin", {2, 0}), 0.3f);
    coin->isTrigger = true;
    wall = Sim::Box(s.Obj("Wall", {4, 0}), {0.2f, 2});
    Sim::Circle(s.Obj("StartsInside", {0, 0}), 0.5f)->isTrigger = true;
  });
  RaycastHit2D hits[4];
  // Nearest first, these are the circle around the start, the coin and the wall. The last argument
  // in the next call leaves out the two triggers, so a trigger must not use up one of the places
  // either.
  ASSERT_EQ(s.world.Raycast({0, 0}, {1, 0}, 8, kAllLayers, hits, 4), 3);
  ASSERT_EQ(s.world.Raycast({0, 0}, {1, 0}, 8, kAllLayers, hits, 4, false), 1);
  EXPECT_EQ(hits[0].collider, wall);
  EXPECT_NEAR(hits[0].distance, 3.9f, 1e-3f);
}

// A bar that turns under a resting ball: a kinematic one driven through its body throws the
// ball, through its transform it teleports; scenery without a body (a static bar) swung away
// at once must still wake what rested on it.
struct BarRun {
  bool asleepBefore, awakeAfter;
  // The highest speed the ball reached while the bar turned; it stays 0 for TransformAtOnce, which
  // returns before that loop.
  float speed;
};
enum class BarMove { Body, Transform, TransformAtOnce };
// Lets a ball come to rest on a bar, moves the bar in one of three ways, and reports how the ball
// took it. For TransformAtOnce the bar gets no Rigidbody2D and stays plain scenery, so bar is null
// and only barObj may be used.
BarRun TurnBarUnderBall(BarMove how) {
  Sim s;
  Rigidbody2D *bar = nullptr, *ball = nullptr;
  GameObject* barObj = nullptr;
  s.Build([&] {
    barObj = s.Obj("Bar", {0, 0});
    if (how != BarMove::TransformAtOnce) {
      bar = Sim::Body(barObj);
      bar->bodyType = RigidbodyType2D::Kinematic;
    }
    Sim::Box(barObj, {4, 0.2f});
    // The bar's top is at 0.1 and the radius is 0.25, so at 0.35 the ball starts out just touching
    // and has nothing to fall.
    ball = Sim::Body(s.Obj("Ball", {1.5f, 0.35f}));
    Sim::Circle(ball->gameObject(), 0.25f);
  });
  s.Step(150);  // the ball settles and sleeps
  BarRun r{!ball->IsAwake(), false, 0};
  if (how == BarMove::TransformAtOnce) {
    barObj->transform().SetRotation(-40);  // swung away in one go
    s.Step();
    r.awakeAfter = ball->IsAwake();
    return r;
  }
  for (int i = 1; i <= 10; ++i) {
    // 3 degrees per step is 150 degrees or 2.6 radians per second. At 1.5 from the centre the
    // surface rises at about 3.9 units per second, which is what can throw the ball.
    float a = 3.0f * static_cast<float>(i);
    if (how == BarMove::Body) bar->MoveRotation(a);
    else bar->transform()->SetRotation(a);
    s.Step();
    // The peak is kept because gravity slows the ball again once it has left the bar.
    r.speed = std::max(r.speed, ball->velocity().Length());
  }
  r.awakeAfter = ball->IsAwake();
  return r;
}

TEST(Physics, KinematicBarMovedThroughItsBodyCarriesAndATeleportWakes) {
  BarRun carried = TurnBarUnderBall(BarMove::Body), teleported = TurnBarUnderBall(BarMove::Transform),
         swungAway = TurnBarUnderBall(BarMove::TransformAtOnce);
  // The wake check means something only if the ball was asleep before the bar moved, so that is
  // made sure of first.
  EXPECT_TRUE(carried.asleepBefore && teleported.asleepBefore && swungAway.asleepBefore);
  EXPECT_GT(carried.speed, 1.5f);
  // A teleported bar has no surface speed to pass on; the ball is merely pushed out of the
  // overlap, so it must end up clearly slower.
  EXPECT_GT(carried.speed, teleported.speed * 1.5f);
  EXPECT_TRUE(swungAway.awakeAfter);  // falls instead of floating where the bar was
}

// ---------------- slider, spring and fixed joints ----------------

TEST(Physics, SliderKeepsItsAxisStopsAtItsLimitsAndItsMotorDrives) {
  Sim s;
  Rigidbody2D* rb = nullptr;
  SliderJoint2D* slider = nullptr;
  s.Build([&] {
    // A block on a rail tilted 30 degrees, tied to the world at its centre, allowed 1 down.
    auto* go = s.Obj("Block", {0, 0});
    rb = Sim::Body(go);
    Sim::Box(go, {0.5f, 0.5f});
    slider = go->AddComponent<SliderJoint2D>();
    slider->angle = 30;
    slider->useLimits = true;
    slider->lowerTranslation = -1;
    slider->upperTranslation = 2;
  });
  s.Step(120);
  const Vec2 axis{std::cos(30 * kDeg2Rad), std::sin(30 * kDeg2Rad)};
  Vec2 p = rb->position();
  // The cross product with the unit axis is the distance from the rail, whichever way the block
  // has slid.
  EXPECT_NEAR(p.x * axis.y - p.y * axis.x, 0, 0.02f);  // still on the rail
  EXPECT_NEAR(slider->jointTranslation(), -1, 0.03f);   // slid down to the lower stop
  EXPECT_NEAR(rb->rotation(), 0, 0.5f);                 // a slider does not let it turn
  slider->SetUseMotor(true);
  slider->SetMotorSpeed(1.5f);
  // The block climbs 1.5 x 0.6 = 0.9 from the lower stop, to about -0.1, so it is between the
  // stops when its speed is read.
  s.Step(30);
  EXPECT_NEAR(slider->jointSpeed(), 1.5f, 0.05f);
  // About 2.1 remain to the upper stop, and 3.6 s at 1.5 would cover 5.4, so the motor is pushing
  // against the stop at the end.
  s.Step(180);
  EXPECT_NEAR(slider->jointTranslation(), 2, 0.03f);  // the motor pushes it up to the upper stop
}

TEST(Physics, SpringJointPullsBackAndOscillatesAtItsFrequency) {
  struct Case {
    float frequency;
    bool rigid;
  };
  for (Case c : {Case{2, false}, Case{0, true}}) {
    Sim s({0, 0});
    Rigidbody2D* rb = nullptr;
    s.Build([&] {
      auto* go = s.Obj("Bob", {0, -2});
      rb = Sim::Body(go);
      Sim::Circle(go, 0.2f);
      auto* j = go->AddComponent<SpringJoint2D>();
      j->connectedAnchor = {0, 0};
      // Otherwise the anchor set above would be replaced by a computed one.
      j->autoConfigureConnectedAnchor = false;
      j->frequency = c.frequency;
    });
    // Joints are made during a step, so one has to pass before the kick, while the bob is still at
    // its rest length.
    s.Step(1);
    rb->SetVelocity({0, -3});  // pulled away from its rest length of 2
    float lowest = 0, firstBack = -1;
    for (int i = 1; i <= 120; ++i) {
      s.Step(1);
      lowest = std::min(lowest, rb->position().y);
      // Records only the first step at which the bob moves upwards, with -1 meaning not yet. At 2
      // Hz the turn is due after 0.125 s, about 6 steps, so skipping the first two loses nothing.
      if (firstBack < 0 && i > 2 && rb->velocity().y > 0) firstBack = static_cast<float>(i) * Time::kFixedStep;
    }
    if (c.rigid) {
      EXPECT_NEAR(lowest, -2, 0.03f);  // frequency 0: a rod, no stretch
    } else {
      // Without damping, a kick of 3 at 2 Hz stretches the spring by 3 / (2π x 2) = 0.24, to about
      // -2.24. The bound leaves room for some damping.
      EXPECT_LT(lowest, -2.1f);
      // The velocity turns after a quarter period: 1 / (4 f) seconds.
      EXPECT_NEAR(firstBack, 1 / (4 * c.frequency), 0.04f);
    }
  }
}

TEST(Physics, FixedJointCarriesTheBodyRigidlyOrSoftly) {
  for (float frequency : {0.0f, 3.0f}) {
    Sim s;
    Rigidbody2D *base = nullptr, *arm = nullptr;
    s.Build([&] {
      auto* b = s.Obj("Base", {0, 0});
      base = Sim::Body(b, 4);
      Sim::Box(b, {1, 0.2f});
      base->bodyType = RigidbodyType2D::Kinematic;
      auto* a = s.Obj("Arm", {1.5f, 0});
      arm = Sim::Body(a, 1);
      Sim::Box(a, {2, 0.1f});
      auto* j = a->AddComponent<FixedJoint2D>();
      j->connectedBody = base;
      j->frequency = frequency;
    });
    // The base turns 90 degrees: a welded arm swings round with it, ending above the base.
    for (int i = 1; i <= 60; ++i) {
      // 60 steps of 1.5 degrees make the quarter turn. The target is an absolute angle, not a
      // change, so it has to grow with i.
      base->MoveRotation(1.5f * static_cast<float>(i));
      s.Step(1);
    }
    s.Step(60);
    Vec2 p = arm->position();
    if (frequency == 0) {
      // The arm's centre starts at (1.5, 0). Turned by 90 degrees about the base's centre, it
      // lands on (0, 1.5), and a rigid weld turns the arm itself by the same 90.
      EXPECT_NEAR(p.x, 0, 0.05f);
      EXPECT_NEAR(p.y, 1.5f, 0.05f);
      EXPECT_NEAR(arm->rotation(), 90, 1);
    } else {
      // Soft: gravity bends it a little, but it still follows the base.
      EXPECT_NEAR(p.y, 1.5f, 0.3f);
      EXPECT_GT(arm->rotation(), 60);
    }
  }
}
