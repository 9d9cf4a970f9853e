#include "engine/physics/contact_tracker.hpp"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/physics/collider_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace eng {

namespace {
enum Kind { kEnter, kStay, kExit };
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
Vec2 V(const b2Vec2& v) { return {v.x, v.y}; }
Vec2 BodyVelocity(const Collider2D* c) {
  b2Body* b = c ? c->body() : nullptr;
  return b ? V(b->GetLinearVelocity()) : Vec2{};
}
}  // namespace

ContactTracker::ContactTracker() { scratch_.contacts.reserve(8); }
ContactTracker::~ContactTracker() = default;

ContactTracker::Pair* ContactTracker::Find(const Collider2D* a, const Collider2D* b, bool& swapped) {
  // Newest first: a pair that ended and began again within one step must match the new one.
  for (size_t i = pairs_.size(); i-- > 0;) {
    Pair& p = pairs_[i];
    if (p.ended) continue;
    if (!p.a || !p.b) {
      p.ended = true;  // a side died while dormant: its address may come back as a new collider
      continue;
    }
    if (p.rawA == a && p.rawB == b) { swapped = false; return &p; }
    if (p.rawA == b && p.rawB == a) { swapped = true; return &p; }
  }
  return nullptr;
}

void ContactTracker::Begin(b2Contact* c, uint64_t step) {
  Collider2D* ca = ColliderOf(c->GetFixtureA());
  Collider2D* cb = ColliderOf(c->GetFixtureB());
  if (!ca || !cb) return;
  bool swapped = false;
  if (Pair* p = Find(ca, cb, swapped)) {
    ++p->touching;
    if (p->stored < kStoredContacts) p->contacts[static_cast<size_t>(p->stored++)] = c;
    p->dormant = false;  // a rebuilt shape found its partner again: no new enter
    return;
  }
  Pair np;
  np.rawA = ca;
  np.rawB = cb;
  np.a = Handle<Collider2D>(ca);
  np.b = Handle<Collider2D>(cb);
  np.trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
  np.beganStep = step;
  np.touching = 1;
  np.stored = 1;
  np.contacts[0] = c;
  pairs_.push_back(std::move(np));

  Event e;
  e.enter = true;
  e.trigger = pairs_.back().trigger;
  e.a = pairs_.back().a;
  e.b = pairs_.back().b;
  // BeginContact runs before the solver: these are the velocities of the approach.
  e.relVel = V(c->GetFixtureB()->GetBody()->GetLinearVelocity()) - V(c->GetFixtureA()->GetBody()->GetLinearVelocity());
  if (!e.trigger) {
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    e.normal = V(wm.normal);
    e.count = std::min(c->GetManifold()->pointCount, 2);
    for (int i = 0; i < e.count; ++i) e.points[static_cast<size_t>(i)] = V(wm.points[i]);
  }
  events_.push_back(std::move(e));
}

void ContactTracker::End(b2Contact* c) {
  Collider2D* ca = ColliderOf(c->GetFixtureA());
  Collider2D* cb = ColliderOf(c->GetFixtureB());
  if (!ca || !cb) return;
  bool swapped = false;
  Pair* p = Find(ca, cb, swapped);
  if (!p) return;
  for (int i = 0; i < p->stored; ++i)
    if (p->contacts[static_cast<size_t>(i)] == c) {
      p->contacts[static_cast<size_t>(i)] = p->contacts[static_cast<size_t>(p->stored - 1)];
      --p->stored;
      break;
    }
  if (--p->touching > 0) return;
  p->touching = 0;
  if (rebuilding_ && (p->rawA == rebuilding_ || p->rawB == rebuilding_)) {
    p->dormant = true;  // decided after the next step
    return;
  }
  p->ended = true;
  Event e;
  e.enter = false;
  e.trigger = p->trigger;
  e.a = p->a;
  e.b = p->b;
  e.relVel = V(c->GetFixtureB()->GetBody()->GetLinearVelocity()) - V(c->GetFixtureA()->GetBody()->GetLinearVelocity());
  if (swapped) e.relVel = -e.relVel;
  events_.push_back(std::move(e));
}

void ContactTracker::Clear() {
  pairs_.clear();
  events_.clear();
}

void ContactTracker::CollectTriggerContacts(const GameObject* go, std::vector<Collider2D*>& out) const {
  for (const Pair& p : pairs_) {
    if (p.ended || p.dormant || !p.trigger) continue;
    Collider2D* a = p.a.get();
    Collider2D* b = p.b.get();
    if (!a || !b) continue;
    if (a->gameObject() == go && a->isTrigger) out.push_back(b);
    else if (b->gameObject() == go && b->isTrigger) out.push_back(a);
  }
}

// ---------------- delivery ----------------

