#pragma once
#include <vector>

#include "engine/render/particle_system.hpp"
#include "engine/ui/animator.hpp"
#include "game/feedback/effects.hpp"
#include "game/feedback/sound_manager.hpp"

namespace game {

// The big blast: smoke, rings of fire, sparks, a flash and debris, each its own emitter; a
// missing one is skipped. Sized by the blast's force when it is given.
class Explosion : public BurstEffect {
  SF_COMPONENT(Explosion)
 public:
  eng::Handle<eng::ParticleSystem> Main;
  std::vector<eng::Handle<eng::ParticleSystem>> Ring;
  eng::Handle<eng::ParticleSystem> Sparks;
  eng::Handle<eng::ParticleSystem> Flash;
  std::vector<eng::Handle<eng::ParticleSystem>> Debris;

  void Active(eng::Vec3 pos) override;
  // force is clamped to 4..14; the rings' particles then start 0.2 to 0.5 across.
  void Active(eng::Vec3 pos, float force) override;
  void Play();
  bool IsActive() const override;
  static float RingSize(float force);
};

// A puff of smoke, black unless a colour is given, with a scorch that stays only in the air
// or on a "Straight" piece right under it.
class ExplodeFX : public BurstEffect {
  SF_COMPONENT(ExplodeFX)
 public:
  eng::Handle<eng::ParticleSystem> ps;
  eng::Handle<eng::ParticleSystem> blackPS;

  void Active(eng::Vec3 pos) override;
  void Active(eng::Vec3 pos, eng::Color c, bool vibration) override;
  bool IsActive() const override;
  bool scorched() const { return blackPS && blackPS->isPlaying(); }
};

// Splinters in the colour of what broke, with its sound and an optional buzz.
class ExplodeEffect : public BurstEffect {
  SF_COMPONENT(ExplodeEffect)
 public:
  std::vector<eng::Handle<eng::ParticleSystem>> debrisPs;
  eng::Handle<eng::Animator> ani;  // optional, plays "explode_ani"
  Clip explodeSFX = nullptr;

  void Active(eng::Vec3 pos) override { Active(pos, eng::Color{1, 1, 1, 1}, false); }
  // pos is relative to the effect's parent.
  void Active(eng::Vec3 pos, eng::Color c, bool vibration) override;
  bool IsActive() const override { return gameObject()->activeSelf(); }
};

}  // namespace game
