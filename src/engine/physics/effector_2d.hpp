#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics_world.hpp"

namespace eng {

// Base of the components that push the dynamic bodies overlapping the trigger colliders of
// their object, once per physics step, before the world step. What overlaps is read from
// the shapes themselves, not from the contact list: an area whose shape was just rebuilt
// (a fan that resizes its wind every frame) or switched on has no contacts until the step
// after, and must push all the same.
class Effector2D : public Component, public PhysicsMember {
 public:
  int colliderMask = -1;  // layer mask of the colliders it acts on (-1: all)

  ~Effector2D() override;
  void OnEnable() override;
  void OnDisable() override;
  // Whether it pushed any body in the last physics step.
  bool pushing() const { return !bodies_.empty(); }

 protected:
  // Called once per body that overlaps, in a fixed order.
  virtual void Push(Rigidbody2D& rb) = 0;

 private:
  friend class PhysicsWorld;
  void Apply();
  void OnWorldGone() override;
  std::vector<Rigidbody2D*> bodies_;
};

// Pushes (or, with a negative magnitude, pulls) along the line from the object's position.
// Force in newtons, distances in world units.
enum class EffectorForceMode2D : int32_t { Constant = 0, InverseLinear = 1, InverseSquared = 2 };
class PointEffector2D : public Effector2D {
  SF_COMPONENT(PointEffector2D)
 public:
  float forceMagnitude = 0;
  float forceVariation = 0;  // a random extra in [-variation, variation] per step
  float distanceScale = 1;
  EffectorForceMode2D forceMode = EffectorForceMode2D::Constant;

 protected:
  void Push(Rigidbody2D& rb) override;
};

// Pushes every body inside along one direction: `forceAngle` degrees from the object's right
// axis (or from the world's +x with useGlobalAngle). Fans, pumps and pipes.
class AreaEffector2D : public Effector2D {
  SF_COMPONENT(AreaEffector2D)
 public:
  float forceAngle = 0;
  bool useGlobalAngle = false;
  float forceMagnitude = 0;  // newtons
  float forceVariation = 0;
  float drag = 0;            // linear damping added inside the area, 1/s

 protected:
  void Push(Rigidbody2D& rb) override;
};

}  // namespace eng
