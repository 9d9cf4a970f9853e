#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/time/routine.hpp"

namespace eng {
class Camera;
class MeshRenderer;
}  // namespace eng

namespace game {

// Key of the effect pools; the values index EffectManager::effectTemplates.
enum class EffectType : int32_t { Explode = 0, Impact, Rope, TNTExplode, Impact2, Coin, Star, DUst };
constexpr int kEffectTypeCount = 8;

// How many effects of a type are made when the pools are filled.
int PoolSize(EffectType type);

// Base of every pooled effect. The variants a kind does not support do nothing.
class EffectAbstract : public eng::Component {
 public:
  // Still in use; the pool hands out only effects for which this is false.
  virtual bool IsActive() const;
  // Moves the object to world position pos and shows it.
  virtual void Active(eng::Vec3 pos);
  virtual void Active(eng::Vec3 pos, float mass) { Active(pos); }
  virtual void Active(eng::Vec3 pos, eng::Color c, const std::string& sprite, bool playSFX) {}
  virtual void Active(eng::Vec3 pos, eng::Color c, int amount) {}
  virtual void Active(eng::Vec3 pos, eng::Color c, bool vibration) {}
  virtual void Active(eng::Vec3 pos, eng::MeshRenderer* mesh) {}
  virtual void Active(eng::Vec3 pos, eng::Transform* from, eng::Transform* target, int currentRound,
                      int currentStar) {}
  void Deactive();
};

// Hands out pooled effects by type. Every effect is made once, kept under this object and
// reused; none is destroyed during play.
class EffectManager : public eng::Component {
  SF_COMPONENT(EffectManager)
 public:
  static inline EffectManager* Instance = nullptr;
  // One template per type, indexed by its value.
  std::vector<eng::Handle<eng::GameObject>> effectTemplates;
  eng::Handle<eng::GameObject> firework;  // holder of the level fireworks
  std::vector<eng::Handle<eng::ParticleSystem>> fireworks;
  std::vector<eng::Handle<eng::ParticleSystem>> fireworksTop;
  std::map<EffectType, std::vector<eng::Handle<EffectAbstract>>> effectList;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Fills every pool from the templates; later calls do nothing.
  void BuildPools();
  bool poolsBuilt() const { return poolsBuilt_; }
  // A free effect of that type, not yet activated. When all are busy the pool grows by one;
  // null only when the type's template cannot be copied.
  EffectAbstract* GetEffect(EffectType type);
  void FireWork();
  void FireWorkTop();
  void StopFirework();

 private:
  EffectAbstract* AddInstance(EffectType type);
  bool poolsBuilt_ = false;
  bool warned_[kEffectTypeCount] = {};
};

// The camera rig: shakes the camera inside it and zooms the view in and out.
class CameraShake : public eng::Component {
  SF_COMPONENT(CameraShake)
 public:
  static inline CameraShake* Instance = nullptr;
  static constexpr float kZoomInSize = 5.5f;
  static constexpr float kZoomOutSize = 7.5f;
  static constexpr float kZoomRate = 5.0f;  // orthographic size per second

  eng::Handle<eng::GameObject> cam;  // the main camera, a child of the rig
  float shakeTimer = 0;              // seconds left; the shake runs while it is 0 or more
  float shakePower = 0;              // world units of offset per frame
  eng::Vec3 defaultPos{};            // the camera's rest position in the rig

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;

  // A new shake replaces a running one.
  void Shake(float power, float duration);
  // Ends a shake at once with the camera back at rest: a level starts with the screen (and
  // so the aim of the first swipe) where it always is, whatever the last level left running.
  void Settle();
  bool isShaking() const { return shakeTimer > 0; }
  void ZoomIn(eng::Vec3 pos);
  void ZoomOut();

 private:
  bool FindCamera();
  eng::Camera* camera() const;
  eng::Routine ZoomInRoutine(eng::Vec3 pos);
  eng::Routine ZoomOutRoutine();
  eng::RoutineHandle zoom_;
};

// Activates an effect of the type at a position when the pool has one.
void PlayEffect(EffectType type, eng::Vec3 pos);

// Builds the effect layer under parent: the pool templates and pools (on EffectManager::Instance,
// or a new EffectManager when there is none), the level fireworks, EffectController and
// ParticleController with their emitters. Call once per scene, after the camera rig exists.
void BuildEffects(eng::GameObject* parent);

}  // namespace game
