#pragma once

namespace game {

// True when, in the live world, no standing pin can ever be touched again: every standing pin
// is asleep, and every body that moves, or that a moving body may wake, is held by joints to
// fixed points that keep it out of reach of every standing pin. Joints keep their lengths up
// to a margin, so this holds for the rest of the run as long as no more input comes.
bool PinsOutOfReach();

}  // namespace game
