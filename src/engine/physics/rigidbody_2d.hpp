#pragma once
#include "engine/core/registry.hpp"
#include "engine/physics/physics_world.hpp"

class b2Body;

namespace eng {

// A Box2D body on this object; colliders on it and on children without a body of their own
// become its shapes. Fields are read when the body is made; at run time use the setters.
class Rigidbody2D : public Component, public TransformListener, public PhysicsMember {
  SF_COMPONENT(Rigidbody2D)
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float mass = 1;  // the body's mass whatever the colliders' size; density only spreads it
  float gravityScale = 1;
  float linearDrag = 0;
  float angularDrag = 0.05f;
  bool freezeRotation = false;
  bool isBullet = false;  // continuous collision against other moving bodies
  bool simulated = true;
  bool interpolate = true;

  ~Rigidbody2D() override;

  Vec2 position() const;
  float rotation() const;  // degrees, not wrapped
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degPerSecond);
  Vec2 worldCenterOfMass() const;
  Vec2 GetPointVelocity(Vec2 worldPoint) const;

  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);  // N·m (or N·m·s)
  // Kinematic: moves there over the next step (velocity set, cleared after it), carrying what
  // rests on it; the way for code to move a kinematic mover. Others: teleport. Moving the
  // transform teleports any body.
  void MovePosition(Vec2 p);
  void MoveRotation(float deg);

  void SetBodyType(RigidbodyType2D t);
  void SetMass(float m);
  void SetGravityScale(float s);
  void SetLinearDrag(float d);
  void SetAngularDrag(float d);
  void SetFreezeRotation(bool f);
  void SetBullet(bool b);
  void SetSimulated(bool s);
  void SetInterpolate(bool i);
  void WakeUp();
  void Sleep();
  bool IsAwake() const;

  b2Body* body() const { return body_; }
  // Makes the body now if it is not there yet (the object must be active).
  b2Body* EnsureBody();
  // The body on `go` or its nearest ancestor, skipping ones being destroyed.
  static Rigidbody2D* Nearest(const GameObject* go);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformMoved() override;

 private:
  friend class PhysicsWorld;
  void DestroyBody();
  void ApplyMass();
  void ResetInterp();
  void OnWorldGone() override;
  void Reseat() override;

  b2Body* body_ = nullptr;
  bool restSynced_ = false;   // poses of a sleeping body were settled for drawing
  bool kinematicMove_ = false;
  bool kinematicTurn_ = false;
  bool dying_ = false;
  friend class Collider2D;
};

}  // namespace eng
