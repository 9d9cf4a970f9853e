#pragma once
#include <deque>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/time/routine.hpp"
#include "game/feedback/sound_manager.hpp"

namespace game {

// One of a pair of portals: a ball or sphere that enters is shrunk into its mouth, hidden and
// queued on `other`, which lets its bodies out one at a time along its own up axis at the
// speed they came in, with their spin, regrown. Bodies are held by handle: one destroyed
// on the way is dropped. A portal with no partner (or itself as partner) swallows nothing.
class TeleportPortal : public eng::Component {
  SF_COMPONENT(TeleportPortal)
 public:
  struct ReceivedPackage {
    eng::Handle<eng::GameObject> t;
    eng::Vec3 defaultScale;
    eng::Vec2 defaultVelocity;
    float defaultAngularVelocity = 0;  // degrees per second
  };

  bool isChecking = false;
  eng::Handle<TeleportPortal> other;
  eng::Handle<eng::GameObject> pos;  // the mouth; the portal's own position without one
  bool isUsing = false;
  Clip teleportScan = nullptr, teleportSuck = nullptr, teleportPulse = nullptr;
  std::vector<eng::Handle<eng::GameObject>> currentObjs;
  std::deque<ReceivedPackage> queue;

  void Awake() override;
  void Start() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  void Send(eng::GameObject* t, eng::Vec3 defaultScale, eng::Vec2 defaultVelocity, float defaultAngularVelocity);
  void Receive(ReceivedPackage package);
  // Bodies swallowed, queued or on their way out: the level is not settled.
  bool busy() const { return isUsing || !queue.empty() || !currentObjs.empty(); }

 private:
  eng::Vec2 Mouth() const;
  eng::Routine Swallow(eng::Handle<eng::GameObject> t);
  eng::Routine ReleaseLoop();
  eng::Routine Release(ReceivedPackage p);
};

}  // namespace game
