/*
 * Owns the Box2D world and keeps the engine's components and Box2D's bodies in step with each
 * other. Work that has to wait, such as joints without bodies yet, colliders to attach again or
 * members to seat after a restart, sits in lists that FlushPending drains before a step or a
 * query. PhysicsStep then applies effectors, steps Box2D, ends one-step kinematic moves and copies
 * poses to the transforms, while AfterPhysicsStep hands out the contacts recorded on the way.
 * Members are tracked in members_, so Restart and the destructor can tell them that their Box2D
 * objects are gone.
 */
#include "engine/physics/physics_world.hpp"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/joints_2d.hpp"
#include "engine/physics/effector_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace eng {

namespace {
b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
Vec2 V(const b2Vec2& v) { return {v.x, v.y}; }
// The fixture's user data holds its Collider2D pointer; the callbacks below test the result for
// null before using it.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
}  // namespace

// ---------------- Box2D's step timers ----------------

namespace {
std::atomic<bool> g_stepProfiling{false};
}  // namespace

// Relaxed order is enough because the flag guards no other data: a thread that sees the change
// late merely times a little more or less.
void PhysicsWorld::SetStepProfiling(bool on) { g_stepProfiling.store(on, std::memory_order_relaxed); }
bool PhysicsWorld::stepProfiling() { return g_stepProfiling.load(std::memory_order_relaxed); }

}  // namespace eng

// Box2D reads the clock for every phase of every island of every step to fill b2Profile:
// 4 to 7% of a headless run, for figures nothing in the game reads. The library calls its
// timer through its symbol table, so these definitions stand in for its own and read the
// clock only while step profiling is on.
b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
  m_start_sec = m_start_usec = 0;
  if (!eng::PhysicsWorld::stepProfiling()) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  m_start_sec = static_cast<unsigned long long>(now.tv_sec);
  m_start_usec = static_cast<unsigned long long>(now.tv_usec);
}

float b2Timer::GetMilliseconds() const {
  if (!eng::PhysicsWorld::stepProfiling()) return 0;
  timeval now{};
  gettimeofday(&now, nullptr);
  // Subtracts in double because the microsecond part may go backwards, which would wrap in the
  // unsigned fields. From 10 s 900000 us to 11 s 100000 us: 1000000 - 800000 = 200000 us, returned
  // as 200 ms.
  const double us = (static_cast<double>(now.tv_sec) - static_cast<double>(m_start_sec)) * 1e6 +
                    (static_cast<double>(now.tv_usec) - static_cast<double>(m_start_usec));
  return static_cast<float>(us / 1000.0);
}

namespace eng {

// ---------------- members ----------------

void PhysicsMember::JoinWorld() {
  // Joining twice is harmless; the second call must not add a second entry, since memberIndex_ can
  // name just one slot.
  if (world_) return;
  world_ = &PhysicsWorld::Get();
  memberIndex_ = world_->members_.size();
  world_->members_.push_back(this);
}

// Constant-time removal: the last member moves into the freed slot and learns its new index. With
// A, B, C, when B leaves, C takes slot 1. This scrambles the order of members_, so nothing may
// rely on it.
void PhysicsMember::LeaveWorld() {
  if (!world_) return;
  auto& m = world_->members_;
  if (memberIndex_ < m.size() && m[memberIndex_] == this) {
    m[memberIndex_] = m.back();
    m[memberIndex_]->memberIndex_ = memberIndex_;
    m.pop_back();
  }
  memberIndex_ = SIZE_MAX;
  world_ = nullptr;
}

// ---------------- Box2D callbacks: record only ----------------

struct PhysicsWorld::Listener : b2ContactListener, b2DestructionListener, b2ContactFilter {
  PhysicsWorld& w;
  explicit Listener(PhysicsWorld& world) : w(world) {}
  void BeginContact(b2Contact* c) override { w.contacts_.Begin(c, w.stepCount_); }
  void EndContact(b2Contact* c) override { w.contacts_.End(c); }
  // Box2D calls this when a joint dies along with one of its bodies, not for an explicit
  // DestroyJoint. The component must drop its pointer here, as the joint's memory is about to be
  // freed.
  void SayGoodbye(b2Joint* j) override {
    if (auto* jc = reinterpret_cast<Joint2D*>(j->GetUserData().pointer)) jc->JointGone();
  }
  void SayGoodbye(b2Fixture* f) override {
    if (auto* c = ColliderOf(f)) c->BodyGone();
  }
  // Replaces Box2D's own category, mask and group test. Looking up row a, bit b is enough because
  // SetLayerCollision keeps the matrix symmetric.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    return (w.matrix_[static_cast<size_t>(LayerOf(a))] >> LayerOf(b)) & 1u;
  }
};

