// Cost of a physics step through the engine (components, pose sync, events) against the same
// world stepped directly in Box2D; and on shipped levels, the whole step of a frame (the
// components' step walk, routines, the bridge and events) against Box2D's own timing of its
// b2World::Step inside it.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game_run.hpp"

using namespace eng;

namespace {

constexpr int kSegments = 20;
// Twenty segments of 0.3 make a rope 6 long. The ball's centre hangs 6.5 below the top, so under a
// top at y 7.3 a straight rope holds the ball at y 0.8, its lowest point 0.3 above the ground.
constexpr float kSegW = 0.1f, kSegH = 0.3f;
constexpr float kBallR = 0.5f, kBallMass = 3;
constexpr int kPins = 10;
constexpr int kWindow = 500;  // steps from a fresh level; both worlds replay the same stretch

// ---------------- the level, described once ----------------

struct RopeLayout {
  Vec2 top;
  float rot;  // degrees: the rope starts out swung up to one side
};

// Both builders read this one layout, so a change here reaches the engine world and the raw world
// alike.
struct LevelLayout {
  bool scenery;  // ground, walls and pins
  std::vector<RopeLayout> ropes;
};

LevelLayout Representative() {
  // Ten pins and two ropes of 21 bodies each give 52 moving bodies. At -80 and -60 degrees the
  // balls start near (-7.4, 6.17) and (-8.63, 4.05), clear of the left wall, whose inner face is
  // at x -10.
  return {true, {{{-1.0f, 7.3f}, -80}, {{-3.0f, 7.3f}, -60}}};
}

LevelLayout RopesOnly(int n) {
  LevelLayout s{false, {}};
  // A straight rope with its ball reaches 7 from its top, so at a spacing of 14 two neighbours
  // stretched towards each other would just meet. The cost then grows with the number of ropes and
  // not with contacts between them. There are 21 bodies for each rope.
  for (int i = 0; i < n; ++i) s.ropes.push_back({{14.0f * static_cast<float>(i), 50}, -60});
  return s;
}

struct StaticBox {
  Vec2 pos, size;
};
// The ground box is centred at y -0.5 and 1 high, which puts its surface at y 0. Pin and rope
// heights are measured from there.
const StaticBox kScenery[] = {{{0, -0.5f}, {22, 1}}, {{-10.5f, 9.5f}, {1, 20}}, {{10.5f, 9.5f}, {1, 20}}};
Vec2 PinPos(int i) { return {1.5f + 0.6f * static_cast<float>(i), 0.6f}; }
// Segment centres in the rope's own frame: segment 0 at y -0.15, segment 19 at -5.85. Neighbours
// meet edge to edge, which is where the hinges sit.
Vec2 SegLocal(int s) { return {0, -kSegH * (static_cast<float>(s) + 0.5f)}; }
Vec2 BallLocal() { return {0, -kSegH * kSegments - kBallR}; }

// ---------------- through the engine ----------------

struct EngineLevel {
  // The runtime is built in the initialiser list, before the constructor body asks for the physics
  // world and the scene. The other two members are plain pointers that this struct does not free.
  std::unique_ptr<Runtime> rt;
  PhysicsWorld* world = nullptr;
  std::vector<b2Body*> bodies;

