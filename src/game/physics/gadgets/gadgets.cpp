#include "game/physics/gadgets/gadgets.hpp"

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

}  // namespace game