// ---------------- world ----------------

PhysicsWorld::PhysicsWorld() : listener_(std::make_unique<Listener>(*this)) {
  // At the start every layer collides with every other and with itself.
  matrix_.fill(0xFFFFFFFFu);
  MakeWorld();
}

// Gravity is read from the old world before it is replaced, so a restart keeps it; the first world
// gets -9.81. The new static ground body has no fixtures, so it collides with nothing, and serves
// as the fixed end of joints without a connected body.
void PhysicsWorld::MakeWorld() {
  b2Vec2 g = world_ ? world_->GetGravity() : b2Vec2(0.0f, -9.81f);
  world_ = std::make_unique<b2World>(g);
  world_->SetContactListener(listener_.get());
  world_->SetDestructionListener(listener_.get());
  world_->SetContactFilter(listener_.get());
  b2BodyDef def;
  def.type = b2_staticBody;
  ground_ = world_->CreateBody(&def);
}

// Swaps in an empty Box2D world under the living components. It records who is active and how
// bodies move, makes all members forget their Box2D objects, then leaves the list in reseat_ for
// the next FlushPending to rebuild from.
void PhysicsWorld::Restart() {
  if (world_->IsLocked()) {
    log::Error("the physics world cannot restart during a step");
    return;
  }
  std::vector<Component*> live;
  for (PhysicsMember* m : members_)
    if (auto* c = dynamic_cast<Component*>(m); c && c->isActiveAndEnabled()) live.push_back(c);
  for (Reseat& r : reseat_)
    if (Component* c = r.member.get(); c && c->isActiveAndEnabled()) live.push_back(c);
  // Creation order makes the rebuild independent of the shuffled members_. It also puts equal
  // pointers side by side, so unique can drop a component found in both members_ and reseat_.
  std::sort(live.begin(), live.end(), [](Component* a, Component* b) { return a->creationIndex() < b->creationIndex(); });
  live.erase(std::unique(live.begin(), live.end()), live.end());
  std::vector<Reseat> next;
  for (Component* c : live) {
    Reseat r{Handle<Component>(c)};
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c); rb && rb->body_) {
      r = {Handle<Component>(c), true, rb->velocity(), rb->angularVelocity(), rb->IsAwake()};
    } else {
      // Not seated since the last restart: it keeps what that one recorded.
      for (Reseat& old : reseat_)
        if (old.member.get() == c) r = old;
    }
    next.push_back(r);
  }
  // Must run before MakeWorld frees the old world, or members would be left with dangling body,
  // fixture and joint pointers.
  for (PhysicsMember* m : members_) m->OnWorldGone();
  bodies_.clear();
  pendingJoints_.clear();
  reattach_.clear();
  kinematicMoves_.clear();
  contacts_.Clear();
  world_->SetContactListener(nullptr);
  world_->SetDestructionListener(nullptr);
  world_->SetContactFilter(nullptr);
  MakeWorld();
  reseat_ = std::move(next);
}

void PhysicsWorld::ReseatLive() {
  // The list is moved out first, so a flush triggered while members are being seated finds reseat_
  // empty and does not start over.
  auto list = std::move(reseat_);
  reseat_.clear();
  for (Reseat& r : list) {
    Component* c = r.member.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* m = dynamic_cast<PhysicsMember*>(c); m && m->world_ == this) m->Reseat();
  }
  // Motion is restored in a second pass, after all members are seated, because in Box2D a fixture
  // added later can shift the mass centre and change the linear velocity. SetAwake comes last,
  // since setting a non-zero velocity wakes a body.
  for (Reseat& r : list) {
    auto* rb = dynamic_cast<Rigidbody2D*>(r.member.get());
    if (!r.moving || !rb || !rb->body_) continue;
    rb->body_->SetLinearVelocity({r.velocity.x, r.velocity.y});
    // The recorded spin is in degrees per second and Box2D wants radians: 180 becomes about 3.14.
    rb->body_->SetAngularVelocity(r.spin * kDeg2Rad);
    rb->body_->SetAwake(r.awake);
  }
}

