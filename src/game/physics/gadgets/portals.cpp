/*
 * Moves balls and spheres between two linked portals through a chain of coroutines. The entry side
 * notes a body's scale, speed and spin, freezes, shrinks and hides it, then hands the package to
 * its partner's queue. The partner's own loop, begun in Start, takes packages in order of arrival
 * and restores them. currentObjs covers a body up to the hand-over, queue and isUsing after it, so
 * one of the two portals reports busy() throughout the trip.
 */
#include "game/physics/gadgets/portals.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/clip_library.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"

namespace game {

using eng::Vec2;
using eng::Vec3;

const eng::ComponentType& TeleportPortal::Type() {
  static eng::ComponentType& t = eng::Describe<TeleportPortal>("TeleportPortal")
                                     .Field("other", &TeleportPortal::other)
                                     .Field("pos", &TeleportPortal::pos)
                                     .type();
  return t;
}

void TeleportPortal::Awake() {
  if (!teleportScan) teleportScan = eng::ClipLibrary::Get("teleport");
  if (!teleportSuck) teleportSuck = eng::ClipLibrary::Get("whoosh");
  if (!teleportPulse) teleportPulse = eng::ClipLibrary::Get("teleport");
}

void TeleportPortal::Start() { StartCoroutine(ReleaseLoop()); }

Vec2 TeleportPortal::Mouth() const { return pos ? pos->transform().position().xy() : transform()->position().xy(); }

// A body with several colliders can raise this more than once; the currentObjs check lets the
// first call alone start a Swallow. The tag is read from the body's object, so a collider on a
// child counts for its parent.
void TeleportPortal::OnTriggerEnter2D(eng::Collider2D* col) {
  if (isChecking || !other || other.get() == this) return;
  eng::Rigidbody2D* rb = col ? col->attachedRigidbody() : nullptr;
  if (!rb) return;
  eng::GameObject* t = rb->gameObject();
  if (!t->CompareTag("Ball") && !t->CompareTag("Sphere")) return;
  currentObjs.erase(std::remove_if(currentObjs.begin(), currentObjs.end(), [](auto& h) { return !h; }), currentObjs.end());
  for (auto& h : currentObjs)
    if (h.get() == t) return;
  currentObjs.emplace_back(t);
  gadget::Sfx(teleportScan, 0.4f);
  gadget::Sfx(teleportSuck, 0.6f);
  StartCoroutine(Swallow(eng::Handle<eng::GameObject>(t)));
}

eng::Routine TeleportPortal::Swallow(eng::Handle<eng::GameObject> t) {
  auto* rb = t ? t->GetComponent<eng::Rigidbody2D>() : nullptr;
  if (!rb) co_return;
  // A ball still hanging from a rope must leave the rope behind.
  gadget::ReleaseFromJoints(*rb);
  // Read before the body is stopped below: the package is the one place these values survive until
  // Release.
  Vec3 scale = t->transform().localScale();
  Vec2 vel = rb->velocity();
  float spin = rb->angularVelocity();
  rb->SetVelocity({0, 0});
  rb->SetAngularVelocity(0);
  // Kinematic, so gravity and contacts leave it alone and the position writes below decide where
  // it goes.
  rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
  Vec3 small = scale / 10;
  // A body of scale 1 heads for 0.1 in steps of 0.25 a frame: 0.75, 0.5, 0.25, then 0.1. The
  // handle is tested after each wait because the body may be destroyed in between.
  while (t && std::fabs(t->transform().localScale().x - small.x) > 0.1f) {
    Vec3 s = t->transform().localScale();
    t->transform().SetLocalScale({gadget::MoveTowards(s.x, small.x, 0.25f), gadget::MoveTowards(s.y, small.y, 0.25f), s.z});
    Vec2 p = gadget::MoveTowards(t->transform().position().xy(), Mouth(), 0.005f);
    t->transform().SetPosition({p, t->transform().position().z});
    co_await eng::Wait::NextFrame();
  }
  while (t && (t->transform().position().xy() - Mouth()).Length() > 0.1f) {
    Vec2 p = gadget::MoveTowards(t->transform().position().xy(), Mouth(), 0.3f);
    t->transform().SetPosition({p, t->transform().position().z});
    co_await eng::Wait::NextFrame();
  }
  co_await eng::Wait::NextFrame();
  if (!t) co_return;
  t->SetActive(false);
  isChecking = false;
  Send(t.get(), scale, vel, spin);
}

void TeleportPortal::Send(eng::GameObject* t, Vec3 defaultScale, Vec2 defaultVelocity, float defaultAngularVelocity) {
  // The entry is dropped in the same call that queues the body on the partner, leaving no frame in
  // which neither portal is busy.
  currentObjs.erase(std::remove_if(currentObjs.begin(), currentObjs.end(), [t](auto& h) { return !h || h.get() == t; }),
                    currentObjs.end());
  if (other && t) other->Receive({eng::Handle<eng::GameObject>(t), defaultScale, defaultVelocity, defaultAngularVelocity});
}

void TeleportPortal::Receive(ReceivedPackage package) { queue.push_back(std::move(package)); }

eng::Routine TeleportPortal::ReleaseLoop() {
  for (;;) {
    while (!queue.empty() && !queue.front().t) queue.pop_front();  // destroyed while waiting
    if (!isUsing && !queue.empty()) {
      ReceivedPackage p = std::move(queue.front());
      queue.pop_front();
      // Raised before Release starts, so the next pass of this loop cannot let out a second body
      // until Release lowers it.
      isUsing = true;
      StartCoroutine(Release(std::move(p)));
      co_await eng::Wait::Seconds(0.2f);
    } else {
      co_await eng::Wait::NextFrame();
    }
  }
}

eng::Routine TeleportPortal::Release(ReceivedPackage p) {
  isChecking = true;
  if (p.t) {
    p.t->transform().SetPosition({Mouth() + Vec2{0, 0.2f}, p.t->transform().position().z});
    p.t->SetActive(true);
  }
  co_await eng::Wait::NextFrame();
  if (auto* rb = p.t ? p.t->GetComponent<eng::Rigidbody2D>() : nullptr) {
    gadget::Sfx(teleportPulse, 0.5f);
    rb->SetBodyType(eng::RigidbodyType2D::Dynamic);
    // Direction on entry is lost, speed is kept: a body that came in at (3, -4) leaves at 5 along
    // this portal's up axis.
    rb->SetVelocity(transform()->up() * p.defaultVelocity.Length());
    rb->SetAngularVelocity(p.defaultAngularVelocity);
  }
  while (p.t && (p.t->transform().localScale() - p.defaultScale).Length() > 0.1f) {
    Vec3 s = p.t->transform().localScale();
    p.t->transform().SetLocalScale({gadget::MoveTowards(s.x, p.defaultScale.x, 0.2f),
                                    gadget::MoveTowards(s.y, p.defaultScale.y, 0.2f), s.z});
    co_await eng::Wait::NextFrame();
  }
  // The loop ends within 0.1 of the old scale; this sets it exactly, so repeated trips do not
  // change a body's size.
  if (p.t) p.t->transform().SetLocalScale(p.defaultScale);
  isChecking = false;
  isUsing = false;
}

}  // namespace game
