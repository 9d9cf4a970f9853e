#include "game/level/settle.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/world_pointer.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/effector_2d.hpp"
#include "game/layers.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/gadgets.hpp"
#include "game/physics/gadgets/hazards.hpp"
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

using Bodies = std::vector<const b2Body*>;

// `movers` are driven round for ever: never fixed, even while they pause.
bool FixedBody(const b2Body* b, const Bodies& movers) {
  if (std::find(movers.begin(), movers.end(), b) != movers.end()) return false;
  if (b->GetType() == b2_staticBody) return true;
  return b->GetType() == b2_kinematicBody && b->GetLinearVelocity().LengthSquared() == 0 && b->GetAngularVelocity() == 0;
}

using JointFilter = std::function<bool(b2Joint*)>;
using ReachMap = std::unordered_map<const b2Body*, Reach>;

// Every moving body's discs: shortest paths over the joints `use` keeps, from each fixed joint
// point, through the bodies (a rigid body keeps the distances between its points) and across
// joints (a hinge joins two points, a distance joint keeps them within its longest length).
ReachMap Bounds(b2World& w, const JointFilter& use, const Bodies& movers) {
  auto IsFixed = [&](const b2Body* b) { return FixedBody(b, movers); };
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

constexpr double kSwayWindow = 3.0;  // game seconds
// Long enough for each half to hold a whole turn of the slowest shipped mover and its rider.
constexpr double kRepeatWindow = 6.0;  // game seconds

void Keep(std::vector<SwayWatch::Sample>& track, double now, double window) {
  while (track.size() > 2 && now - track[1].time >= window) track.erase(track.begin());
}

// Samples every dynamic body, with the energy of the group of bodies it is joined in.
void RecordSway(SwayWatch& watch, b2World& w, double now) {
  std::unordered_map<const b2Body*, std::pair<float, int>> groupOf;
  const b2Vec2 g = w.GetGravity();
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() != b2_dynamicBody || !b->IsEnabled() || groupOf.count(b)) continue;
    std::vector<const b2Body*> group{b};
    for (size_t i = 0; i < group.size(); ++i)
      for (const b2JointEdge* e = group[i]->GetJointList(); e; e = e->next) {
        const b2Body* o = e->other;
        if (e->joint->IsEnabled() && o->IsEnabled() && o->GetType() == b2_dynamicBody &&
            std::find(group.begin(), group.end(), o) == group.end())
          group.push_back(o);
      }
    float energy = 0;
    for (const b2Body* m : group) {
      float v = m->GetLinearVelocity().Length(), spin = m->GetAngularVelocity();
      energy += 0.5f * m->GetMass() * v * v + 0.5f * m->GetInertia() * spin * spin -
                m->GetMass() * m->GetGravityScale() * b2Dot(g, m->GetWorldCenter());
    }
    for (const b2Body* m : group) groupOf[m] = {energy, static_cast<int>(group.size())};
  }
  for (auto it = watch.tracks.begin(); it != watch.tracks.end();)
    it = groupOf.count(static_cast<const b2Body*>(it->first)) ? std::next(it) : watch.tracks.erase(it);
  for (auto& [b, eg] : groupOf) {
    auto& track = watch.tracks[b];
    track.push_back({now, b->GetPosition().x, b->GetPosition().y, eg.first, eg.second, b->GetAngle()});
    Keep(track, now, kSwayWindow);
  }
  std::unordered_map<const void*, std::vector<SwayWatch::Sample>> steady;
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (!b->IsEnabled() || b->GetType() == b2_staticBody || !b->GetFixtureList()) continue;
    auto it = watch.steady.find(b);
    auto& track = steady[b];
    if (it != watch.steady.end()) track = std::move(it->second);
    auto g = groupOf.find(b);
    track.push_back({now, b->GetPosition().x, b->GetPosition().y, 0, g == groupOf.end() ? 1 : g->second.second, b->GetAngle()});
    Keep(track, now, kRepeatWindow);
  }
  watch.steady = std::move(steady);
}

bool RoundAboutItsCentre(const b2Body* b) {
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    if (s->GetType() != b2Shape::e_circle || static_cast<const b2CircleShape*>(s)->m_p.LengthSquared() > 1e-6f) return false;
  }
  return true;
}