PhysicsWorld::~PhysicsWorld() {
  // Components that outlive the world forget their Box2D objects rather than free them.
  auto members = std::move(members_);
  members_.clear();
  for (PhysicsMember* m : members) {
    // members_ is already empty here, so an index of SIZE_MAX makes a LeaveWorld call from within
    // OnWorldGone fail its slot test and touch nothing.
    m->memberIndex_ = SIZE_MAX;
    m->OnWorldGone();
    m->world_ = nullptr;
  }
  world_->SetContactListener(nullptr);
  world_->SetDestructionListener(nullptr);
  world_->SetContactFilter(nullptr);
  contacts_.Clear();
  world_.reset();
}

PhysicsWorld& PhysicsWorld::Get() { return Runtime::Get().Sub<PhysicsWorld>(); }

void PhysicsWorld::SetGravity(Vec2 g) { world_->SetGravity(B(g)); }
Vec2 PhysicsWorld::gravity() const { return V(world_->GetGravity()); }

void PhysicsWorld::SetIterations(int velocity, int position) {
  velocityIterations_ = std::clamp(velocity, 1, 100);
  positionIterations_ = std::clamp(position, 1, 100);
}

b2Filter PhysicsWorld::FilterFor(int layer) {
  b2Filter f;
  // Stores the layer's number, not a bit: 32 layers would not fit in 16 bits as a mask. Layer 20
  // is stored as 20, -1 as 0 and 40 as 31. Mask and group play no part, as ShouldCollide ignores
  // them.
  f.categoryBits = static_cast<uint16>(std::clamp(layer, 0, kLayerCount - 1));
  f.maskBits = 0xFFFF;
  f.groupIndex = 0;
  return f;
}

// Masking with 31 keeps the result a valid row of matrix_ whatever the category bits hold.
int PhysicsWorld::LayerOf(const b2Fixture* f) { return f->GetFilterData().categoryBits & (kLayerCount - 1); }

// Writes both halves of the matrix: turning off 3 against 5 clears bit 5 in row 3 and bit 3 in row
// 5. With a equal to b both writes hit the same bit. Refilter walks every fixture, so it runs only
// if a row changed.
void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  uint32_t ba = 1u << a, bb = 1u << b;
  auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
  uint32_t oldA = matrix_[ua], oldB = matrix_[ub];
  matrix_[ua] = collide ? (matrix_[ua] | bb) : (matrix_[ua] & ~bb);
  matrix_[ub] = collide ? (matrix_[ub] | ba) : (matrix_[ub] & ~ba);
  if (oldA != matrix_[ua] || oldB != matrix_[ub]) Refilter();
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (matrix_[static_cast<size_t>(a)] >> b) & 1u;
}

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
  return (layer >= 0 && layer < kLayerCount) ? matrix_[static_cast<size_t>(layer)] : 0u;
}

// Box2D keeps the filter decision in existing contacts, so without this a changed matrix would not
// affect pairs that already touch or overlap.
void PhysicsWorld::Refilter() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

// SyncTransforms uses body_ of the entries without a null test, so a Rigidbody2D may be listed
// only while it has a body.
void PhysicsWorld::AddBody(Rigidbody2D* rb) { bodies_.push_back(rb); }
void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
  auto it = std::find(bodies_.begin(), bodies_.end(), rb);
  if (it != bodies_.end()) bodies_.erase(it);
}

