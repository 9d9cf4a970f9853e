#pragma once
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/contact_tracker.hpp"
#include "engine/physics/physics_types.hpp"

namespace eng {

class PhysicsWorld;
class Joint2D;
class Effector2D;

// Base of the components that hold Box2D objects, so a world that goes away first can cut
// them loose instead of leaving them with dangling pointers.
class PhysicsMember {
 public:
  virtual ~PhysicsMember() = default;

 protected:
  PhysicsWorld* world_ = nullptr;
  void JoinWorld();
  void LeaveWorld();
  virtual void OnWorldGone() = 0;
  // After a restart of the world, for members that were live: build the Box2D side again.
  virtual void Reseat() {}

 private:
  friend class PhysicsWorld;
  size_t memberIndex_ = SIZE_MAX;
};

// The Box2D world of the running engine and the bridge between it and the components:
// steps it, writes body poses into transforms, hands out contact and trigger events,
// answers ray casts and overlap queries, and keeps the 32-layer collision matrix.
class PhysicsWorld : public Subsystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the current runtime, created on first use.
  static PhysicsWorld& Get();
  // Box2D's own timing of each step's phases (b2World::GetProfile), off unless asked for:
  // a benchmark comparing against the raw step turns it on. Process-wide.
  static void SetStepProfiling(bool on);
  static bool stepProfiling();

  void SetGravity(Vec2 g);
  Vec2 gravity() const;
  void SetIterations(int velocityIterations, int positionIterations);
  int velocityIterations() const { return velocityIterations_; }
  int positionIterations() const { return positionIterations_; }

  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;
  uint32_t LayerCollisionMask(int layer) const;

  // Every collider the segment crosses (triggers too unless hitTriggers is false), nearest
  // first, at most maxHits. Origin in world units. A collider the ray starts in is hit at
  // distance 0.
  int Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask, RaycastHit2D* hits, int maxHits,
              bool hitTriggers = true);
  // Colliders whose shape overlaps the circle (exact test), each once.
  int OverlapCircle(Vec2 centre, float radius, uint32_t layerMask, Collider2D** out, int maxCount);
  Collider2D* OverlapPoint(Vec2 p, uint32_t layerMask = kAllLayers);

  // Subsystem: one world step and the pose sync, then the queued events.
  void PhysicsStep(float dt) override;
  void AfterPhysicsStep() override;

  // A new Box2D world in place of the old one. What is live now is seated again, in creation
  // order and moving as it was, at the next FlushPending: after whatever the caller builds
  // next (a level), as in a fresh process where the level came first. Box2D's internal order
  // (proxies, contacts) then depends only on what is in play, not on what was before, so a
  // level started this way plays the same each time. Not during a step.
  void Restart();

  // Creates joints that wait for their bodies and re-seats colliders whose body went away.
  // Runs before every step and query; call it to have joints exist sooner.
  void FlushPending();

  b2World& world() { return *world_; }
  uint64_t stepCount() const { return stepCount_; }
  bool locked() const { return world_->IsLocked(); }
  // The static body that world-anchored joints hang from.
  b2Body* groundBody() const { return ground_; }

  // For the components of this module. A fixture's filter carries its layer number in
  // categoryBits (Box2D's filter bits are 16 wide; the matrix here is 32 by 32).
  static b2Filter FilterFor(int layer);
  static int LayerOf(const b2Fixture* f);
  void AddBody(Rigidbody2D* rb);
  void RemoveBody(Rigidbody2D* rb);
  void QueueJoint(Joint2D* j);
  void UnqueueJoint(Joint2D* j);
  void QueueReattach(Collider2D* c);
  // Seats colliders whose body went away on the next body up, or on one of their own.
  void ReattachColliders();
  void AddEffector(Effector2D* e);
  void RemoveEffector(Effector2D* e);
  // Whether an active and enabled effector pushed a body in the last physics step: its own
  // list, instead of a walk of the whole scene for them.
  bool AnyEffectorPushing() const;
  void AddKinematicMove(Rigidbody2D* rb);
  ContactTracker& contacts() { return contacts_; }
  float lastStep() const { return lastDt_; }

 private:
  friend class PhysicsMember;
  struct Listener;
  friend struct Listener;
  void SyncTransforms();
  void MakeWorld();
  void ReseatLive();
  void Refilter();
  void EndKinematicMoves();
  // Closes the gaps UnqueueJoint leaves; with `create`, makes the joints whose bodies exist.
  void CompactPending(bool create);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  ContactTracker contacts_;
  b2Body* ground_ = nullptr;
  int velocityIterations_ = 8;
  int positionIterations_ = 3;
  uint64_t stepCount_ = 0;
  float lastDt_ = 0.02f;
  std::array<uint32_t, kLayerCount> matrix_;

  std::vector<PhysicsMember*> members_;
  std::vector<Rigidbody2D*> bodies_;  // creation order: parents are written before children
  std::vector<Joint2D*> pendingJoints_;  // null where a joint left the queue
  size_t pendingGaps_ = 0;
  bool compacting_ = false;
  std::vector<Handle<Collider2D>> reattach_;
  std::vector<Effector2D*> effectors_;
  std::vector<Handle<Rigidbody2D>> kinematicMoves_;
  // Left by Restart for the next FlushPending.
  struct Reseat {
    Handle<Component> member;
    bool moving = false;
    Vec2 velocity;
    float spin = 0;
    bool awake = true;
  };
  std::vector<Reseat> reseat_;

  struct RayHitScratch {
    Collider2D* collider;
    Vec2 point, normal;
    float fraction;
  };
  std::vector<RayHitScratch> rayScratch_;
  std::vector<Collider2D*> overlapScratch_;
};

}  // namespace eng