  explicit EngineLevel(const LevelLayout& layout) : rt(std::make_unique<Runtime>()) {
    RegisterPhysicsTypes();
    world = &PhysicsWorld::Get();
    Scene& sc = rt->scene;
    GameObject* level = sc.CreateObject("Level");
    std::vector<Rigidbody2D*> rbs;
    auto obj = [&](const std::string& name, Vec2 p, GameObject* parent, float rot = 0) {
      GameObject* g = sc.CreateObject(name, parent);
      g->transform().SetLocalPosition({p.x, p.y, 0});
      g->transform().SetLocalRotation(rot);
      return g;
    };
    // Each rigidbody is noted in creation order, so that its b2Body can be looked up once the
    // build is finished.
    auto body = [&](GameObject* g, float mass) {
      auto* rb = g->AddComponent<Rigidbody2D>();
      rb->mass = mass;
      rbs.push_back(rb);
      return rb;
    };
    sc.BeginBuild();
    if (layout.scenery) {
      int n = 0;
      for (const StaticBox& b : kScenery) obj("Static" + std::to_string(n++), b.pos, level)->AddComponent<BoxCollider2D>()->size = b.size;
      GameObject* pins = obj("Pins", {0, 0}, level);
      for (int i = 0; i < kPins; ++i) {
        GameObject* p = obj("Pin" + std::to_string(i), PinPos(i), pins);
        body(p, 1);
        p->AddComponent<BoxCollider2D>()->size = {0.35f, 1.2f};
      }
    }
    int r = 0;
    for (const RopeLayout& rs : layout.ropes) {
      GameObject* rope = obj("Rope" + std::to_string(r++), rs.top, level, rs.rot);
      Rigidbody2D* prev = nullptr;
      GameObject* last = nullptr;
      for (int s = 0; s < kSegments; ++s) {
        GameObject* g = obj("Segment" + std::to_string(s), SegLocal(s), rope);
        Rigidbody2D* rb = body(g, 1);
        g->AddComponent<BoxCollider2D>()->size = {kSegW, kSegH};
        auto* h = g->AddComponent<HingeJoint2D>();
        h->connectedBody = prev;  // the first one hangs from the world
        h->anchor = {0, kSegH / 2};
        prev = rb;
        last = g;
      }
      GameObject* ball = obj("Ball", BallLocal(), rope);
      Rigidbody2D* brb = body(ball, kBallMass);
      brb->isBullet = true;
      ball->AddComponent<CircleCollider2D>()->radius = kBallR;
      auto* dj = last->AddComponent<DistanceJoint2D>();
      dj->connectedBody = brb;
      // The joint point is the bottom edge of the last segment, at y -6 in the rope's frame, which
      // is also the top of the ball.
      dj->anchor = {0, -kSegH / 2};
    }
    sc.EndBuild(level);
    world->FlushPending();
    // The order is pins first, then for each rope its segments and its ball. RawLevel fills its
    // list in the same order, and SameTrajectory compares the two by index, so a change of order
    // here needs the same change there.
    for (Rigidbody2D* rb : rbs) bodies.push_back(rb->body());
  }
  // The physics part alone, without the rest of a runtime frame; Frame below runs the whole of it,
  // with one fixed step as the elapsed time.
  void Step() {
    world->PhysicsStep(Time::kFixedStep);
    world->AfterPhysicsStep();
  }
  void Frame() { rt->Frame(Time::kFixedStep); }
};

// ---------------- straight Box2D ----------------

// The engine's mass rule: density spreads the mass, the body's mass sets it.
void SetMass(b2Body* b, float mass) {
  // The fixtures must be on the body before this, as the rule scales the mass their density gave
  // and divides by it. A fixture with density added later would make Box2D recompute the mass and
  // lose the value set here.
  b->ResetMassData();
  b2MassData md;
  b->GetMassData(&md);
  b2MassData out;
  out.mass = mass;
  float cc = b2Dot(md.center, md.center);
  out.center = md.center;
  // Box2D gives the inertia about the body's origin. The offset term comes off, the rest is scaled
  // by the mass ratio, and the term for the new mass goes back on. For the ball, radius 0.5 and
  // density 1 give mass 0.785 and inertia 0.098; at mass 3 that becomes 0.375.
  out.I = (md.I - md.mass * cc) * (mass / md.mass) + mass * cc;
  b->SetMassData(&out);
}

struct RawLevel {
  std::unique_ptr<b2World> w;
  std::vector<b2Body*> bodies;