void PhysicsWorld::QueueJoint(Joint2D* j) {
  if (j->queued_) return;
  j->queued_ = true;
  j->pendingIndex_ = pendingJoints_.size();
  pendingJoints_.push_back(j);
}
// Constant time: the slot is emptied, not erased, so the joints queued after keep their order
// (Box2D solves joints in creation order); FlushPending closes the gaps.
void PhysicsWorld::UnqueueJoint(Joint2D* j) {
  if (!j->queued_) return;
  j->queued_ = false;
  pendingJoints_[j->pendingIndex_] = nullptr;
  // Compacts from the 65th gap on, and only when gaps fill more than half the list: 65 gaps in 100
  // slots do it, 65 in 200 do not. Passing false closes gaps without creating joints.
  if (++pendingGaps_ > 64 && pendingGaps_ * 2 > pendingJoints_.size() && !compacting_) CompactPending(false);
}

// Slides the kept joints down in order and, with create, tries to make each one first. Made and
// hopeless joints leave the queue; those that must wait stay. From A, gap, B, C with only B made,
// the list becomes A, C and C's index becomes 1.
void PhysicsWorld::CompactPending(bool create) {
  compacting_ = true;  // a joint made here may unqueue another: no compaction inside this one
  size_t keep = 0;
  // The size is read again on each pass because TryCreate may queue further joints. Since keep
  // never exceeds i, no unread slot is overwritten.
  for (size_t i = 0; i < pendingJoints_.size(); ++i) {
    Joint2D* j = pendingJoints_[i];
    if (!j) continue;
    if (create && j->TryCreate() != Joint2D::Made::Wait) {
      j->queued_ = false;
      continue;
    }
    j->pendingIndex_ = keep;
    pendingJoints_[keep++] = j;
  }
  pendingJoints_.resize(keep);
  pendingGaps_ = 0;
  compacting_ = false;
}

void PhysicsWorld::QueueReattach(Collider2D* c) { reattach_.emplace_back(c); }

void PhysicsWorld::AddEffector(Effector2D* e) {
  if (std::find(effectors_.begin(), effectors_.end(), e) == effectors_.end()) effectors_.push_back(e);
}
void PhysicsWorld::RemoveEffector(Effector2D* e) {
  effectors_.erase(std::remove(effectors_.begin(), effectors_.end(), e), effectors_.end());
}
bool PhysicsWorld::AnyEffectorPushing() const {
  return std::any_of(effectors_.begin(), effectors_.end(), [](const Effector2D* e) { return e->isActiveAndEnabled() && e->pushing(); });
}

void PhysicsWorld::AddKinematicMove(Rigidbody2D* rb) {
  for (auto& h : kinematicMoves_)
    if (h.get() == rb) return;
  kinematicMoves_.emplace_back(rb);
}

void PhysicsWorld::ReattachColliders() {
  if (reattach_.empty() || world_->IsLocked()) return;
  // Working on a moved-out list lets Attach queue colliders again without disturbing this loop;
  // those wait for the next flush. Handles of destroyed colliders yield null and are skipped.
  auto list = std::move(reattach_);
  reattach_.clear();
  for (auto& h : list)
    if (Collider2D* c = h.get())
      if (c->wanted_ && !c->body_) c->Attach();
}

// Box2D forbids creating objects while locked, so a call from inside a step does nothing. Members
// and colliders come before joints because a joint needs both of its bodies.
void PhysicsWorld::FlushPending() {
  if (world_->IsLocked()) return;
  if (!reseat_.empty()) ReseatLive();
  ReattachColliders();
  // Joints that still wait for a body stay queued, in order.
  if (!pendingJoints_.empty() && !compacting_) CompactPending(true);
}

// ---------------- stepping ----------------

void PhysicsWorld::PhysicsStep(float dt) {
  // Written this way round so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  FlushPending();
  // Indexing stays valid if an Apply call makes effectors_ grow, where iterators would not.
  for (size_t i = 0; i < effectors_.size(); ++i) effectors_[i]->Apply();
  lastDt_ = dt;
  // Raised before Step, so contacts that begin during it carry the same number that
  // AfterPhysicsStep later passes to Deliver.
  ++stepCount_;
  world_->Step(dt, velocityIterations_, positionIterations_);
  EndKinematicMoves();
  SyncTransforms();
}

