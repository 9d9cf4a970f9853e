#pragma once

namespace game {

// Authoring helpers of the gadgets: "Cannon", "SpringPad", "Portal", "DragPad", "SpinPad",
// "Button", "Door", "Platform", "Fan" and "Conveyor" give each gadget its bodies, colliders and
// looks; the gadget's own fields (portal partners, button doors, waypoints) stay in the
// file's component list.
void RegisterGadgetBuilders();
// Bombs, TNT, saws, lasers, spikes and wooden crates.
void RegisterHazardBuilders();

}  // namespace game
