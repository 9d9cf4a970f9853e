#pragma once
#include <vector>

#include "game/feedback/effect_manager.hpp"

namespace game {

// The fixed emitters of the scene: explosion, splash, mini-ball burst and fireworks.
class EffectController : public eng::Component {
  SF_COMPONENT(EffectController)
 public:
  static inline EffectController* Instance = nullptr;
  static constexpr int kHiddenFireworks = 6;  // HideFireWork leaves any beyond these running

  std::vector<eng::Handle<eng::GameObject>> fireWorks;  // each with an emitter
  eng::Handle<eng::ParticleSystem> waterSplash;
  eng::Handle<EffectAbstract> TNTEffect;  // the flash of a blast
  eng::Handle<EffectAbstract> explosion;
  eng::Handle<eng::ParticleSystem> miniBall;

  void Awake() override;
  void OnDestroy() override;

  void ExplosionEffect(eng::Vec3 t);
  // At t's horizontal position and the water surface's height, keeping the splash's depth.
  void WaterSplash(eng::Transform* t, eng::Transform* pos);
  void BallMini(eng::Vec3 pos);
  void StartFireWork();
  void HideFireWork();
  void FireWorkEndGame();
  void ClearFireWorkEndChapter();
};

// Bursts shown with the panels: a star earned, a coin collected.
class ParticleController : public eng::Component {
  SF_COMPONENT(ParticleController)
 public:
  static inline ParticleController* Instance = nullptr;
  eng::Handle<eng::ParticleSystem> coinParticle;
  eng::Handle<eng::ParticleSystem> starParticle;

  void Awake() override;
  void OnDestroy() override;

  void ActiveStarParticle(eng::Transform* star);
  // Where the emitter stands (by the coin counter).
  void ActiveCoinParticle();
};

}  // namespace game
