#include "game/physics/gadgets/gadgets.hpp"

#include "engine/core/object.hpp"
#include "game/physics/gadgets/floaters.hpp"
#include "game/physics/gadgets/hazards.hpp"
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
        &MoveTrackingPoint::Type(), &Conveyor::Type(), &Fan::Type()})
    (void)t;
  for (const eng::ComponentType* t :
       {&Bomb::Type(), &TNT::Type(), &Saw::Type(), &Laser::Type(), &SpikeTrap::Type(), &WoodBox::Type(),
        &WaterZone::Type(), &Waterfall::Type(), &LiquidManager::Type(), &LiquidGenarate::Type(),
        &AlphaChannelPicker::Type(), &BubbleZone::Type(), &Balloon::Type(), &Pump::Type(), &Pipe::Type()})
    (void)t;
}

bool GadgetsBusy(const eng::GameObject& level) {
  if (HazardsBusy(level) || FloatersBusy(level)) return true;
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
  // Movers never rest: their bodies read as still between steps, but they will come round.
  for (auto* m : level.GetComponentsInChildren<MoveablePlatform>(false))
    if (m->canMove) return true;
  for (auto* m : level.GetComponentsInChildren<TouchMove>(false))
    if (m->canMove) return true;
  if (!level.GetComponentsInChildren<RotateMySelf>(false).empty() ||
      !level.GetComponentsInChildren<RotateAroundObj>(false).empty() ||
      !level.GetComponentsInChildren<RotateLimitAngle>(false).empty() ||
      !level.GetComponentsInChildren<BalancingMovement>(false).empty() ||
      !level.GetComponentsInChildren<MoveTrackingPoint>(false).empty())
    return true;
  return false;
}

}  // namespace game
