/*
 * Keeps hidden copies of each effect's template, one list per type, and hands out the first idle
 * one, adding a copy when all are busy. PlayEffect joins the steps: it takes the current manager,
 * asks it for an effect and activates that, and does nothing when either is missing. The pools
 * must be built before an effect can be handed out. The rest drives the camera: a shake displaces
 * the camera inside its rig, while a zoom moves the rig itself and changes the camera's
 * orthographic size, so the two write to different transforms.
 */
#include "game/feedback/effect_manager.hpp"

#include <array>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"

namespace game {

int PoolSize(EffectType type) {
  // In the order of EffectType: Coin has the value 5, so its pool starts with 30 copies. A value
  // outside the enum gives 0.
  static constexpr std::array<int, kEffectTypeCount> kSizes = {5, 5, 5, 5, 10, 30, 4, 4};
  int i = static_cast<int>(type);
  return i >= 0 && i < kEffectTypeCount ? kSizes[static_cast<size_t>(i)] : 0;
}

// ---------------- EffectAbstract ----------------

bool EffectAbstract::IsActive() const { return gameObject()->activeInHierarchy(); }
void EffectAbstract::Active(eng::Vec3 pos) {
  // Moved before it is shown, so whatever starts on activation starts at pos.
  transform()->SetPosition(pos);
  gameObject()->SetActive(true);
}
void EffectAbstract::Deactive() { gameObject()->SetActive(false); }

// ---------------- EffectManager ----------------

const eng::ComponentType& EffectManager::Type() {
  static eng::ComponentType& t = eng::Describe<EffectManager>("EffectManager")
                                     .Field("effectTemplates", &EffectManager::effectTemplates)
                                     .Field("firework", &EffectManager::firework)
                                     .Field("fireworks", &EffectManager::fireworks)
                                     .Field("fireworksTop", &EffectManager::fireworksTop)
                                     .type();
  return t;
}

void EffectManager::Awake() { Instance = this; }
void EffectManager::Start() {
  Instance = this;
  BuildPools();
}
void EffectManager::OnDestroy() {
  // A manager that has taken over the pointer in the meantime stays registered.
  if (Instance == this) Instance = nullptr;
}

void EffectManager::BuildPools() {
  // Without templates there is nothing to fill yet; a later call (Start) tries again.
  if (poolsBuilt_ || effectTemplates.empty()) return;
  // Set even if some templates prove unusable. Their lists stay empty, and GetEffect tries again
  // at each request.
  poolsBuilt_ = true;
  for (int i = 0; i < kEffectTypeCount; ++i) {
    auto type = static_cast<EffectType>(i);
    effectList[type];  // every type has a list, even one whose template is missing
    for (int n = PoolSize(type); n > 0; --n)
      if (!AddInstance(type)) break;
  }
}

// The template must carry its EffectAbstract on the object itself, not on a child. The copy comes
// back hidden and already listed.
EffectAbstract* EffectManager::AddInstance(EffectType type) {
  auto i = static_cast<size_t>(type);
  eng::GameObject* tpl = i < effectTemplates.size() ? effectTemplates[i].get() : nullptr;
  if (!tpl || !tpl->GetComponent<EffectAbstract>()) {
    // One warning per type is enough, because a missing template fails again at every request.
    if (!warned_[i % kEffectTypeCount]) eng::log::Warn("EffectManager: no usable template for effect type {}", static_cast<int>(type));
    warned_[i % kEffectTypeCount] = true;
    return nullptr;
  }
  eng::GameObject* copy = gameObject()->scene()->Instantiate(*tpl, gameObject());
  copy->SetActive(false);
  auto* fx = copy->GetComponent<EffectAbstract>();
  effectList[type].emplace_back(fx);
  return fx;
}

// The effect is not reserved: until the caller activates it, another call for the type can return
// the same one.
EffectAbstract* EffectManager::GetEffect(EffectType type) {
  // A scene without the effect layer simply shows no effects.
  if (!poolsBuilt_) return nullptr;
  auto& list = effectList[type];
  for (auto& h : list)
    if (h && !h->IsActive()) return h.get();
  // All busy: the pool grows and never shrinks.
  return AddInstance(type);
}

void EffectManager::FireWork() {
  // The fireworks go off 3 units above the rig; without a rig the holder stays where it is.
  if (firework && CameraShake::Instance)
    firework->transform().SetPosition(CameraShake::Instance->transform()->localPosition() + eng::Vec3{0, 3, 0});
  if (firework) firework->SetActive(true);
  for (auto& ps : fireworks)
    if (ps) {
      ps->gameObject()->SetActive(true);
      ps->Play();
    }
}

void EffectManager::FireWorkTop() {
  for (auto& ps : fireworksTop)
    if (ps) {
      ps->gameObject()->SetActive(true);
      ps->Play();
    }
}

void EffectManager::StopFirework() {
  for (auto& ps : fireworks)
    if (ps) ps->Stop(true);
}

// ---------------- CameraShake ----------------

const eng::ComponentType& CameraShake::Type() {
  static eng::ComponentType& t = eng::Describe<CameraShake>("CameraShake")
                                     .Field("cam", &CameraShake::cam)
                                     .Field("shakeTimer", &CameraShake::shakeTimer)
                                     .Field("shakePower", &CameraShake::shakePower)
                                     .Field("defaultPos", &CameraShake::defaultPos)
                                     .type();
  return t;
}

void CameraShake::Awake() { Instance = this; }
void CameraShake::Start() {
  Instance = this;
  FindCamera();
}
void CameraShake::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// The rest position is read only when the camera is first found, so this must happen before a
// shake moves it. A camera already set in cam keeps the defaultPos it came with.
bool CameraShake::FindCamera() {
  if (cam) return true;
  eng::GameObject* go = gameObject()->Find("Main Camera");
  if (!go)
    for (auto& ch : gameObject()->children())
      if (ch->GetComponent<eng::Camera>()) {
        go = ch.get();
        break;
      }
  if (!go) return false;
  cam = go;
  defaultPos = go->transform().localPosition();
  return true;
}

eng::Camera* CameraShake::camera() const { return cam ? cam->GetComponent<eng::Camera>() : nullptr; }

// Only sets the state that Update works from. A duration of 0 still shakes for one frame, since
// Update tests for 0 or more.
void CameraShake::Shake(float power, float duration) {
  shakePower = power;
  shakeTimer = duration;
}

void CameraShake::Settle() {
  shakeTimer = -1;
  if (FindCamera()) cam->transform().SetLocalPosition(defaultPos);
}

void CameraShake::Update() {
  if (!FindCamera()) return;
  eng::Transform& t = cam->transform();
  if (shakeTimer >= 0) {
    eng::Random& rng = eng::Runtime::Get().cosmeticRandom;
    eng::Vec3 p;
    // Draws from a cube until the point falls inside the unit sphere, which keeps the directions
    // even; about half the draws pass. Only x and y are used, so the camera keeps its depth.
    do {
      p = {rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)};
    } while (p.Length() > 1);
    // Offsets add up, so the camera wanders for the length of the shake.
    t.SetPosition(t.position() + eng::Vec3{p.x * shakePower, p.y * shakePower, 0});
    shakeTimer -= eng::Time::deltaTime();
  }
  // Not an else: the frame that ends the shake already starts the way back. Each frame halves the
  // distance, so 0.8 becomes 0.4, then 0.2.
  if (shakeTimer < 0) {
    eng::Vec3 local = t.localPosition();
    if (local == defaultPos) return;
    eng::Vec3 next = eng::Vec3::Lerp(local, defaultPos, 0.5f);
    // Halving never lands on the rest position in floats; settle once it is invisible.
    if (eng::Vec3::Distance(next, defaultPos) < 1e-4f) next = defaultPos;
    t.SetLocalPosition(next);
  }
}

