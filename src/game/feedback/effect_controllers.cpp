/*
 * Plays the particle effects of the game: fireworks, splashes, explosions, and bursts of stars and
 * coins. Each of the two components publishes itself as Instance in Awake and withdraws it in
 * OnDestroy, so callers have to expect null. The emitters are reused: a call moves one where
 * needed and starts it again, and an emitter that is not set is skipped. The fireworks at the end
 * of the game go through EffectManager instead of the list held here.
 */
#include "game/feedback/effect_controllers.hpp"

#include "game/feedback/sound_manager.hpp"

namespace game {

namespace {
// Restarts an emitter from nothing, wherever it was in its cycle.
void Replay(eng::ParticleSystem& ps) {
  // The object is switched on first, since an emitter on an inactive object would not play.
  ps.gameObject()->SetActive(true);
  ps.Stop(true);
  ps.Play();
}
}  // namespace

// ---------------- EffectController ----------------

const eng::ComponentType& EffectController::Type() {
  static eng::ComponentType& t = eng::Describe<EffectController>("EffectController")
                                     .Field("fireWorks", &EffectController::fireWorks)
                                     .Field("waterSplash", &EffectController::waterSplash)
                                     .Field("TNTEffect", &EffectController::TNTEffect)
                                     .Field("explosion", &EffectController::explosion)
                                     .Field("miniBall", &EffectController::miniBall)
                                     .type();
  return t;
}

void EffectController::Awake() { Instance = this; }
void EffectController::OnDestroy() {
  // The test matters when a new controller wakes before the old one is destroyed: the old one must
  // not clear the new one's entry.
  if (Instance == this) Instance = nullptr;
}

void EffectController::ExplosionEffect(eng::Vec3 t) {
  if (TNTEffect) TNTEffect->Active(t);
  if (explosion) explosion->Active(t);
}

void EffectController::WaterSplash(eng::Transform* t, eng::Transform* pos) {
  if (!waterSplash || !t || !pos) return;
  eng::Transform* st = waterSplash->transform();
  // The splash takes its x from what fell in, its height from the water's surface, and keeps its
  // own depth.
  st->SetPosition({t->position().x, pos->position().y, st->position().z});
  waterSplash->gameObject()->SetActive(true);
  waterSplash->Stop(false);
  waterSplash->Play();
}

void EffectController::BallMini(eng::Vec3 pos) {
  if (!miniBall) return;
  miniBall->transform()->SetPosition(pos);
  Replay(*miniBall);
}

void EffectController::StartFireWork() {
  if (auto* s = SoundManager::Instance) s->FireWork();
  for (auto& go : fireWorks) {
    if (!go) continue;
    go->SetActive(true);
    if (auto* ps = go->GetComponent<eng::ParticleSystem>()) ps->Play();
  }
}

void EffectController::HideFireWork() {
  // Only the first kHiddenFireworks entries are hidden, and a shorter list ends the loop early.
  for (size_t i = 0; i < fireWorks.size() && i < static_cast<size_t>(kHiddenFireworks); ++i) {
    eng::GameObject* go = fireWorks[i].get();
    if (!go) continue;
    go->SetActive(false);
    // The argument true includes inactive children, which is needed because the object has just
    // been switched off.
    for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true)) ps->Stop(true);
  }
}

void EffectController::FireWorkEndGame() {
  if (auto* m = EffectManager::Instance) m->FireWork();
}

void EffectController::ClearFireWorkEndChapter() {
  if (auto* m = EffectManager::Instance) m->StopFirework();
}

// ---------------- ParticleController ----------------

const eng::ComponentType& ParticleController::Type() {
  static eng::ComponentType& t = eng::Describe<ParticleController>("ParticleController")
                                     .Field("coinParticle", &ParticleController::coinParticle)
                                     .Field("starParticle", &ParticleController::starParticle)
                                     .type();
  return t;
}

void ParticleController::Awake() { Instance = this; }
void ParticleController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ParticleController::ActiveStarParticle(eng::Transform* star) {
  if (!starParticle || !star) return;
  starParticle->transform()->SetPosition(star->position());
  Replay(*starParticle);
}

void ParticleController::ActiveCoinParticle() {
  if (!coinParticle) return;
  coinParticle->gameObject()->SetActive(true);
  coinParticle->Stop(false);
  coinParticle->Play();
}

}  // namespace game
