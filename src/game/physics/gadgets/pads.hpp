#pragma once
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/path_loop.hpp"
#include "engine/time/routine.hpp"
#include "engine/ui/world_pointer.hpp"

namespace eng {
class Animator;
class Camera;
}

namespace game {

// A pointing hand over a gadget the first time the player meets it: shown while the store
// key `key` is 0, gone for good (key 1) once the gadget has been worked. Each gadget kind
// carries its own key ("DragPadTut", "SpinPadTut").
class GadgetHandHint : public eng::Component {
  SF_COMPONENT(GadgetHandHint)
 public:
  std::string key;
  eng::Vec2 tap{0, 0};     // where the finger points, local
  eng::Vec2 slide{0, 0};   // how far it slides to show a drag (0: it presses in place)

  void Awake() override;
  void Update() override;
  // The gadget was worked: the hint is not needed again.
  void Used();
  // Hides or shows the hint on a gadget's optional hint object.
  static void Used(eng::GameObject* hint);

 private:
  float t_ = 0;
};

// The finger in world units for the main camera, lowered by 3.9 as the pad expects; only
// differences of it are used, so the shift cancels.
class TouchHandler : public eng::Component {
  SF_COMPONENT(TouchHandler)
 public:
  static eng::Camera* cam;
  void Awake() override;
  void OnDestroy() override;
  static eng::Vec3 GetMousePosition();
};

// A pad the player drags along a straight rail from `pointA` to `pointB`. The pad's body is
// kinematic and moved through MovePosition, so it pushes what it meets. A press that starts
// on the pad is the pad's, never a swipe.
class MoveablePad : public eng::Component, public eng::IWorldPointerHandler {
  SF_COMPONENT(MoveablePad)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  eng::Handle<eng::GameObject> pointA, pointB;
  eng::Vec3 a, b, center;
  float radius = 0;
  eng::Vec3 offset;
  bool vertical = false;
  bool useY = false;
  eng::Handle<eng::Animator> zoneAni;          // optional: "show" and "hide"
  eng::Handle<eng::GameObject> zoneTransform;  // the highlight, shown while pressed
  eng::Handle<eng::GameObject> pad, shadow;
  eng::Handle<eng::GameObject> handTut;  // optional hint
  bool isPressing = false;
  eng::Vec3 offsetTouch;
  eng::Vec3 defaultPos;
  bool isPushing = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnWorldPointerDown(eng::Vec2 world) override;
  void OnWorldPointerDrag(eng::Vec2 world) override { finger_ = world; }
  void OnWorldPointerUp(eng::Vec2 world) override;
  void Push();
  // Where the pad would go for a finger at `world`, pressed with `offsetTouch` (world units).
  eng::Vec2 RailPoint(eng::Vec2 world) const;

 private:
  eng::Routine Bump();
  eng::Vec2 finger_;
};

// A pad spun 2 degrees a frame, always the same way, while a finger holds it.
class SpinPad : public eng::Component, public eng::IWorldPointerHandler {
  SF_COMPONENT(SpinPad)
 public:
  eng::Handle<eng::Rigidbody2D> rb;  // a kinematic child
  eng::Handle<eng::Animator> zoneAni;
  eng::Handle<eng::GameObject> zone;     // the ring shown while nobody holds it
  eng::Handle<eng::GameObject> handTut;  // optional hint
  bool isPressing = false;
  float a = 0;

  void Awake() override;
  void Update() override;
  void OnWorldPointerDown(eng::Vec2 world) override;
  void OnWorldPointerUp(eng::Vec2 world) override;
};

// A kinematic platform that shuttles along its waypoints: its own start, then the children
// of `wayPointHolder` in order, and back. `speed` in world units per physics step.
class MoveablePlatform : public eng::Component {
  SF_COMPONENT(MoveablePlatform)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  std::vector<eng::Vec3> wayPoints;
  eng::Handle<eng::GameObject> wayPointHolder;
  float speed = 3;
  bool canMove = false;
  int count = 0;
  int dir = 1;

  void Awake() override;
  void FixedUpdate() override;
  void Active();
};

// A platform that starts round a closed path when a ball first touches it and stops, for
// good, `speed` × `con` × 0.5 seconds later. `speed` in world units per second.
class TouchMove : public eng::Component {
  SF_COMPONENT(TouchMove)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  eng::Handle<eng::GameObject> wayPointHolder;
  float speed = 3;
  eng::Handle<eng::GameObject> carriedObject;
  float time = 0;  // seconds per lap
  bool init = false;
  bool canMove = false;
  eng::Vec2 carriedObjOffset;
  float con = 1;
  bool isTouchBall = false;

  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  void Active();
  void Stop();
  const eng::PathLoop& path() const { return path_; }

 private:
  eng::PathLoop path_;
  float travelled_ = 0;
};

// A belt that pushes every body resting on it with `beltVel` (newtons, x and y), while its
// gears turn and its arrow slides the way it drives.
class Conveyor : public eng::Component {
  SF_COMPONENT(Conveyor)
 public:
  std::vector<eng::Handle<eng::GameObject>> gears;
  eng::Vec3 beltVel;
  eng::Vec3 axis{0, 0, 1};
  eng::Vec3 arrowVel;
  eng::Handle<eng::SpriteRenderer> arrowSR;
  float a = 0;  // degrees per frame the gears turn
  eng::Handle<eng::GameObject> arrow;
  int dir = 1;

  void Awake() override;
  void Update() override;
  void OnCollisionStay2D(const eng::Collision2D& col) override;
};

// Blows along its right axis with an area effector whose wind reaches as far as the first
// fixed solid thing in `mask` (triggers such as coins, stars and portals do not stop it, nor
// do the balls and crates it blows), at most `maxDistance` world units.
class Fan : public eng::Component {
  SF_COMPONENT(Fan)
 public:
  eng::Handle<eng::AreaEffector2D> effector;
  float force = 0;  // newtons
  int mask = -1;
  eng::Handle<eng::BoxCollider2D> bc;
  eng::Vec3 dir;
  float distance = 6;
  float maxDistance = 8;
  eng::Handle<eng::SpriteRenderer> wind;  // optional: drawn as long as the wind reaches

  void Awake() override;
  void FixedUpdate() override;
  float reach() const { return reach_; }

 private:
  void SetReach(float d);
  float reach_ = 0;
};

}  // namespace game
