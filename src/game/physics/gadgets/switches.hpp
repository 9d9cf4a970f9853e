#pragma once
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/routine.hpp"
#include "game/feedback/sound_manager.hpp"

namespace eng {
class Animator;
}

namespace game {

// What a remote button switches.
class IOnButtonActivated {
 public:
  virtual ~IOnButtonActivated() = default;
  virtual void Active() = 0;
};

// Fires once per level when a ball or sphere strikes it hard enough (|relative velocity| ×
// mass above `threshold`, N·s), and 0.2 s later switches every listener of `obj` in order.
class RemoteButton : public eng::Component {
  SF_COMPONENT(RemoteButton)
 public:
  eng::Handle<eng::Animator> ani;
  std::vector<eng::Handle<eng::GameObject>> obj;
  std::vector<IOnButtonActivated*> listenner;  // filled at creation; owned by their objects
  bool active = false;
  eng::Handle<eng::SpriteRenderer> mesh;  // shows activeMat until pressed, deactiveMat after
  Clip activeSFX = nullptr;
  std::string deactiveMat = "remote_button_off";
  std::string activeMat = "remote_button";
  float threshold = 1;

  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  void Fire();
  // Pressed, with its doors still to be told or still moving.
  bool busy() const;

 private:
  void Notify();
  bool notified_ = false;
};

// A door leaf scaled along its x axis: open shrinks it to nothing, closed grows it back.
// Fully open, its colliders go away: no sliver of door is left to catch a ball.
class RemoteDoor : public eng::Component, public IOnButtonActivated {
  SF_COMPONENT(RemoteDoor)
 public:
  eng::Handle<eng::GameObject> pad;
  bool isClose = true;

  void Active() override;
  bool moving() const { return moving_; }

 private:
  eng::Routine Move();
  bool moving_ = false;
};

// A plate that anything entering its trigger presses, once: it sets "Open" on its door's
// animator and "Active" on its own.
class DoorButton : public eng::Component {
  SF_COMPONENT(DoorButton)
 public:
  eng::Handle<eng::GameObject> door;
  bool isPress = false;
  eng::Handle<eng::Animator> anim;

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
};

}  // namespace game