  explicit RawLevel(const LevelLayout& layout) : w(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))) {
    b2BodyDef gd;
    // An empty static body at the origin, made so that the first segment of a rope has something
    // to hinge to. It stays out of the bodies list, as do the scenery boxes.
    b2Body* ground = w->CreateBody(&gd);
    auto box = [](b2Body* b, Vec2 size) {
      float hx = size.x * 0.5f, hy = size.y * 0.5f;
      b2Vec2 v[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
      b2PolygonShape s;
      s.Set(v, 4);
      b2FixtureDef fd;
      fd.shape = &s;
      fd.friction = 0.4f;
      // Density 1 is just a starting point: SetMass rescales the moving bodies, and static ones
      // have no mass.
      fd.density = 1;
      b->CreateFixture(&fd);
    };
    auto dyn = [&](Vec2 p, float angleDeg, bool bullet) {
      b2BodyDef d;
      d.type = b2_dynamicBody;
      d.position = {p.x, p.y};
      d.angle = angleDeg * kDeg2Rad;
      d.angularDamping = 0.05f;
      d.bullet = bullet;
      b2Body* b = w->CreateBody(&d);
      bodies.push_back(b);
      return b;
    };
    if (layout.scenery) {
      for (const StaticBox& sb : kScenery) {
        b2BodyDef d;
        d.position = {sb.pos.x, sb.pos.y};
        box(w->CreateBody(&d), sb.size);
      }
      for (int i = 0; i < kPins; ++i) {
        b2Body* b = dyn(PinPos(i), 0, false);
        box(b, {0.35f, 1.2f});
        SetMass(b, 1);
      }
    }
    // A joint noted while its rope is built, with the start poses of both bodies. The b2World owns
    // the bodies and they do not move before the first step, so pointers and poses still hold when
    // the joints are made.
    struct PendingJoint {
      b2Body *self, *other;
      Affine2 selfM, otherM;
      bool distance;
    };
    std::vector<PendingJoint> joints;
    for (const RopeLayout& rs : layout.ropes) {
      const Affine2 levelM = Affine2::TRS({0, 0}, 0, {1, 1});
      Affine2 ropeM = levelM * Affine2::TRS(rs.top, rs.rot, {1, 1});
      b2Body* prev = ground;
      // Left at its default for the first segment; the joint loop does not read it when the other
      // body is the ground.
      Affine2 prevM;
      for (int s = 0; s < kSegments; ++s) {
        // The grouping of these products matters. Float multiplication is not associative, so
        // another grouping can change the last bits of an anchor, and SameTrajectory compares
        // bytes.
        Affine2 m = levelM * (Affine2::TRS(rs.top, rs.rot, {1, 1}) * Affine2::TRS(SegLocal(s), 0, {1, 1}));
        b2Body* b = dyn(ropeM.Apply(SegLocal(s)), rs.rot, false);
        box(b, {kSegW, kSegH});
        SetMass(b, 1);
        joints.push_back({b, prev, m, prevM, false});
        prev = b;
        prevM = m;
      }
      b2Body* ball = dyn(ropeM.Apply(BallLocal()), rs.rot, true);
      b2CircleShape cs;
      cs.m_radius = kBallR;
      b2FixtureDef fd;
      fd.shape = &cs;
      fd.friction = 0.4f;
      fd.density = 1;
      ball->CreateFixture(&fd);
      SetMass(ball, kBallMass);
      Affine2 ballM = levelM * (Affine2::TRS(rs.top, rs.rot, {1, 1}) * Affine2::TRS(BallLocal(), 0, {1, 1}));
      // The ball is entered as self, although this joint belongs to the segment; the loop below
      // swaps the two.
      joints.push_back({ball, prev, ballM, prevM, true});
    }
    // Joints last, as the engine makes them at its first step.
    for (const PendingJoint& j : joints) {
      b2Body* self = j.distance ? j.other : j.self;  // the distance joint sits on the last segment
      b2Body* other = j.distance ? j.self : j.other;
      const Affine2& sm = j.distance ? j.otherM : j.selfM;
      const Affine2& om = j.distance ? j.selfM : j.otherM;
      Vec2 wa = sm.Apply({0, j.distance ? -kSegH / 2 : kSegH / 2});
      // In exact arithmetic the trip through the inverse and back returns wa, but rounding can
      // shift the last bits. Simplifying it to wa could therefore part the two worlds. The ground
      // has no pose to go through, so the point is used as it is.
      Vec2 wb = other == ground ? wa : om.Apply(om.Inverse().Apply(wa));
      if (j.distance) {
        b2DistanceJointDef d;
        d.bodyA = other;
        d.bodyB = self;
        d.localAnchorA = other->GetLocalPoint({wb.x, wb.y});
        d.localAnchorB = self->GetLocalPoint({wa.x, wa.y});
        // Both ends start at practically the same point, so the distance is about zero and the
        // slop becomes the length. Equal minimum and maximum lengths make the joint a rigid link.
        float len = std::max(Vec2::Distance(wa, wb), b2_linearSlop);
        d.length = d.minLength = d.maxLength = len;
        w->CreateJoint(&d);
      } else {
        b2RevoluteJointDef d;
        d.bodyA = other;
        d.bodyB = self;
        d.localAnchorA = other->GetLocalPoint({wb.x, wb.y});
        d.localAnchorB = self->GetLocalPoint({wa.x, wa.y});
        // The starting angle between the two bodies counts as the joint's zero. Joined bodies do
        // not collide with each other, as collideConnected keeps its default of false.
        d.referenceAngle = self->GetAngle() - other->GetAngle();
        d.maxMotorTorque = 10000;
        w->CreateJoint(&d);
      }
    }
  }
  // Eight velocity and three position iterations. These counts shape the result as well as the
  // cost, so they have to agree with the engine's for the trajectories to match.
  void Step() { w->Step(Time::kFixedStep, 8, 3); }
};

