#pragma once
#include <functional>

#include "engine/render/sprite_renderer.hpp"
#include "engine/time/tween.hpp"
#include "game/feedback/effect_manager.hpp"

namespace game {

// The puff of a contact: pops, swells and fades, then frees itself.
class ImpactEffect : public EffectAbstract {
  SF_COMPONENT(ImpactEffect)
 public:
  eng::Handle<eng::SpriteRenderer> puff;
  eng::Handle<eng::ParticleSystem> flecks;  // optional bits thrown off with the puff
  float duration = 0.32f;
  float startScale = 0.35f;
  float endScale = 1.2f;

  bool IsActive() const override;
  // pos is relative to the pool parent.
  void Active(eng::Vec3 pos) override;
  void Active(eng::Vec3, eng::Color, bool) override {}
  void OnDisable() override;

 private:
  void Pose(float t);
  eng::TweenPtr ani_;
};

// A burst of particles in the colour of what broke (pins, balls, crates).
class ImpactPinEffect : public EffectAbstract {
  SF_COMPONENT(ImpactPinEffect)
 public:
  mutable eng::Handle<eng::ParticleSystem> ps;
  int burstCount = 12;  // particles of the first burst

  void Awake() override;
  void OnDisable() override;
  // Busy until the emitter has stopped, whether or not the object is still shown.
  bool IsActive() const override;
  void Active(eng::Vec3 pos) override;
  void Active(eng::Vec3 pos, eng::Color c, int amount) override;
  void Active(eng::Vec3, eng::Color, bool) override {}

 private:
  eng::ParticleSystem* Emitter() const;
};

// A one-shot burst (explosions, coins, dust): every emitter on the object and below plays
// once and an optional flash sprite pops and fades; frees itself when all of it is done.
class BurstEffect : public EffectAbstract {
  SF_COMPONENT(BurstEffect)
 public:
  eng::Handle<eng::SpriteRenderer> flash;
  float flashTime = 0.3f;
  float flashFrom = 0.3f;   // scale at the start
  float flashTo = 1.4f;     // scale at the end
  float flashRise = 0;      // world units the flash drifts up
  float fadeFrom = 0;       // fraction of flashTime before the flash starts to fade
  float flashSpin = 0;      // degrees over its life
  bool randomTurn = true;   // start at a random angle (puffs; not coins)

  void Active(eng::Vec3 pos) override;
  void Active(eng::Vec3 pos, float mass) override { Active(pos); }
  void Active(eng::Vec3, eng::Color, bool) override {}
  void Update() override;

 protected:
  // Shows it at pos with the flash starting over; plays no emitter.
  void Begin(eng::Vec3 pos);

 private:
  float age_ = 0;
  eng::Vec3 flashHome_{};
};

// A star that rises from where it was picked up and flies along a curve to its slot on the
// HUD, in real time; at the slot it pops (Impact and Coin effects) and hides.
class StarEffect : public EffectAbstract {
  SF_COMPONENT(StarEffect)
 public:
  // Told when a star reaches its slot, with the star's index in the round.
  static inline std::function<void(int currentStar)> onArrive;

  bool IsActive() const override { return gameObject()->activeSelf(); }
  // Pops in place and hides.
  void Active(eng::Vec3 pos) override;
  void Active(eng::Vec3 pos, eng::Transform* from, eng::Transform* target, int currentRound,
              int currentStar) override;
  void Active(eng::Vec3, eng::Color, bool) override {}

  static eng::Vec3 CalculatePoint(float t, eng::Vec3 a, eng::Vec3 b, eng::Vec3 o);

 private:
  eng::Routine Fly(eng::Vec3 from, eng::Handle<eng::GameObject> target, int currentStar);
  eng::Routine Pop(eng::Vec3 at);
  eng::RoutineHandle flight_;
};

// Turns a looping emitter into a firework: while it plays, shells of sparks go off at random
// spots around its rest position, each in one bright colour.
class FireworkShell : public eng::Component {
  SF_COMPONENT(FireworkShell)
 public:
  eng::Handle<eng::ParticleSystem> ps;
  float interval = 0.8f;     // seconds between shells
  float firstDelay = 0.1f;   // before the first shell
  eng::Vec2 spread{1.6f, 1.0f};
  int shellSize = 46;

  void Awake() override;
  void Update() override;

 private:
  float timer_ = -1;
  eng::Vec3 home_{};
  bool wasPlaying_ = false;
};

// Registers the component types of this file (idempotent).
void RegisterEffectTypes();

}  // namespace game
