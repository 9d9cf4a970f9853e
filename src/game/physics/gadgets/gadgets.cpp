#include "game/physics/gadgets/gadgets.hpp"

#include "engine/core/object.hpp"
#include "game/physics/gadgets/launchers.hpp"
#include "game/physics/gadgets/movers.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/gadgets/portals.hpp"
#include "game/physics/gadgets/switches.hpp"

namespace game {

void RegisterGadgetTypes() {
  for (const eng::ComponentType* t :
       {&Cannon::Type(), &SpringPad::Type(), &SpringBar::Type(), &TeleportPortal::Type(), &MoveablePad::Type(),
        &SpinPad::Type(), &MoveablePlatform::Type(), &TouchMove::Type(), &RemoteButton::Type(), &RemoteDoor::Type(),
        &RotateMySelf::Type(), &RotateAroundObj::Type(), &RotateLimitAngle::Type(), &BalancingMovement::Type(),
        &MoveTrackingPoint::Type()})
    (void)t;
}

bool GadgetsBusy(const eng::GameObject& level) {
  for (auto* c : level.GetComponentsInChildren<Cannon>(false))
    if (c->firing()) return true;
  for (auto* p : level.GetComponentsInChildren<SpringPad>(false))
    if (!p->canLaunch) return true;
  for (auto* b : level.GetComponentsInChildren<SpringBar>(false))
    if (b->isPushing) return true;
  for (auto* p : level.GetComponentsInChildren<TeleportPortal>(false))
    if (p->busy()) return true;
  for (auto* b : level.GetComponentsInChildren<RemoteButton>(false))
    if (b->busy()) return true;
  return false;
}

}  // namespace game
