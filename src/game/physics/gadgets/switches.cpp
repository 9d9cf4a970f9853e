/*
 * Switches doors from buttons in two separate ways. RemoteButton tests the strength of a hit,
 * waits 0.2 s and calls Active on the listeners found on its objects; RemoteDoor is one such
 * listener and animates its leaf in a coroutine. DoorButton needs no strength and just sets
 * animator flags. RemoteButton::busy() joins the delay and the door movement into one answer by
 * reading notified_ and then each door's moving().
 */
#include "game/physics/gadgets/switches.hpp"

#include <cmath>

#include "engine/audio/clip_library.hpp"
#include "engine/ui/animator.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"

namespace game {

using eng::Vec3;

const eng::ComponentType& RemoteButton::Type() {
  static eng::ComponentType& t = eng::Describe<RemoteButton>("RemoteButton")
                                     .Field("ani", &RemoteButton::ani)
                                     .Field("obj", &RemoteButton::obj)
                                     .Field("mesh", &RemoteButton::mesh)
                                     .Field("deactiveMat", &RemoteButton::deactiveMat)
                                     .Field("activeMat", &RemoteButton::activeMat)
                                     .Field("threshold", &RemoteButton::threshold, 0, 10000)
                                     .type();
  return t;
}

void RemoteButton::Awake() {
  if (!activeSFX) activeSFX = eng::ClipLibrary::Get("unlock");
  listenner.clear();
  for (auto& h : obj)
    if (h)
      for (auto& c : h->components())
        if (auto* l = dynamic_cast<IOnButtonActivated*>(c.get())) listenner.push_back(l);
  if (mesh) mesh->sprite = activeMat;
}

void RemoteButton::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (active || !col.collider) return;
  eng::GameObject* go = col.collider->gameObject();
  if (!go->CompareTag("Ball") && !go->CompareTag("Sphere")) return;
  auto* body = go->GetComponent<eng::Rigidbody2D>();
  // Strictly above the threshold: with the default of 1, mass 0.5 at speed 2 gives exactly 1 and
  // does nothing, at speed 3 it gives 1.5 and fires. An object with no body of its own has no mass
  // to test, so a ball then counts as hard and a sphere does not.
  bool hard = body ? col.relativeVelocity.Length() * body->mass > threshold : go->CompareTag("Ball");
  if (hard) Fire();
}

void RemoteButton::Fire() {
  if (active) return;
  if (ani) ani->SetTrigger("Active");
  // Set at once rather than in Notify, so another hit during the 0.2 s delay cannot schedule a
  // second switch.
  active = true;
  gadget::Sfx(activeSFX, 1);
  Invoke([this] { Notify(); }, 0.2f);
}

void RemoteButton::Notify() {
  notified_ = true;
  if (mesh) mesh->sprite = deactiveMat;
  // Listeners are looked up again: one destroyed since creation is skipped.
  for (auto& h : obj)
    if (h)
      for (auto& c : h->components())
        if (auto* l = dynamic_cast<IOnButtonActivated*>(c.get())) l->Active();
}

// False before the press, true during the delay, and after that true while a listed door is still
// moving.
bool RemoteButton::busy() const {
  if (!active) return false;
  if (!notified_) return true;
  for (auto& h : obj)
    if (auto* d = h ? h->GetComponent<RemoteDoor>() : nullptr; d && d->moving()) return true;
  return false;
}

const eng::ComponentType& RemoteDoor::Type() {
  static eng::ComponentType& t =
      eng::Describe<RemoteDoor>("RemoteDoor").Field("pad", &RemoteDoor::pad).Field("isClose", &RemoteDoor::isClose).type();
  return t;
}

void RemoteDoor::Active() {
  // A call during a movement is dropped, not queued, so two Move coroutines never scale the same
  // leaf.
  if (!pad || moving_) return;
  gadget::Sfx(eng::ClipLibrary::Get("door"), 0.8f);
  StartCoroutine(Move());
}

eng::Routine RemoteDoor::Move() {
  moving_ = true;
  eng::Transform& t = pad->transform();
  Vec3 s = t.localScale();
  Vec3 target{0, s.y, s.z};
  // A closing leaf gets its colliders back first, then grows from almost nothing to the width it
  // had on entry.
  if (!isClose) {
    for (auto* c : pad->GetComponentsInChildren<eng::Collider2D>(true)) c->SetEnabled(true);
    t.SetLocalScale({0.001f, s.y, s.z});
    target = s;
  }
  const float full = std::max(std::fabs(s.x), std::fabs(target.x));
  // Each frame covers 30 % of what is left, so the target is approached but not reached; the loop
  // stops within 2 % of the full width. A leaf 2 wide stops at 0.04 or less, after 11 frames. The
  // leaf is fetched through its handle on each pass because it may be destroyed during a wait.
  while (pad && std::fabs(pad->transform().localScale().x - target.x) > 0.02f * std::max(full, 1e-3f)) {
    Vec3 now = pad->transform().localScale();
    float x = now.x + (target.x - now.x) * 0.3f;
    pad->transform().SetLocalScale({x, now.y, now.z});
    co_await eng::Wait::NextFrame();
  }
  if (pad) {
    if (target.x == 0) {
      // Open: the leaf is gone, not a 2 % sliver a ball could hang on.
      for (auto* c : pad->GetComponentsInChildren<eng::Collider2D>(true)) c->SetEnabled(false);
      pad->transform().SetLocalScale({0.001f, s.y, s.z});
    } else {
      // Removes the last 2 % so the closed door has its exact width.
      pad->transform().SetLocalScale(target);
    }
  }
  moving_ = false;
}

const eng::ComponentType& DoorButton::Type() {
  static eng::ComponentType& t = eng::Describe<DoorButton>("DoorButton")
                                     .Field("door", &DoorButton::door)
                                     .Field("anim", &DoorButton::anim)
                                     .type();
  return t;
}

void DoorButton::Awake() {
  if (!anim) anim = GetComponent<eng::Animator>();
}

void DoorButton::OnTriggerEnter2D(eng::Collider2D* other) {
  // There is no tag test, and isPress is not lowered here, so the first thing to enter presses the
  // plate and later ones are ignored.
  if (isPress || !other) return;
  isPress = true;
  gadget::Sfx(eng::ClipLibrary::Get("button"), 1);
  if (door)
    if (auto* a = door->GetComponent<eng::Animator>()) a->SetBool("Open", true);
  if (anim) anim->SetBool("Active", true);
}

}  // namespace game
