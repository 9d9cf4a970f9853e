#include "game/level/settle.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/effector_2d.hpp"
#include "game/layers.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/gadgets.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"

namespace game {

namespace {

// Joints are solved softly: a chain may stretch a little under a heavy ball.
constexpr float kStretch = 1.05f;
constexpr float kSlack = 0.25f;
// Contacts begin a little before shapes touch.
constexpr float kContactMargin = 0.15f;
constexpr float kInf = std::numeric_limits<float>::infinity();
// Slower than this counts as resting even while awake: a ball wedged between two grounds is
// never put to sleep, because its contacts never stop correcting.
constexpr float kRestSpeed = 0.05f;  // world units a second
constexpr float kRestSpin = 0.1f;    // radians a second

struct Box {
  b2Vec2 lo, hi;
};

Box BodyBox(const b2Body* b) {
  Box box{{kInf, kInf}, {-kInf, -kInf}};
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    for (int32 c = 0; c < s->GetChildCount(); ++c) {
      b2AABB a;
      s->ComputeAABB(&a, b->GetTransform(), c);
      box.lo = b2Min(box.lo, a.lowerBound);
      box.hi = b2Max(box.hi, a.upperBound);
    }
  }
  box.lo -= b2Vec2(kContactMargin, kContactMargin);
  box.hi += b2Vec2(kContactMargin, kContactMargin);
  return box;
}

float DistanceToBox(b2Vec2 p, const Box& b) {
  float dx = std::max({b.lo.x - p.x, 0.0f, p.x - b.hi.x});
  float dy = std::max({b.lo.y - p.y, 0.0f, p.y - b.hi.y});
  return std::hypot(dx, dy);
}

// How far any point of the body's shapes lies from a point given in the body's own frame.
float Extent(const b2Body* b, b2Vec2 local) {
  float r = 0;
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    switch (s->GetType()) {
      case b2Shape::e_circle: {
        auto* c = static_cast<const b2CircleShape*>(s);
        r = std::max(r, (c->m_p - local).Length() + c->m_radius);
        break;
      }
      case b2Shape::e_polygon: {
        auto* p = static_cast<const b2PolygonShape*>(s);
        for (int32 i = 0; i < p->m_count; ++i) r = std::max(r, (p->m_vertices[i] - local).Length() + p->m_radius);
        break;
      }
      case b2Shape::e_edge: {
        auto* e = static_cast<const b2EdgeShape*>(s);
        r = std::max({r, (e->m_vertex1 - local).Length(), (e->m_vertex2 - local).Length()});
        break;
      }
      default:
        return kInf;
    }
  }
  return r;
}

// A disc every point of a body stays in.
struct Disc {
  b2Vec2 centre;
  float radius;
};

struct Reach {
  std::vector<Disc> discs;  // the body lies in all of them; none known means anywhere
  bool CanTouch(const Box& b) const {
    if (discs.empty()) return true;
    for (auto& d : discs)
      if (DistanceToBox(d.centre, b) > d.radius) return false;
    return true;
  }
};

bool AtRest(const b2Body* b) {
  return !b->IsAwake() || (b->GetLinearVelocity().Length() < kRestSpeed && std::fabs(b->GetAngularVelocity()) < kRestSpin);
}

bool IsFixed(const b2Body* b) {
  if (b->GetType() == b2_staticBody) return true;
  return b->GetType() == b2_kinematicBody && b->GetLinearVelocity().LengthSquared() == 0 && b->GetAngularVelocity() == 0;
}

using JointFilter = std::function<bool(b2Joint*)>;
using ReachMap = std::unordered_map<const b2Body*, Reach>;