void PhysicsWorld::AfterPhysicsStep() { contacts_.Deliver(stepCount_); }

// A kinematic move is carried out as a velocity for one step; left in place, the body would glide
// on. The separate flags let a pure turn leave the linear velocity alone, and the reverse.
void PhysicsWorld::EndKinematicMoves() {
  if (kinematicMoves_.empty()) return;
  for (auto& h : kinematicMoves_) {
    Rigidbody2D* rb = h.get();
    if (!rb || !rb->body_) continue;
    if (rb->kinematicMove_) rb->body_->SetLinearVelocity({0, 0});
    if (rb->kinematicTurn_) rb->body_->SetAngularVelocity(0);
    rb->kinematicMove_ = rb->kinematicTurn_ = false;
  }
  kinematicMoves_.clear();
}

void PhysicsWorld::SyncTransforms() {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* b = rb->body_;
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    bool awake = b->IsAwake();
    // A sleeping body is written once more after it falls asleep, then skipped until it wakes,
    // which saves work for resting bodies.
    if (!awake && rb->restSynced_) continue;
    Vec2 p = V(b->GetPosition());
    float r = b->GetAngle() * kRad2Deg;
    Transform& t = rb->gameObject()->transform();
    t.SetWorldPoseFromPhysics(p, r);
    Transform::Interp& in = t.interp;
    if (!rb->interpolate) {
      in.valid = false;
    } else if (!awake || !in.valid) {
      // Fell asleep (or the pose was reset): draw it where it is.
      in = {true, p, p, r, r};
    } else {
      // The last two step poses are kept for drawing in between: after steps ending at x = 1 and x
      // = 2, prevPos is 1 and curPos is 2.
      in.prevPos = in.curPos;
      in.prevRot = in.curRot;
      in.curPos = p;
      in.curRot = r;
    }
    rb->restSynced_ = !awake;
  }
}

// ---------------- queries ----------------

int PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask, RaycastHit2D* hits,
                          int maxHits, bool hitTriggers) {
  if (!hits || maxHits <= 0) return 0;
  float len = direction.Length();
  // The negated test also catches a NaN length. A direction this short cannot be normalised, so
  // the answer is no hits.
  if (!(len > 1e-9f) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return 0;
  // A negative or NaN distance becomes 0, which still finds shapes around the origin, and an
  // infinite one is cut to 1e6 to keep the end point finite.
  if (!(distance >= 0)) distance = 0;
  distance = std::min(distance, 1e6f);
  FlushPending();
  Vec2 d = direction / len;
  rayScratch_.clear();

  struct RayCb : b2RayCastCallback {
    std::vector<RayHitScratch>* out;
    uint32_t mask;
    bool triggers;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
      Collider2D* c = ColliderOf(f);
      // Returning -1 makes Box2D ignore the fixture and carry on. Returning 1 below leaves the ray
      // unclipped, so farther fixtures are reported too, in no set order.
      if (!c || !(LayerBit(LayerOf(f)) & mask) || (!triggers && f->IsSensor())) return -1.0f;
      out->push_back({c, V(p), V(n), fraction});
      return 1.0f;
    }
  } cb;
  cb.out = &rayScratch_;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  Vec2 end = origin + d * distance;
  // Box2D does not accept a zero-length ray, so distance 0 relies on the start query alone.
  if (distance > 0) world_->RayCast(&cb, B(origin), B(end));

  // Box2D does not report shapes the ray starts in.
  struct StartCb : b2QueryCallback {
    std::vector<RayHitScratch>* out;
    uint32_t mask;
    bool triggers;
    b2Vec2 p;
    Vec2 n;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!c || (!triggers && f->IsSensor())) return true;
      if ((LayerBit(LayerOf(f)) & mask) && f->TestPoint(p)) out->push_back({c, V(p), n, 0.0f});
      return true;
    }
  } sc;
  sc.out = &rayScratch_;
  sc.mask = layerMask;
  sc.triggers = hitTriggers;
  sc.p = B(origin);
  // A ray starting inside a shape crosses no surface, so its hit gets the reversed ray direction
  // as normal and fraction 0.
  sc.n = -d;
  // The tiny box only gathers candidates by their bounds; TestPoint makes the exact decision.
  b2AABB box;
  box.lowerBound = B(origin - Vec2{1e-4f, 1e-4f});
  box.upperBound = B(origin + Vec2{1e-4f, 1e-4f});
  world_->QueryAABB(&sc, box);

  // Sorting before the cut to maxHits is what makes the returned hits the nearest ones. Hits at
  // equal fractions keep the order they were found in.
  std::stable_sort(rayScratch_.begin(), rayScratch_.end(),
                   [](const RayHitScratch& a, const RayHitScratch& b) { return a.fraction < b.fraction; });
  int n = 0;
  for (size_t i = 0; i < rayScratch_.size() && n < maxHits; ++i) {
    const RayHitScratch& h = rayScratch_[i];
    bool seen = false;
    for (int k = 0; k < n && !seen; ++k) seen = hits[k].collider == h.collider;
    if (seen) continue;  // a collider of several shapes counts once, at its nearest point
    RaycastHit2D& o = hits[n++];
    o.collider = h.collider;
    o.rigidbody = h.collider->attachedRigidbody();
    o.point = h.point;
    o.normal = h.normal;
    o.fraction = h.fraction;
    // Fractions run along the clamped distance: 0.25 of a ray 8 long is 2.
    o.distance = h.fraction * distance;
  }
  return n;
}

