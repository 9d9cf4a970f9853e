#pragma once
#include <unordered_map>
#include <vector>

namespace eng {
class GameObject;
}
class b2Body;

namespace game {

// Asleep, or all but still: slower than a body the settle test counts as moving.
bool AtRest(const b2Body* b);
// Whether a live part of `root` takes the player's press (a crate, a pad, a pump).
bool TakesPress(const eng::GameObject& root);

// Whether the player may still cut: in play a rope that is still whole can be cut at any
// moment; a replay or the solver knows when its input has ended.
enum class MoreCuts { Possible, None };

// True when, in the live world, no standing pin of `level` (its live content) can ever be
// touched again: every standing pin is at rest, and every body that moves, or that a moving
// body may wake, is held by joints to fixed points that keep it out of reach of every
// standing pin. Joints keep their lengths up to a margin, so this holds for the rest of the
// run as long as no cut comes that `cuts` does not allow for. Reads the world only.
// At rest means asleep or all but still; a body passing through zero speed at the top of a
// bounce is all but still too, so callers trust only an answer that holds for a while.
//
// With a `watch` kept from check to check, a body that has rocked to and fro in one place for
// a few seconds without gaining energy (a ball in a hollow, a swinging end of rope) counts as
// staying where it has been. And once no input is left to come (`cuts` is None, or no rope is
// left to cut and no gadget takes a press), a level whose every moving body, movers included,
// has gone over the same ground again and again for several seconds (a ball carried to and
// fro by a paddle, pins pressed and let go by it) is over too: it only repeats itself.
struct SwayWatch;
bool PinsOutOfReach(eng::GameObject* level, MoreCuts cuts, SwayWatch* watch = nullptr);

// Whether the player has changed the level since it started: a rope cut, a crate smashed or a
// pump puffed. Until then a level whose only move left is a tap waits for it.
bool PlayerHasActed(const eng::GameObject& level);

// Where the bodies of one level have been at the last checks.
struct SwayWatch {
  void Reset() {
    tracks.clear();
    steady.clear();
  }

  struct Sample {
    double time;
    float x, y;
    float energy;  // of the body and everything joined to it
    int group;     // how many bodies that is
    float angle;   // radians
  };
  std::unordered_map<const void*, std::vector<Sample>> tracks;  // dynamic bodies, a few seconds
  std::unordered_map<const void*, std::vector<Sample>> steady;  // every body not static, longer
};

}  // namespace game
