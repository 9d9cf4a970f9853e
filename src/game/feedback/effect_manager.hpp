#pragma once
#include <map>
#include <vector>

#include "engine/core/registry.hpp"

namespace game {

enum class EffectType : int32_t { Explode = 0, Impact, Rope, TNTExplode, Impact2, Coin, Star, DUst };

// Base of every pooled effect.
class EffectAbstract : public eng::Component {
 public:
  virtual bool IsActive() const;
  virtual void Active(eng::Vec3 pos);
  virtual void Active(eng::Vec3 pos, float mass) { Active(pos); }
  virtual void Active(eng::Vec3 pos, eng::Color c, int amount) {}
  virtual void Active(eng::Vec3 pos, eng::Color c, bool vibration) {}
  void Deactive();
};

// Hands out pooled effects by type; the pools are filled when the effect layer is set up.
class EffectManager : public eng::Component {
  SF_COMPONENT(EffectManager)
 public:
  static inline EffectManager* Instance = nullptr;
  std::map<EffectType, std::vector<eng::Handle<EffectAbstract>>> effectList;
  void Awake() override;
  void OnDestroy() override;
  // A free effect of that type, or null when the pool is empty.
  EffectAbstract* GetEffect(EffectType type);
  void FireWork();
  void StopFirework();
};

// The camera rig's shake and zoom.
class CameraShake : public eng::Component {
  SF_COMPONENT(CameraShake)
 public:
  static inline CameraShake* Instance = nullptr;
  float shakeTimer = 0;
  float shakePower = 0;
  void Awake() override;
  void OnDestroy() override;
  void Shake(float power, float duration);
};

// Activates an effect of the type at a position when the pool has one.
void PlayEffect(EffectType type, eng::Vec3 pos);

}  // namespace game
