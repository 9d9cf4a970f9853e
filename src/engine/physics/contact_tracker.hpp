#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/physics/physics_types.hpp"

class b2Contact;

namespace eng {

// Turns Box2D's per-shape contact callbacks into per-collider-pair events. Box2D callbacks
// only record here; Deliver hands the events to components between steps, in the order
// Box2D reported them, then the stays in the order the pairs began.
class ContactTracker {
 public:
  ContactTracker();
  ~ContactTracker();
  void Begin(b2Contact* c, uint64_t step);
  void End(b2Contact* c);
  // Shapes of `c` are being rebuilt: contacts that end until the next step are not exits
  // unless they fail to come back.
  void BeginRebuild(const Collider2D* c) { rebuilding_ = c; }
  void EndRebuild() { rebuilding_ = nullptr; }
  void Deliver(uint64_t step);
  void Clear();

  // Appends the colliders touching a trigger collider of `go` (each pair once).
  void CollectTriggerContacts(const GameObject* go, std::vector<Collider2D*>& out) const;
  size_t pairCount() const { return pairs_.size(); }

 private:
  static constexpr int kStoredContacts = 4;
  struct Pair {
    Collider2D* rawA;  // identity only, never dereferenced without the handle
    Collider2D* rawB;
    Handle<Collider2D> a, b;
    bool trigger = false;
    bool ended = false;
    bool dormant = false;  // lost its contacts while a side was rebuilt
    uint64_t beganStep = 0;
    int touching = 0;
    int stored = 0;
    std::array<b2Contact*, kStoredContacts> contacts{};
  };
  struct Event {
    bool enter = false;
    bool trigger = false;
    Handle<Collider2D> a, b;
    Vec2 relVel;  // b's velocity minus a's
    Vec2 normal;  // a to b
    int count = 0;
    std::array<Vec2, 2> points;
  };
  Pair* Find(const Collider2D* a, const Collider2D* b, bool& swapped);
  void Dispatch(Event& e);
  void Stay(Pair& p);
  void SendCollision(Collider2D* self, Collider2D* other, int kind);
  void SendTrigger(Collider2D* self, Collider2D* other, int kind);
  void DrainEvents(size_t& next);

  std::vector<Pair> pairs_;
  std::vector<Event> events_;
  const Collider2D* rebuilding_ = nullptr;
  bool delivering_ = false;
  Collision2D scratch_;
};

}  // namespace eng
