#include "game/physics/gadgets/gadgets.hpp"

#include <algorithm>

#include "engine/core/object.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/props.hpp"
#include "game/physics/gadgets/switches.hpp"

namespace game {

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
}

bool GadgetsBusy(const eng::GameObject& level) {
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
// The smallest disc round a box of points: centre and radius.
MoverBound Around(const eng::GameObject* go, const std::vector<eng::Vec2>& pts) {
  eng::Vec2 lo = pts.front(), hi = pts.front();
  for (eng::Vec2 p : pts) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  eng::Vec2 c = (lo + hi) * 0.5f;
  float r = 0;
  for (eng::Vec2 p : pts) r = std::max(r, (p - c).Length());
  return {go, c, r};
}
eng::Vec2 At(const eng::Component& c) { return c.transform()->position().xy(); }
}  // namespace

std::vector<MoverBound> MoverBounds(const eng::GameObject& level) {
  std::vector<MoverBound> out;
  auto spinner = [&](const eng::Component* c) { out.push_back({c->gameObject(), At(*c), 0}); };
  for (auto* m : level.GetComponentsInChildren<RotateMySelf>(false))
    if (m->speed != 0) spinner(m);
  for (auto* m : level.GetComponentsInChildren<RotateLimitAngle>(false)) spinner(m);
  for (auto* m : level.GetComponentsInChildren<BalancingMovement>(false)) spinner(m->rb ? static_cast<const eng::Component*>(m->rb.get()) : m);
  for (auto* m : level.GetComponentsInChildren<SimpleRotation>(false)) spinner(m->rb ? static_cast<const eng::Component*>(m->rb.get()) : m);
  for (auto* m : level.GetComponentsInChildren<RotateAroundObj>(false))
    if (m->targetPos && m->speed != 0) {
      eng::Vec2 pivot = m->targetPos->transform().position().xy();
      out.push_back({m->gameObject(), pivot, (At(*m) - pivot).Length()});
    }
  for (auto* m : level.GetComponentsInChildren<MoveablePlatform>(false))
    if (m->canMove) {
      std::vector<eng::Vec2> pts{At(*m)};
      for (auto& w : m->wayPoints) pts.push_back(w.xy());
      out.push_back(Around(m->gameObject(), pts));
    }
  for (auto* m : level.GetComponentsInChildren<MoveTrackingPoint>(false))
    if (m->stops().size() >= 2) {
      std::vector<eng::Vec2> pts = m->stops();
      pts.push_back(At(*m));
      out.push_back(Around(m->gameObject(), pts));
    }
  for (auto* m : level.GetComponentsInChildren<TouchMove>(false))
    if (m->canMove && !m->path().samples().empty()) {
      std::vector<eng::Vec2> pts = m->path().samples();
      pts.push_back(At(*m));
      out.push_back(Around(m->gameObject(), pts));
    }
  return out;
}

}  // namespace game
