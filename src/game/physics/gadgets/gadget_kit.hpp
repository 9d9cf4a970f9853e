#pragma once
// Small pieces the gadgets share: what a launcher may throw, letting a body go from its
// ropes, and the feedback calls. Internal to physics/gadgets.
#include "engine/core/object.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/feedback/sound_manager.hpp"

namespace game {

// Something that blows up when a gadget sets it off (a bomb loaded into a cannon).
class IExplodable {
 public:
  virtual ~IExplodable() = default;
  virtual void Explode() = 0;
};

namespace gadget {

// Balls, spheres and bombs: what launchers and portals take. Rope links, pins and crates
// are left alone.
bool IsThrowable(const eng::GameObject* go);
// The body of a collider that may be thrown, or null.
eng::Rigidbody2D* ThrowableBody(eng::Collider2D* c);
// Switches off every joint that holds the body (the rope it hangs from).
void ReleaseFromJoints(eng::Rigidbody2D& rb);
IExplodable* ExplodableOn(eng::GameObject* go);

void Sfx(Clip clip, float volume);
void RandomSfx(const std::vector<Clip>& clips, float volume);
void Impact(eng::Vec2 at);
void Shake(float power, float seconds);

// A gadget's look swelling and shrinking twice a second to ask for a tap; only the drawn size
// changes, never the body.
struct Throb {
  void Show(eng::SpriteRenderer* look, float seconds);  // seconds since the throb began
  void Stop(eng::SpriteRenderer* look);

 private:
  eng::Vec2 rest_{0, 0};
  bool on_ = false;
};

// Moves `from` towards `to` by at most `maxStep`.
eng::Vec2 MoveTowards(eng::Vec2 from, eng::Vec2 to, float maxStep);
float MoveTowards(float from, float to, float maxStep);

}  // namespace gadget
}  // namespace game
