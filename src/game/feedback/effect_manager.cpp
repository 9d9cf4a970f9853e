#include "game/feedback/effect_manager.hpp"

namespace game {

bool EffectAbstract::IsActive() const { return gameObject()->activeInHierarchy(); }
void EffectAbstract::Active(eng::Vec3 pos) {
  transform()->SetPosition(pos);
  gameObject()->SetActive(true);
}
void EffectAbstract::Deactive() { gameObject()->SetActive(false); }

const eng::ComponentType& EffectManager::Type() {
  static eng::ComponentType& t = eng::Describe<EffectManager>("EffectManager").type();
  return t;
}
void EffectManager::Awake() { Instance = this; }
void EffectManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

EffectAbstract* EffectManager::GetEffect(EffectType type) {
  auto it = effectList.find(type);
  if (it == effectList.end()) return nullptr;
  for (auto& h : it->second)
    if (h && !h->IsActive()) return h.get();
  return it->second.empty() ? nullptr : it->second.front().get();
}

void EffectManager::FireWork() {}
void EffectManager::StopFirework() {}

const eng::ComponentType& CameraShake::Type() {
  static eng::ComponentType& t = eng::Describe<CameraShake>("CameraShake")
                                     .Field("shakeTimer", &CameraShake::shakeTimer)
                                     .Field("shakePower", &CameraShake::shakePower)
                                     .type();
  return t;
}
void CameraShake::Awake() { Instance = this; }
void CameraShake::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void CameraShake::Shake(float power, float duration) {
  shakePower = power;
  shakeTimer = duration;
}

void PlayEffect(EffectType type, eng::Vec3 pos) {
  if (auto* m = EffectManager::Instance)
    if (auto* e = m->GetEffect(type)) e->Active(pos);
}

}  // namespace game
