#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "game/feedback/sound_manager.hpp"

namespace game {

// A glass vessel (a glass, a tea cup, a cup or a bottle) on a body of its own. Its solid
// parts are its first four children: the two walls (polygons), the base (a box and a round
// foot) and the knob (a circle: a handle, or a bottle's neck). It breaks when something loose
// strikes it at `breakSpeed` or more, or when a blast reaches it: the walls stop holding,
// the vessel's body stops where it is and seven shards fly off along the blow.
class GlassController : public eng::Component {
  SF_COMPONENT(GlassController)
 public:
  static constexpr int kShards = 7;

  eng::Handle<eng::GameObject> glass;  // the intact picture: children 0 (back) and 1 (front)
  std::vector<eng::Handle<eng::GameObject>> listPiece;  // the shards, hidden until it breaks
  float force = 60;       // newtons on each shard for the step it is let go
  float breakSpeed = 4;   // u/s of a strike that breaks it; balls of any mass alike
  eng::Handle<eng::GameObject> tut;
  bool isGlass = false, isTeaCup = false, isCup = false, isBottle = false;
  eng::Handle<eng::Rigidbody2D> _rigid;
  Clip breakSFX = nullptr;
  float shardLife = 1.4f;  // seconds the shards are shown

  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  // Shows the hint the first time a vessel of each of its kinds is met.
  void DisplayTut();
  // Breaks it, throwing the shards along dir (any length; none gives straight down). Once.
  void GlassBreak(eng::Vec2 dir);
  bool broken() const { return broken_; }

 private:
  void StopSolidParts();
  bool broken_ = false;
};

}  // namespace game