// Both worlds are built in the same order from the same numbers; this checks that they are
// one and the same simulation, so the timings compare like with like.
bool SameTrajectory(const LevelLayout& layout, int steps) {
  EngineLevel e(layout);
  RawLevel r(layout);
  if (e.bodies.size() != r.bodies.size()) return false;
  for (int i = 0; i < steps; ++i) {
    e.Step();
    r.Step();
  }
  for (size_t i = 0; i < e.bodies.size(); ++i) {
    b2Vec2 a = e.bodies[i]->GetPosition(), b = r.bodies[i]->GetPosition();
    // An exact comparison of bytes with no tolerance, made once after the last step. Contacts and
    // joints feed each step into the next, so an early difference in one bit tends to grow and
    // show up here. Angles and velocities are not compared directly.
    if (std::memcmp(&a, &b, sizeof a) != 0) return false;
  }
  return true;
}

// ---------------- benchmarks ----------------

template <typename Level, void (Level::*StepFn)()>
void Run(benchmark::State& st, const LevelLayout& layout) {
  std::unique_ptr<Level> level;
  int64_t k = 0;
  for (auto _ : st) {
    // A new level is built at iterations 0, 500, 1000 and so on, so no world runs past one window
    // and each window covers the same stretch of motion. The old level is dropped before the new
    // one is made; assignment alone would have both alive at once.
    if (k++ % kWindow == 0) {
      st.PauseTiming();
      level.reset();
      level = std::make_unique<Level>(layout);
      st.ResumeTiming();
    }
    (level.get()->*StepFn)();
  }
  st.counters["bodies"] = static_cast<double>(level->bodies.size());
}

void BM_EngineStep(benchmark::State& st) { Run<EngineLevel, &EngineLevel::Step>(st, Representative()); }
void BM_EngineFrame(benchmark::State& st) { Run<EngineLevel, &EngineLevel::Frame>(st, Representative()); }
void BM_RawStep(benchmark::State& st) { Run<RawLevel, &RawLevel::Step>(st, Representative()); }