namespace {
// The components of the collider's object, then those of its body's object if that differs.
template <typename F>
void ForReceivers(Collider2D* self, F&& call) {
  GameObject* go = self->gameObject();
  Rigidbody2D* rb = self->attachedRigidbody();
  GameObject* rbGo = rb ? rb->gameObject() : nullptr;
  for (GameObject* g : {go, rbGo == go ? nullptr : rbGo}) {
    if (!g || !g->activeInHierarchy()) continue;
    // A handler that switches its own object off stops the rest of its components' calls.
    const auto& comps = g->components();
    for (size_t i = 0; i < comps.size() && g->activeSelf(); ++i) call(comps[i].get());
  }
}
}  // namespace

void ContactTracker::SendCollision(Collider2D* self, Collider2D* other, int kind) {
  Collision2D& col = scratch_;
  col.collider = other;
  col.otherCollider = self;
  col.rigidbody = other->attachedRigidbody();
  col.otherRigidbody = self->attachedRigidbody();
  col.gameObject = other->gameObject();
  ForReceivers(self, [&](Component* c) {
    if (kind == kEnter) c->OnCollisionEnter2D(col);
    else if (kind == kStay) c->OnCollisionStay2D(col);
    else c->OnCollisionExit2D(col);
  });
}

void ContactTracker::SendTrigger(Collider2D* self, Collider2D* other, int kind) {
  ForReceivers(self, [&](Component* c) {
    if (kind == kEnter) c->OnTriggerEnter2D(other);
    else if (kind == kStay) c->OnTriggerStay2D(other);
    else c->OnTriggerExit2D(other);
  });
}

void ContactTracker::Dispatch(Event& e) {
  int kind = e.enter ? kEnter : kExit;
  // Each side checks again: the first side's handlers may destroy or disable the other.
  for (int side = 0; side < 2; ++side) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (!a || !b) return;  // destroyed before delivery
    Collider2D* self = side == 0 ? a : b;
    Collider2D* other = side == 0 ? b : a;
    if (e.trigger) {
      SendTrigger(self, other, kind);
      continue;
    }
    float s = side == 0 ? 1.0f : -1.0f;  // normals point at the receiver
    scratch_.contacts.clear();
    for (int i = 0; i < e.count; ++i) scratch_.contacts.push_back({e.points[static_cast<size_t>(i)], e.normal * -s});
    scratch_.relativeVelocity = e.relVel * s;
    SendCollision(self, other, kind);
  }
}

void ContactTracker::Stay(Pair& p) {
  // Handlers may end this pair (its fields change in place; pairs_ only shrinks after
  // delivery), so the second side checks again.
  Collider2D* a = p.a.get();
  Collider2D* b = p.b.get();
  if (!a || !b) return;
  if (p.trigger) {
    SendTrigger(a, b, kStay);
    a = p.a.get(), b = p.b.get();
    if (a && b && !p.ended && p.touching > 0) SendTrigger(b, a, kStay);
    return;
  }
  // Points once per pair, normals towards a; b gets them flipped.
  scratch_.contacts.clear();
  for (int k = 0; k < p.stored; ++k) {
    b2Contact* c = p.contacts[static_cast<size_t>(k)];
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    Vec2 n = V(wm.normal);  // from Box2D's fixture A to B
    if (ColliderOf(c->GetFixtureA()) == a) n = -n;
    int cnt = std::min(c->GetManifold()->pointCount, 2);
    for (int i = 0; i < cnt; ++i) scratch_.contacts.push_back({V(wm.points[i]), n});
  }
  Vec2 rel = BodyVelocity(b) - BodyVelocity(a);
  scratch_.relativeVelocity = rel;
  SendCollision(a, b, kStay);
  a = p.a.get(), b = p.b.get();
  if (!a || !b || p.ended || p.touching <= 0) return;
  for (ContactPoint2D& cp : scratch_.contacts) cp.normal = -cp.normal;
  scratch_.relativeVelocity = -rel;
  SendCollision(b, a, kStay);
}

void ContactTracker::DrainEvents(size_t& next) {
  while (next < events_.size()) {
    Event e = std::move(events_[next++]);  // handlers may queue more (exits of disabled colliders)
    Dispatch(e);
  }
}

void ContactTracker::Deliver(uint64_t step) {
  if (delivering_) return;
  delivering_ = true;
  // Pairs that lost their shapes to a rebuild and did not find them again have ended.
  for (Pair& p : pairs_)
    if (p.dormant && !p.ended) {
      p.ended = true;
      p.dormant = false;
      Event e;
      e.trigger = p.trigger;
      e.a = p.a;
      e.b = p.b;
      events_.push_back(std::move(e));
    }
  size_t next = 0;
  DrainEvents(next);
  for (size_t i = 0; i < pairs_.size(); ++i) {
    Pair& p = pairs_[i];
    if (p.ended || p.dormant || p.beganStep >= step || p.touching <= 0) continue;
    Stay(p);
  }
  DrainEvents(next);
  events_.clear();
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const Pair& p) { return p.ended; }), pairs_.end());
  delivering_ = false;
}

}  // namespace eng