// Over the last few seconds every body that is not fixed, but for those `gone`, has kept within
// the ground it covered in the first half of that time, and every kinematic body (a mover) has
// covered the same ground in both halves, so none of them is paused before a new move.
bool Repeating(const SwayWatch& watch, b2World& w, double now, const std::vector<const b2Body*>& gone) {
  constexpr float kTolerance = 0.05f;  // world units, and radians
  // Farther than this between two samples is a jump (a portal): a body that went round a pair of
  // portals may yet leave them, and its samples cannot tell.
  constexpr float kJump = 3.0f;  // world units
  struct Range {
    float lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
    void Add(const SwayWatch::Sample& s) {
      const float v[3] = {s.x, s.y, s.angle};
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
    }
    float step[3] = {kTolerance, kTolerance, kTolerance};  // the most one sample moved on from the last
    bool Holds(const Range& o) const {
      for (int i = 0; i < 3; ++i)
        if (o.lo[i] < lo[i] - step[i] || o.hi[i] > hi[i] + step[i]) return false;
      return true;
    }
  };
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (!b->IsEnabled() || b->GetType() == b2_staticBody || !b->GetFixtureList()) continue;
    if (std::find(gone.begin(), gone.end(), b) != gone.end()) continue;
    auto it = watch.steady.find(b);
    if (it == watch.steady.end() || now - it->second.front().time < kRepeatWindow) return false;
    const auto& track = it->second;
    const double mid = (track.front().time + now) / 2;
    // Samples land anywhere on a turn: each half may miss the other's extremes by one step.
    // A ball's turning changes nothing: it may roll on the spot for ever.
    Range early, late;
    if (RoundAboutItsCentre(b)) early.step[2] = late.step[2] = kInf;
    for (size_t i = 0; i < track.size(); ++i) {
      const auto& s = track[i];
      if (s.group != track.front().group) return false;
      (s.time > mid ? late : early).Add(s);
      if (i == 0) continue;
      const float d[3] = {s.x - track[i - 1].x, s.y - track[i - 1].y, s.angle - track[i - 1].angle};
      if (std::hypot(d[0], d[1]) > kJump) return false;
      if (b->GetType() == b2_kinematicBody)
        for (int k = 0; k < 3; ++k) early.step[k] = late.step[k] = std::max(early.step[k], std::fabs(d[k]));
    }
    if (!early.Holds(late)) return false;
    if (b->GetType() == b2_kinematicBody && !late.Holds(early)) return false;
  }
  return true;
}

// Whether the player can still change anything: a rope left to cut, or a gadget that takes a press.
bool InputCanCome(eng::GameObject& level, MoreCuts cuts) {
  if (cuts == MoreCuts::None) return false;
  return !CuttableRopes(&level).empty() || TakesPress(level);
}

// A body that has swayed to and fro: over the last few seconds it turned back at least twice,
// its energy has not grown, its group has stayed whole, and the later half of its path stays
// within the box of the earlier half. A body falling or rolling away leaves that box at once.
std::optional<Disc> Swaying(const std::vector<SwayWatch::Sample>& track, double now) {
  constexpr float kTolerance = 0.05f;  // world units
  if (track.empty() || now - track.front().time < kSwayWindow) return std::nullopt;
  const auto& first = track.front();
  const auto& last = track.back();
  if (last.energy > first.energy + 1e-3f * std::fabs(first.energy) + 1e-3f) return std::nullopt;
  double mid = (first.time + now) / 2;
  b2Vec2 lo{kInf, kInf}, hi{-kInf, -kInf};
  for (auto& s : track) {
    if (s.group != first.group) return std::nullopt;
    if (s.time > mid) continue;
    lo = b2Min(lo, {s.x, s.y});
    hi = b2Max(hi, {s.x, s.y});
  }
  for (auto& s : track)
    if (s.time > mid && (s.x < lo.x - kTolerance || s.x > hi.x + kTolerance || s.y < lo.y - kTolerance || s.y > hi.y + kTolerance))
      return std::nullopt;
  auto turns = [&](auto coord) {
    int n = 0, dir = 0;
    for (size_t i = 1; i < track.size(); ++i) {
      float d = coord(track[i]) - coord(track[i - 1]);
      if (std::fabs(d) < 1e-3f) continue;
      int way = d > 0 ? 1 : -1;
      n += dir != 0 && way != dir;
      dir = way;
    }
    return n;
  };
  if (turns([](auto& s) { return s.x; }) < 2 && turns([](auto& s) { return s.y; }) < 2) return std::nullopt;
  b2Vec2 c = 0.5f * (lo + hi);
  return Disc{c, (hi - lo).Length() / 2 + kTolerance};
}

}  // namespace