// The engine and raw Box2D on fresh copies of one level, a window each, back to back and in
// turns, so both see the same machine load. Counters are per step; "ratio" is the median of
// the rounds' engine/raw ratios.
void Paired(benchmark::State& st, const LevelLayout& layout) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  double engineTotal = 0, rawTotal = 0;
  size_t bodies = 0;
  int round = 0;
  for (auto _ : st) {
    st.PauseTiming();
    auto e = std::make_unique<EngineLevel>(layout);
    auto r = std::make_unique<RawLevel>(layout);
    bodies = e->bodies.size();
    st.ResumeTiming();
    double te = 0, tr = 0;
    auto runEngine = [&] {
      auto t0 = Clock::now();
      for (int i = 0; i < kWindow; ++i) e->Step();
      te = std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto runRaw = [&] {
      auto t0 = Clock::now();
      for (int i = 0; i < kWindow; ++i) r->Step();
      tr = std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // Even rounds run the raw world first and odd rounds the engine, so neither gains from always
    // going second with warm caches.
    if (round++ % 2) {
      runEngine();
      runRaw();
    } else {
      runRaw();
      runEngine();
    }
    // The benchmark uses manual time, so this sum is the time reported for the round and building
    // the worlds does not count.
    st.SetIterationTime(te + tr);
    ratios.push_back(te / tr);
    engineTotal += te;
    rawTotal += tr;
    st.PauseTiming();
    e.reset();
    r.reset();
    st.ResumeTiming();
  }
  std::sort(ratios.begin(), ratios.end());
  // The round counter has gone up once an iteration, so 40 iterations make 20000 steps for each
  // world.
  double steps = static_cast<double>(round) * kWindow;
  st.counters["engine_us"] = engineTotal / steps * 1e6;
  st.counters["raw_us"] = rawTotal / steps * 1e6;
  // With an even count this takes the upper of the two middle values: index 20 of 40. It need not
  // equal engine_us over raw_us, which come from totals and so feel a single slow round more.
  st.counters["ratio"] = ratios[ratios.size() / 2];
  st.counters["bodies"] = static_cast<double>(bodies);
}

void BM_Paired(benchmark::State& st) { Paired(st, Representative()); }
void BM_PairedRopes(benchmark::State& st) { Paired(st, RopesOnly(static_cast<int>(st.range(0)))); }

// The last subsystem of the frame: its ServicesPhase comes just before the frame's step (the
// starts, the components' step walk, routines waiting for the step, every subsystem's step
// and events), its AfterPhysicsStep just after. Box2D times its own Step in the profile.
struct StepClock : Subsystem {
  std::chrono::steady_clock::time_point before;
  uint64_t steps = 0;
  double engineUs = 0, rawUs = 0;
  int counted = 0;
  // Off at first, so frames are left out until the caller switches it on.
  bool counting = false;
  void ServicesPhase() override {
    before = std::chrono::steady_clock::now();
    steps = PhysicsWorld::Get().stepCount();
  }
  void AfterPhysicsStep() override {
    // The step count saved before the step tells how many steps the frame took. Box2D's profile
    // holds the last step alone, so after two steps the elapsed time would cover both and the raw
    // time one.
    PhysicsWorld& w = PhysicsWorld::Get();
    // Frames of one step only (at 60 frames a second there is never a second).
    if (!counting || w.stepCount() != steps + 1) return;
    engineUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count();
    // Box2D reports milliseconds, hence the factor of 1000. This time also lies inside the engine
    // figure, so the difference between the two is what the engine adds around Box2D.
    rawUs += 1000.0 * w.world().GetProfile().step;
    ++counted;
  }
};

void BM_ShippedLevel(benchmark::State& st) {
  const int level = static_cast<int>(st.range(0));
  double engine = 0, raw = 0;
  int steps = 0;
  // The raw figure is Box2D's own, which it fills in only with step profiling on.
  PhysicsWorld::SetStepProfiling(true);
  for (auto _ : st) {
    bench::GameRun run;
    run.Start(level);
    // One frame goes by before the clock is attached, which keeps the level's first frame out of
    // the figures.
    run.Frame();
    auto clock = std::make_unique<StepClock>();
    // The runtime takes ownership of the clock, so the plain pointer is kept for reading the
    // results. It must not be used after run goes out of scope at the end of the iteration.
    StepClock* c = clock.get();
    run.rt.AddSub(std::move(clock));
    c->counting = true;
    run.PlayOut(60);
    engine += c->engineUs;
    raw += c->rawUs;
    steps += c->counted;
  }
  PhysicsWorld::SetStepProfiling(false);
  // Sums over all iterations divided by all counted steps, so a longer run weighs more. The ratio
  // is likewise total over total, not a median as in Paired.
  st.counters["engine_us"] = steps ? engine / steps : 0;
  st.counters["raw_us"] = steps ? raw / steps : 0;
  st.counters["ratio"] = raw > 0 ? engine / raw : 0;
  st.counters["steps"] = steps;
}

// 5000 iterations are ten full windows. The unit must stay microseconds, since Summary stores the
// time in the benchmark's own unit and the closing report prints it as us.
BENCHMARK(BM_EngineStep)->Iterations(kWindow * 10)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawStep)->Iterations(kWindow * 10)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrame)->Iterations(kWindow * 10)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
// No repetitions here: the summary takes its counters from plain iteration runs, and with several
// of them the last would overwrite the others.
BENCHMARK(BM_Paired)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedRopes)->Arg(10)->Arg(50)->Arg(100)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShippedLevel)->Arg(1)->Arg(12)->Arg(25)->Arg(36)->Iterations(5)->Unit(benchmark::kMillisecond);