// Every moving body's discs: shortest paths over the joints `use` keeps, from each fixed joint
// point, through the bodies (a rigid body keeps the distances between its points) and across
// joints (a hinge joins two points, a distance joint keeps them within its longest length).
ReachMap Bounds(b2World& w, const JointFilter& use) {
  struct Node {
    b2Body* body;
    b2Vec2 local;
  };
  struct Edge {
    int to;
    float cost;
  };
  std::vector<Node> nodes;
  std::vector<std::vector<Edge>> edges;
  auto add = [&](b2Body* b, b2Vec2 local) {
    nodes.push_back({b, local});
    edges.emplace_back();
    return static_cast<int>(nodes.size()) - 1;
  };
  for (b2Joint* j = w.GetJointList(); j; j = j->GetNext()) {
    if (!j->IsEnabled() || !use(j)) continue;
    b2Vec2 la, lb;
    float len = 0;
    switch (j->GetType()) {
      case e_revoluteJoint:
        la = static_cast<b2RevoluteJoint*>(j)->GetLocalAnchorA();
        lb = static_cast<b2RevoluteJoint*>(j)->GetLocalAnchorB();
        break;
      case e_weldJoint:
        la = static_cast<b2WeldJoint*>(j)->GetLocalAnchorA();
        lb = static_cast<b2WeldJoint*>(j)->GetLocalAnchorB();
        break;
      case e_distanceJoint: {
        auto* d = static_cast<b2DistanceJoint*>(j);
        if (!(d->GetMaxLength() < 1e6f)) continue;
        la = d->GetLocalAnchorA();
        lb = d->GetLocalAnchorB();
        len = d->GetMaxLength();
        break;
      }
      default:
        continue;  // no bound from this joint
    }
    int a = add(j->GetBodyA(), la), b = add(j->GetBodyB(), lb);
    edges[static_cast<size_t>(a)].push_back({b, len * kStretch});
    edges[static_cast<size_t>(b)].push_back({a, len * kStretch});
  }
  std::unordered_map<const b2Body*, std::vector<int>> byBody;
  for (size_t i = 0; i < nodes.size(); ++i) byBody[nodes[i].body].push_back(static_cast<int>(i));
  for (auto& [body, list] : byBody)
    for (int a : list)
      for (int b : list)
        if (a != b)
          edges[static_cast<size_t>(a)].push_back(
              {b, (nodes[static_cast<size_t>(a)].local - nodes[static_cast<size_t>(b)].local).Length() * kStretch});

  ReachMap out;
  std::vector<b2Vec2> centres;
  for (size_t s = 0; s < nodes.size(); ++s) {
    if (!IsFixed(nodes[s].body)) continue;
    b2Vec2 c = nodes[s].body->GetWorldPoint(nodes[s].local);
    bool seen = false;
    for (auto& o : centres) seen |= (o - c).LengthSquared() < 1e-6f;
    if (seen) continue;
    centres.push_back(c);
    // Every fixed point at this place starts a path.
    std::vector<float> dist(nodes.size(), kInf);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    for (size_t k = 0; k < nodes.size(); ++k)
      if (IsFixed(nodes[k].body) && (nodes[k].body->GetWorldPoint(nodes[k].local) - c).LengthSquared() < 1e-6f) {
        dist[k] = 0;
        q.push({0.0f, static_cast<int>(k)});
      }
    while (!q.empty()) {
      auto [d, n] = q.top();
      q.pop();
      if (d > dist[static_cast<size_t>(n)]) continue;
      if (IsFixed(nodes[static_cast<size_t>(n)].body) && d > 0) continue;  // other fixed points start their own
      for (auto& e : edges[static_cast<size_t>(n)]) {
        float nd = d + e.cost;
        if (nd < dist[static_cast<size_t>(e.to)]) {
          dist[static_cast<size_t>(e.to)] = nd;
          q.push({nd, e.to});
        }
      }
    }
    for (auto& [body, list] : byBody) {
      if (IsFixed(body)) continue;
      float best = kInf;
      for (int k : list) {
        float d = dist[static_cast<size_t>(k)];
        if (d < kInf) best = std::min(best, d + Extent(body, nodes[static_cast<size_t>(k)].local));
      }
      if (best < kInf) out[body].discs.push_back({c, best + kSlack});
    }
  }
  return out;
}

