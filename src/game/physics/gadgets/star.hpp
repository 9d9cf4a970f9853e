#pragma once
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace game {

// A star pick-up of a special level. A ball that touches it collects it once for the star's
// own round: the star pops, a copy flies to its HUD slot and the level map counts it.
class Star : public eng::Component {
  SF_COMPONENT(Star)
 public:
  eng::Handle<eng::CircleCollider2D> bc;  // the pick-up area; the star's own circle if unset
  bool isPop = false;                     // collected in this play

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  // Hides the star (the end of its pop).
  void Deactive();
};

}  // namespace game
