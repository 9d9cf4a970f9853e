/*
 * Treats the gadgets of a level as a whole: registers their types, tells whether one is still at
 * work, and bounds where the movers can carry their bodies. The busy test and the sweeps look the
 * components up in the level's object tree on each call and keep nothing between calls. The sweeps
 * are all or nothing: one mover that cannot be bounded makes the whole answer false.
 */
#include "game/physics/gadgets/gadgets.hpp"

#include <algorithm>

#include "engine/core/object.hpp"
#include "engine/physics/physics.hpp"
#include "game/physics/gadgets/floaters.hpp"
#include "game/physics/gadgets/glass.hpp"
#include "game/physics/gadgets/hazards.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/props.hpp"
#include "game/physics/gadgets/switches.hpp"

namespace game {

// Calling Type() is the whole point: the first call runs the static initialiser that describes the
// type, and later calls return the same object. A type left out of these lists is described only
// once something else calls its Type().
void RegisterGadgetTypes() {
  for (const eng::ComponentType* t :
       {&Cannon::Type(), &SpringPad::Type(), &SpringBar::Type(), &TeleportPortal::Type(), &MoveablePad::Type(),
        &SpinPad::Type(), &MoveablePlatform::Type(), &TouchMove::Type(), &RemoteButton::Type(), &RemoteDoor::Type(),
        &RotateMySelf::Type(), &RotateAroundObj::Type(), &RotateLimitAngle::Type(), &BalancingMovement::Type(),
        &MoveTrackingPoint::Type(), &Conveyor::Type(), &Fan::Type(), &BoxingHand::Type(), &SpringCompress::Type(),
        &SpringController::Type(), &TouchHandler::Type(), &GadgetHandHint::Type(), &DoorButton::Type(),
        &SimpleRotation::Type(), &PhysicBlock::Type(), &Sphere::Type(), &StickController::Type(),
        &BlockController::Type(), &ColorObjectController::Type()})
    (void)t;
  for (const eng::ComponentType* t :
       {&Bomb::Type(), &TNT::Type(), &Saw::Type(), &Laser::Type(), &SpikeTrap::Type(), &WoodBox::Type(), &GlassController::Type(),
        &WaterZone::Type(), &Waterfall::Type(), &LiquidManager::Type(), &LiquidGenarate::Type(),
        &AlphaChannelPicker::Type(), &BubbleZone::Type(), &Balloon::Type(), &Pump::Type(), &Pipe::Type()})
    (void)t;
}

// Stops at the first gadget found at work, with hazards and floaters asked before the rest. Some
// flags read the other way round: a spring pad is busy while it cannot launch.
bool GadgetsBusy(const eng::GameObject& level) {
  if (HazardsBusy(level) || FloatersBusy(level)) return true;
  for (auto* c : level.GetComponentsInChildren<Cannon>(false))
    if (c->firing()) return true;
  for (auto* p : level.GetComponentsInChildren<SpringPad>(false))
    if (!p->canLaunch) return true;
  for (auto* b : level.GetComponentsInChildren<SpringBar>(false))
    if (b->isPushing) return true;
  for (auto* h : level.GetComponentsInChildren<BoxingHand>(false))
    if (h->punching()) return true;
  for (auto* r : level.GetComponentsInChildren<SimpleRotation>(false))
    if (r->canRotate) return true;
  for (auto* p : level.GetComponentsInChildren<TeleportPortal>(false))
    if (p->busy()) return true;
  for (auto* b : level.GetComponentsInChildren<RemoteButton>(false))
    if (b->busy()) return true;
  return false;
}

namespace {

// The mover's own body, when it is the only body its object carries.
const eng::Rigidbody2D* SoleBody(const eng::Component& c) {
  // Further bodies under the mover would be carried along on paths of their own, which one disc
  // for the mover would not cover. Such a mover gives null, and MoverSweeps then gives up.
  auto bodies = c.gameObject()->GetComponentsInChildren<eng::Rigidbody2D>(true);
  return bodies.size() == 1 && bodies[0]->gameObject() == c.gameObject() ? bodies[0] : nullptr;
}

}  // namespace

// Each entry holds a body, a centre and the radius within which the body's origin stays; the
// extent of its shapes is not included. On false, `out` may already hold some entries and must not
// be taken as complete.
bool MoverSweeps(const eng::GameObject& level, std::vector<MoverSweep>& out) {
  out.clear();
  // Turning in place: the origin stays put.
  auto spin = [&](const eng::Component& c) {
    const eng::Rigidbody2D* rb = SoleBody(c);
    if (rb) out.push_back({rb, rb->position(), 0});
    return rb != nullptr;
  };
  for (auto* m : level.GetComponentsInChildren<RotateMySelf>(false))
    if (!spin(*m)) return false;
  for (auto* m : level.GetComponentsInChildren<RotateLimitAngle>(false))
    if (!spin(*m)) return false;
  for (auto* m : level.GetComponentsInChildren<BalancingMovement>(false))
    if (!spin(*m)) return false;
  for (auto* m : level.GetComponentsInChildren<RotateAroundObj>(false)) {
    const eng::Rigidbody2D* rb = SoleBody(*m);
    if (!rb) return false;
    // With no target to circle, the origin is entered as staying where it is, with radius 0.
    if (!m->targetPos) {
      out.push_back({rb, rb->position(), 0});
      continue;
    }
    eng::Vec2 pivot = m->targetPos->transform().position().xy();
    // The radius is the present distance to the pivot: a body at (3, 4) circling (0, 0) gets 5.
    out.push_back({rb, pivot, (rb->position() - pivot).Length()});
  }
  // Along a path: within the disc about its points and where it is now.
  auto along = [&](const eng::Rigidbody2D* rb, std::vector<eng::Vec2> pts) {
    // Adding the present position covers a body that is off its path, and means pts[0] exists even
    // when no points were given.
    pts.push_back(rb->position());
    eng::Vec2 lo = pts[0], hi = pts[0];
    for (auto& p : pts) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // The centre is that of the bounding box, and the radius reaches the farthest point. Points
    // (0, 0), (4, 0) and (4, 2) give centre (2, 1) and radius about 2.24. A disc is convex, so
    // straight runs between the points stay inside it too.
    eng::Vec2 c = (lo + hi) * 0.5f;
    float r = 0;
    for (auto& p : pts) r = std::max(r, (p - c).Length());
    out.push_back({rb, c, r});
  };
  for (auto* m : level.GetComponentsInChildren<MoveTrackingPoint>(false)) {
    const eng::Rigidbody2D* rb = SoleBody(*m);
    if (!rb) return false;
    std::vector<eng::Vec2> pts;
    for (auto& h : m->poss)
      if (h) pts.push_back(h->transform().position().xy());
    along(rb, pts);
  }
  for (auto* m : level.GetComponentsInChildren<MoveablePlatform>(false)) {
    // A platform that may not move gets no entry and cannot make the call fail, whatever bodies it
    // carries.
    if (!m->canMove) continue;
    const eng::Rigidbody2D* rb = SoleBody(*m);
    if (!rb) return false;
    std::vector<eng::Vec2> pts;
    for (auto& w : m->wayPoints) pts.push_back(w.xy());
    along(rb, pts);
  }
  for (auto* m : level.GetComponentsInChildren<TouchMove>(false)) {
    if (!m->canMove) continue;
    const eng::Rigidbody2D* rb = SoleBody(*m);
    // Without samples the route is unknown, and a disc about the present position alone would
    // claim too little.
    if (!rb || m->path().samples().empty()) return false;
    along(rb, m->path().samples());
  }
  return true;
}

}  // namespace game