void CameraShake::ZoomIn(eng::Vec3 pos) {
  // Both zooms share zoom_, so starting one ends the other; together they would pull the rig and
  // the size in opposite directions.
  StopCoroutine(zoom_);
  zoom_ = StartCoroutine(ZoomInRoutine(pos));
}

void CameraShake::ZoomOut() {
  StopCoroutine(zoom_);
  zoom_ = StartCoroutine(ZoomOutRoutine());
}

eng::Routine CameraShake::ZoomInRoutine(eng::Vec3 pos) {
  FindCamera();
  for (;;) {
    // Looked up again every frame, because the camera may be gone after a wait.
    eng::Camera* c = camera();
    if (!c) co_return;
    if (c->orthographicSize <= kZoomInSize) break;
    transform()->SetPosition(eng::Vec3::Lerp(transform()->position(), pos, 0.2f));
    c->orthographicSize -= kZoomRate * eng::Time::deltaTime();
    co_await eng::Wait::NextFrame();
  }
  // The steps only approach pos. From 7.5 to 5.5 takes 0.4 seconds; at 60 frames a second that is
  // 24 steps of 20%, which leave about 0.5% of the way for this line.
  transform()->SetPosition(pos);
}

eng::Routine CameraShake::ZoomOutRoutine() {
  FindCamera();
  for (;;) {
    eng::Camera* c = camera();
    if (!c) co_return;
    if (c->orthographicSize >= kZoomOutSize) {
      c->orthographicSize = kZoomOutSize;
      break;
    }
    transform()->SetPosition(eng::Vec3::Lerp(transform()->position(), eng::Vec3{}, 0.2f));
    c->orthographicSize += kZoomRate * eng::Time::deltaTime();
    co_await eng::Wait::NextFrame();
  }
  transform()->SetPosition(eng::Vec3{});
}

void PlayEffect(EffectType type, eng::Vec3 pos) {
  if (auto* m = EffectManager::Instance)
    if (auto* e = m->GetEffect(type)) e->Active(pos);
}

}  // namespace game