int PhysicsWorld::OverlapCircle(Vec2 centre, float radius, uint32_t layerMask, Collider2D** out, int maxCount) {
  if (!out || maxCount <= 0 || !(radius >= 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return 0;
  FlushPending();
  overlapScratch_.clear();
  struct Cb : b2QueryCallback {
    std::vector<Collider2D*>* out;
    uint32_t mask;
    b2CircleShape circle;
    b2Transform ident;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!c || !(LayerBit(LayerOf(f)) & mask)) return true;
      // Comes before the shape test, so a collider made of several fixtures is listed once and its
      // other fixtures cost no further test.
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      const b2Shape* s = f->GetShape();
      const b2Transform& xf = f->GetBody()->GetTransform();
      // A chain shape has one child per edge, so each must be tested; circles and polygons have
      // one child.
      for (int32 i = 0; i < s->GetChildCount(); ++i)
        if (b2TestOverlap(&circle, 0, s, i, ident, xf)) {
          out->push_back(c);
          break;
        }
      return true;
    }
  } cb;
  cb.out = &overlapScratch_;
  cb.mask = layerMask;
  cb.circle.m_p = B(centre);
  // A zero radius still tests a tiny disc rather than an empty shape.
  cb.circle.m_radius = std::max(radius, 1e-6f);
  cb.ident.SetIdentity();
  b2AABB box;
  box.lowerBound = B(centre - Vec2{radius, radius});
  box.upperBound = B(centre + Vec2{radius, radius});
  world_->QueryAABB(&cb, box);
  // Results come in the order Box2D visits them, not by distance, so with more overlaps than
  // maxCount the ones kept are not necessarily the closest.
  int n = std::min(maxCount, static_cast<int>(overlapScratch_.size()));
  for (int i = 0; i < n; ++i) out[i] = overlapScratch_[static_cast<size_t>(i)];
  return n;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 p, uint32_t layerMask) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
  FlushPending();
  struct Cb : b2QueryCallback {
    uint32_t mask;
    b2Vec2 p;
    Collider2D* hit = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      // Triggers count here, as in OverlapCircle. Edge and chain shapes have no inside, so
      // TestPoint never finds them.
      if (c && (LayerBit(LayerOf(f)) & mask) && f->TestPoint(p)) {
        hit = c;
        // Returning false ends the query at the first match; where colliders overlap, which one is
        // returned depends on Box2D's visiting order.
        return false;
      }
      return true;
    }
  } cb;
  cb.mask = layerMask;
  cb.p = B(p);
  b2AABB box;
  box.lowerBound = B(p - Vec2{1e-4f, 1e-4f});
  box.upperBound = B(p + Vec2{1e-4f, 1e-4f});
  world_->QueryAABB(&cb, box);
  return cb.hit;
}

}  // namespace eng