// Keeps medians (microseconds per step) and the paired runs' counters for the summary.
class Summary : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medianUs;
  std::map<std::string, std::map<std::string, double>> counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // The key is the function name and its arguments, such as BM_PairedRopes/50. The full
      // printed name also carries the iteration count and the manual time mark, which would break
      // the lookups in main.
      std::string key = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medianUs[key] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Iteration)
        for (const auto& [name, c] : r.counters) counters[key][name] = c.value;
    }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Runs before the benchmarks, on the representative layout and for one window, the same stretch
  // that the timed runs replay.
  bool same = SameTrajectory(Representative(), kWindow);
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();

  auto& m = summary.medianUs;
  auto& c = summary.counters;
  std::printf("\nengine and raw worlds step identically over %d steps: %s\n", kWindow, same ? "yes" : "NO");
  // A filter on the command line can leave benchmarks out. The test with count comes first because
  // operator[] would insert a zero for a missing name and print it as a result.
  if (m.count("BM_EngineStep") && m.count("BM_RawStep") && m.count("BM_EngineFrame"))
    std::printf("separate runs (medians): engine step %.2f us, raw step %.2f us, whole engine frame %.2f us\n",
                m["BM_EngineStep"], m["BM_RawStep"], m["BM_EngineFrame"]);
  if (c.count("BM_Paired")) {
    auto& p = c["BM_Paired"];
    std::printf("paired: engine %.2f us/step, raw %.2f us/step, %g bodies\n", p["engine_us"], p["raw_us"], p["bodies"]);
    std::printf("engine/raw step ratio: %.3f\n", p["ratio"]);
  }
  // These sizes repeat the Arg values of the registration above; one that is added there appears
  // in the closing report once it is listed here too. The levels below work the same way.
  for (int n : {10, 50, 100}) {
    std::string key = "BM_PairedRopes/" + std::to_string(n);
    if (!c.count(key)) continue;
    auto& p = c[key];
    std::printf("%3d ropes (%5g bodies): engine %7.1f us/step = %.2f us per rope, raw %7.1f us/step = %.2f us per rope, ratio %.3f\n",
                n, p["bodies"], p["engine_us"], p["engine_us"] / n, p["raw_us"], p["raw_us"] / n, p["ratio"]);
  }
  for (int level : {1, 12, 25, 36}) {
    std::string key = "BM_ShippedLevel/" + std::to_string(level);
    if (!c.count(key)) continue;
    auto& p = c[key];
    std::printf("level %2d: engine step with its walk %6.1f us, raw b2World::Step %6.1f us, engine/raw %.3f (%g steps)\n",
                level, p["engine_us"], p["raw_us"], p["ratio"], p["steps"]);
  }
  // The exit code does not depend on the trajectory check, whose outcome appears in the printed
  // line alone.
  return 0;
}
