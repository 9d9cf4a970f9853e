#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics_world.hpp"

namespace eng {

enum class EffectorForceMode2D : int32_t { Constant = 0, InverseLinear = 1, InverseSquared = 2 };

// Pushes (or, with a negative magnitude, pulls) the bodies that overlap the trigger
// colliders of its object, from the object's position, once per physics step.
class PointEffector2D : public Component, public PhysicsMember {
  SF_COMPONENT(PointEffector2D)
 public:
  float forceMagnitude = 0;
  float forceVariation = 0;  // a random extra in [-variation, variation] per step
  float distanceScale = 1;
  EffectorForceMode2D forceMode = EffectorForceMode2D::Constant;
  int colliderMask = -1;  // layer mask of the colliders it acts on (-1: all)

  ~PointEffector2D() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void Apply();
  void OnWorldGone() override;
  std::vector<Collider2D*> touching_;
  std::vector<Rigidbody2D*> done_;
};

}  // namespace eng