bool TakesPress(const eng::GameObject& root) {
  for (eng::Component* c : root.GetComponentsInChildren<eng::Component>(false))
    if (c->enabled() && dynamic_cast<eng::IWorldPointerHandler*>(c)) return true;
  return false;
}

bool AtRest(const b2Body* b) {
  return !b->IsAwake() || (b->GetLinearVelocity().Length() < kRestSpeed && std::fabs(b->GetAngularVelocity()) < kRestSpin);
}

bool PlayerHasActed(const eng::GameObject& level) {
  for (Rope* rope : level.GetComponentsInChildren<Rope>(true))
    if (rope->cut()) return true;
  return CratesOrPumpsUsed(level);
}

bool PinsOutOfReach(eng::GameObject* level, MoreCuts cuts, SwayWatch* watch) {
  if (!level) return false;
  b2World& w = eng::PhysicsWorld::Get().world();
  const double now = eng::Time::time();
  if (watch) RecordSway(*watch, w, now);
  if (GadgetsBusy(*level)) return false;
  std::vector<MoverSweep> sweeps;
  if (!MoverSweeps(*level, sweeps)) return false;
  Bodies movers;
  for (auto& m : sweeps)
    if (const b2Body* b = m.body->body()) movers.push_back(b);
  auto IsFixed = [&](const b2Body* b) { return FixedBody(b, movers); };
  // Forces that act without contact move what is in their area; what rests outside it stays
  // at rest, and whatever rolls in later is moving, so an empty area changes nothing.
  if (eng::PhysicsWorld::Get().AnyEffectorPushing()) return false;

  // A ball already counted lost, or a free body (or bodies joined only to each other, such as a
  // ball trailing a cut rope) that has dropped below everything fixed, falls on for good:
  // nothing is left under it to send it back up.
  Bodies gone;
  for (BowlingBall* ball : level->GetComponentsInChildren<BowlingBall>(false))
    if (ball->isDead)
      if (auto* rb = ball->GetComponent<eng::Rigidbody2D>(); rb && rb->body()) gone.push_back(rb->body());
  float floor = kInf;
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext())
    if (b->IsEnabled() && IsFixed(b) && b->GetFixtureList()) floor = std::min(floor, BodyBox(b).lo.y);
  Bodies grouped;
  std::unordered_map<const b2Body*, const b2Body*> groupOf;  // joined bodies share one
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (!b->IsEnabled() || IsFixed(b) || Contains(grouped, b)) continue;
    Bodies group{b};
    bool held = false;
    for (size_t i = 0; i < group.size(); ++i)
      for (const b2JointEdge* e = group[i]->GetJointList(); e; e = e->next) {
        const b2Body* o = e->other;
        if (!e->joint->IsEnabled() || !o->IsEnabled() || Contains(group, o)) continue;
        if (IsFixed(o)) held = true;
        else group.push_back(o);
      }
    grouped.insert(grouped.end(), group.begin(), group.end());
    for (const b2Body* m : group) groupOf[m] = b;
    bool below = std::all_of(group.begin(), group.end(),
                             [&](const b2Body* g) { return g->GetGravityScale() > 0 && BodyBox(g).hi.y < floor; });
    if (!held && below) gone.insert(gone.end(), group.begin(), group.end());
  }

  std::vector<Box> pins;
  std::vector<const b2Body*> standing;
  bool pinsStill = true;
  for (Pin* p : level->GetComponentsInChildren<Pin>(false)) {
    if (p->isDead) continue;
    auto* rb = p->GetComponent<eng::Rigidbody2D>();
    b2Body* b = rb ? rb->body() : nullptr;
    if (!b || !b->IsEnabled() || Contains(gone, b)) continue;
    pinsStill &= AtRest(b);
    standing.push_back(b);
    pins.push_back(BodyBox(b));
  }
  if (pins.empty()) return false;  // nothing left to knock: the outcome is the game's to call
  if (watch && Repeating(*watch, w, now, gone) && !InputCanCome(*level, cuts)) return true;
  if (!pinsStill) return false;

  // A rope that can still be cut holds nothing for good: what hangs on it is bounded only by
  // its other joints, and is counted as moving. Its own segments stay on the rope's anchors,
  // because a cut removes the links between the cut and the loose end.
  auto ropes = cuts == MoreCuts::Possible ? CuttableRopes(level) : std::vector<std::vector<const b2Body*>>{};
  auto onRope = [&](const b2Body* b) -> const std::vector<const b2Body*>* {
    for (auto& r : ropes)
      if (Contains(r, b)) return &r;
    return nullptr;
  };
  ReachMap bounds = Bounds(w, [&](b2Joint* j) { return !onRope(j->GetBodyA()) && !onRope(j->GetBodyB()); }, movers);
  std::vector<const b2Body*> freed;
  for (auto& r : ropes) {
    auto own = [&](const b2Body* b) { return Contains(r, b) || IsFixed(b); };
    ReachMap ropeBounds = Bounds(w, [&](b2Joint* j) { return own(j->GetBodyA()) && own(j->GetBodyB()); }, movers);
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
  for (auto& m : sweeps)
    if (const b2Body* b = m.body->body())
      bounds[b] = Reach{{Disc{{m.centre.x, m.centre.y}, m.reach + Extent(b, {0, 0}) + kSlack}}};
  // A swaying body is left to itself only while nothing else can reach it.
  std::vector<std::pair<const b2Body*, Box>> swaying;
  std::vector<Disc> sways;
  if (watch)
    for (auto& [key, track] : watch->tracks) {
      auto* b = static_cast<const b2Body*>(key);
      // A cut still to come may send a body on a rope anywhere; one at rest needs no track.
      if (Contains(freed, b) || AtRest(b)) continue;
      if (auto d = Swaying(track, now)) {
        float r = d->radius + Extent(b, {0, 0}) + kSlack;
        swaying.push_back({b, Box{d->centre - b2Vec2(r, r), d->centre + b2Vec2(r, r)}});
        sways.push_back({d->centre, r});
      }
    }
  const Reach anywhere;
  auto reachOf = [&](const b2Body* b) -> const Reach& {
    auto it = bounds.find(b);
    return it == bounds.end() ? anywhere : it->second;
  };
  // Bodies that move, and the sleeping ones they may wake, until no more join.
  std::vector<const b2Body*> moving, sleeping;
  for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (!b->IsEnabled() || IsFixed(b)) continue;
    if (Contains(standing, b) || Contains(gone, b)) continue;
    (!AtRest(b) || Contains(freed, b) || Contains(movers, b) ? moving : sleeping).push_back(b);
  }
  for (size_t i = 0; i < swaying.size(); ++i) {
    const b2Body* b = swaying[i].first;  // named, not bound: lambdas below capture them
    const Box box = swaying[i].second;
    bool pushed = std::any_of(moving.begin(), moving.end(), [&](const b2Body* m) {
      return groupOf[m] != groupOf[b] && !Contains(gone, m) && reachOf(m).CanTouch(box);
    });
    if (!pushed) bounds[b].discs.push_back(sways[i]);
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
  // A hanger hangs a ball that enters it on a new rope: that rope must stay clear of the pins too.
  Bodies balls;
  for (BowlingBall* ball : level->GetComponentsInChildren<BowlingBall>(false))
    if (auto* rb = ball->GetComponent<eng::Rigidbody2D>(); rb && rb->body()) balls.push_back(rb->body());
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
    auto caught = [&](const b2Body* m) {
      return std::any_of(h->list.begin(), h->list.end(), [&](auto& c) { return c.get() && c->body() == m; });
    };
    bool reached = std::any_of(moving.begin(), moving.end(), [&](const b2Body* m) {
      return Contains(balls, m) && !caught(m) && reachOf(m).CanTouch(zone);
    });
    if (!reached) continue;
    if (cuts == MoreCuts::Possible) return false;  // the new rope can be cut anywhere on its swing
    float radius = length * kStretch + 0.5f + kSlack;
    for (auto& p : pins)
      if (DistanceToBox(at, p) <= radius) return false;
  }
  return true;
}

}  // namespace game