// The segments of ropes a swipe can still cut, rope by rope.
std::vector<std::vector<const b2Body*>> CuttableRopes(eng::GameObject* level) {
  std::vector<std::vector<const b2Body*>> out;
  for (Rope* rope : level->GetComponentsInChildren<Rope>(false)) {
    if (rope->cut()) continue;
    std::vector<const b2Body*> segs;
    for (auto& h : rope->segmentRBs) {
      eng::Rigidbody2D* rb = h.get();
      if (!rb || !rb->gameObject()->activeInHierarchy() || rb->gameObject()->layer() != layer::Rope) continue;
      if (b2Body* b = rb->body(); b && b->IsEnabled()) segs.push_back(b);
    }
    if (!segs.empty()) out.push_back(std::move(segs));
  }
  return out;
}

bool Contains(const std::vector<const b2Body*>& v, const b2Body* b) { return std::find(v.begin(), v.end(), b) != v.end(); }

}  // namespace

bool PinsOutOfReach(eng::GameObject* level, MoreCuts cuts) {
  if (!level) return false;
  if (GadgetsBusy(*level)) return false;
  // Forces that act without contact move what is in their area; what rests outside it stays
  // at rest, and whatever rolls in later is moving, so an empty area changes nothing.
  for (auto* root : eng::Runtime::Get().scene.roots())
    for (auto* e : root->GetComponentsInChildren<eng::Effector2D>(false))
      if (e->isActiveAndEnabled() && e->pushing()) return false;
  b2World& w = eng::PhysicsWorld::Get().world();

  std::vector<Box> pins;
  std::vector<const b2Body*> standing;
  for (Pin* p : level->GetComponentsInChildren<Pin>(false)) {
    if (p->isDead) continue;
    auto* rb = p->GetComponent<eng::Rigidbody2D>();
    b2Body* b = rb ? rb->body() : nullptr;
    if (!b || !b->IsEnabled()) continue;
    if (!AtRest(b)) return false;
    standing.push_back(b);
    pins.push_back(BodyBox(b));
  }
  if (pins.empty()) return false;  // nothing left to knock: the outcome is the game's to call

  // A rope that can still be cut holds nothing for good: what hangs on it is bounded only by
  // its other joints, and is counted as moving. Its own segments stay on the rope's anchors,
  // because a cut removes the links between the cut and the loose end.
  auto ropes = cuts == MoreCuts::Possible ? CuttableRopes(level) : std::vector<std::vector<const b2Body*>>{};
  auto onRope = [&](const b2Body* b) -> const std::vector<const b2Body*>* {
    for (auto& r : ropes)
      if (Contains(r, b)) return &r;
    return nullptr;
  };
  ReachMap bounds = Bounds(w, [&](b2Joint* j) { return !onRope(j->GetBodyA()) && !onRope(j->GetBodyB()); });
  // A mover's parts stay within its sweep, and it always counts as moving, pausing or not.
  std::vector<const b2Body*> movers;
  for (const MoverBound& m : MoverBounds(*level))
    for (auto* c : m.object->GetComponentsInChildren<eng::Collider2D>(false)) {
      const b2Body* b = c->body();
      if (!b || !b->IsEnabled() || Contains(movers, b)) continue;
      float r = Extent(b, b->GetLocalPoint({m.object->transform().position().x, m.object->transform().position().y}));
      if (!(r < kInf)) continue;
      movers.push_back(b);
      bounds[b] = Reach{{Disc{{m.centre.x, m.centre.y}, m.radius + r + kSlack}}};
    }
  std::vector<const b2Body*> freed;
  for (auto& r : ropes) {
    auto own = [&](const b2Body* b) { return Contains(r, b) || IsFixed(b); };
    ReachMap ropeBounds = Bounds(w, [&](b2Joint* j) { return own(j->GetBodyA()) && own(j->GetBodyB()); });
    for (const b2Body* seg : r) {
      auto it = ropeBounds.find(seg);
      bounds[seg] = it == ropeBounds.end() ? Reach{} : it->second;
      freed.push_back(seg);
    }
    for (b2Joint* j = w.GetJointList(); j; j = j->GetNext()) {
      const b2Body *a = j->GetBodyA(), *b = j->GetBodyB();
      if (Contains(r, a) && !IsFixed(b)) freed.push_back(b);
      if (Contains(r, b) && !IsFixed(a)) freed.push_back(a);
    }
  }
  const Reach anywhere;
  auto reachOf = [&](const b2Body* b) -> const Reach& {
    auto it = bounds.find(b);
    return it == bounds.end() ? anywhere : it->second;
  };
  // A ball already counted lost, or a free body that has dropped below everything fixed,
  // falls on for good: nothing is left under it to send it back up.
  std::vector<const b2Body*> gone;
  for (BowlingBall* ball : level->GetComponentsInChildren<BowlingBall>(false))
    if (ball->isDead)
      if (auto* rb = ball->GetComponent<eng::Rigidbody2D>(); rb && rb->body()) gone.push_back(rb->body());
  float floor = kInf;
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext())
    if (b->IsEnabled() && IsFixed(b) && b->GetFixtureList()) floor = std::min(floor, BodyBox(b).lo.y);
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext())
    if (b->IsEnabled() && !IsFixed(b) && !b->GetJointList() && b->GetGravityScale() > 0 && BodyBox(b).hi.y < floor)
      gone.push_back(b);
  // Bodies that move, and the sleeping ones they may wake, until no more join.
  std::vector<const b2Body*> moving, sleeping;
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (!b->IsEnabled() || (IsFixed(b) && !Contains(movers, b))) continue;
    if (Contains(standing, b) || Contains(gone, b)) continue;
    (!AtRest(b) || Contains(freed, b) || Contains(movers, b) ? moving : sleeping).push_back(b);
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < sleeping.size();) {
      Box box = BodyBox(sleeping[i]);
      bool woken = std::any_of(moving.begin(), moving.end(), [&](const b2Body* m) { return reachOf(m).CanTouch(box); });
      if (woken) {
        moving.push_back(sleeping[i]);
        sleeping.erase(sleeping.begin() + static_cast<std::ptrdiff_t>(i));
        grew = true;
      } else {
        ++i;
      }
    }
  }
  for (const b2Body* m : moving) {
    const Reach& r = reachOf(m);
    if (r.discs.empty()) return false;
    for (auto& p : pins)
      if (r.CanTouch(p)) return false;
  }
  // A hanger hangs what enters it on a new rope: that rope must stay clear of the pins too.
  for (RopeHanger* h : level->GetComponentsInChildren<RopeHanger>(false)) {
    if (!h->ropeTemplate) continue;
    b2Vec2 at{h->transform()->position().x, h->transform()->position().y};
    float length = 0;
    for (auto* box : h->ropeTemplate->GetComponentsInChildren<eng::BoxCollider2D>(true))
      length += std::max(box->size.x, box->size.y);
    float trigger = 0;
    for (auto* c : h->gameObject()->GetComponents<eng::CircleCollider2D>()) trigger = std::max(trigger, c->radius);
    Box zone{{at.x - trigger - kContactMargin, at.y - trigger - kContactMargin},
             {at.x + trigger + kContactMargin, at.y + trigger + kContactMargin}};
    bool reached = std::any_of(moving.begin(), moving.end(), [&](const b2Body* m) { return reachOf(m).CanTouch(zone); });
    if (!reached) continue;
    if (cuts == MoreCuts::Possible) return false;  // the new rope can be cut anywhere on its swing
    float radius = length * kStretch + 0.5f + kSlack;
    for (auto& p : pins)
      if (DistanceToBox(at, p) <= radius) return false;
  }
  return true;
}

}  // namespace game
