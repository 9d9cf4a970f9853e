/*
 * Gives the gadgets their common tests, joint release, feedback calls and small motion maths. The
 * feedback calls quietly do nothing when their manager is absent, so callers need no checks of
 * their own. Only Throb keeps state, the resting size it must give back.
 */
#include "game/physics/gadgets/gadget_kit.hpp"

#include <box2d/box2d.h>

#include <cmath>

#include "game/feedback/effect_manager.hpp"

namespace game::gadget {

using eng::Vec2;

bool IsThrowable(const eng::GameObject* go) {
  return go && (go->CompareTag("Ball") || go->CompareTag("Sphere") || go->CompareTag("Bomb"));
}

// The tag is tested on the body's object, not the collider's, so a collider on an untagged child
// still finds its ball.
eng::Rigidbody2D* ThrowableBody(eng::Collider2D* c) {
  eng::Rigidbody2D* rb = c ? c->attachedRigidbody() : nullptr;
  return rb && IsThrowable(rb->gameObject()) ? rb : nullptr;
}

void ReleaseFromJoints(eng::Rigidbody2D& rb) {
  b2Body* b = rb.body();
  if (!b) return;
  // Gathered first and switched off afterwards, so the body's joint list is not changed while it
  // is being walked.
  std::vector<eng::Joint2D*> joints;
  for (b2JointEdge* e = b->GetJointList(); e; e = e->next)
    if (auto* j = reinterpret_cast<eng::Joint2D*>(e->joint->GetUserData().pointer)) joints.push_back(j);
  for (eng::Joint2D* j : joints) j->SetEnabled(false);
}

IExplodable* ExplodableOn(eng::GameObject* go) {
  if (!go) return nullptr;
  for (auto& c : go->components())
    if (auto* e = dynamic_cast<IExplodable*>(c.get())) return e;
  return nullptr;
}

void Sfx(Clip clip, float volume) {
  if (auto* s = SoundManager::Instance; s && clip) s->PlaySFX(clip, volume);
}

void RandomSfx(const std::vector<Clip>& clips, float volume) {
  if (auto* s = SoundManager::Instance; s && !clips.empty()) s->PlayRandomSFX(clips, volume);
}

void Impact(Vec2 at) {
  if (auto* m = EffectManager::Instance)
    if (auto* e = m->GetEffect(EffectType::Impact)) e->Active({at, 0});
}

void Shake(float power, float seconds) {
  if (auto* c = CameraShake::Instance) c->Shake(power, seconds);
}

Vec2 MoveTowards(Vec2 from, Vec2 to, float maxStep) {
  Vec2 d = to - from;
  float len = d.Length();
  // Returning the target itself avoids overshoot and a division by a tiny length. From (0, 0) to
  // (3, 4) with a step of 1 the result is (0.6, 0.8).
  if (len <= maxStep || len < 1e-9f) return to;
  return from + d * (maxStep / len);
}

float MoveTowards(float from, float to, float maxStep) {
  if (std::fabs(to - from) <= maxStep) return to;
  return from + (to > from ? maxStep : -maxStep);
}

void Throb::Show(eng::SpriteRenderer* look, float seconds) {
  if (!look) return;
  // Taken only on the first call of a throb; taken again later, it would store a swollen size and
  // the look would keep growing.
  if (!on_) rest_ = look->size;
  on_ = true;
  constexpr float kSwell = 0.12f;  // of the resting size
  // The scale is 1 at 0 s, 1.12 at 0.25 s and 1 again at 0.5 s.
  const float s = 1 + kSwell * 0.5f * (1 - std::cos(seconds * 4 * 3.14159265f));
  look->size = rest_ * s;
}

void Throb::Stop(eng::SpriteRenderer* look) {
  if (!on_) return;
  on_ = false;
  if (look) look->size = rest_;
}

}  // namespace game::gadget
