#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/routine.hpp"
#include "game/feedback/sound_manager.hpp"

namespace eng {
class Camera;
class Animator;
}

namespace game {

// A bowling ball: reports itself lost once when it leaves the play area or is destroyed,
// and gives feedback on hard impacts.
class BowlingBall : public eng::Component {
  SF_COMPONENT(BowlingBall)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  std::vector<Clip> impactSFXs;
  std::vector<Clip> destroySFXs;
  eng::Handle<eng::GameObject> mask;
  eng::Vec3 offsetPos;
  eng::Handle<eng::GameObject> camTransform;
  bool isDead = false;
  eng::Handle<eng::GameObject> bubble;
  eng::Handle<eng::MeshRenderer> mesh;
  eng::Handle<eng::CircleCollider2D> cc;
  eng::Handle<eng::CircleCollider2D> bubbleCol;
  Clip bubblePopSFX = nullptr;
  eng::Handle<eng::Animator> bubbleAni;
  eng::Handle<eng::GameObject> handTut;
  eng::Vec3 defaultAngle{38.378f, 0, 0};
  bool isHardChallenge = false;
  bool isSpecialLevel = false;
  bool isBubbling = false;
  std::vector<eng::Color> mainColors;

  void Awake() override;
  void Update() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  // Collects a coin pick-up (an object tagged "Coin") of a coin level.
  void OnTriggerEnter2D(eng::Collider2D* other) override;

  void ChangeSkin();
  void RegisterHardChallenge() { isHardChallenge = true; }
  void RegisterSpecialLevel() { isSpecialLevel = true; }
  void Bubble();
  void Pop();
  void Destroy();

 private:
  eng::Routine DestroySequence();
  void ReportLost();
};

}  // namespace game
