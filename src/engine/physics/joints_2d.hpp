#pragma once
#include "engine/core/registry.hpp"
#include "engine/physics/physics_world.hpp"

class b2Body;
class b2Joint;

namespace eng {

// Base of the joints. A joint ties the Rigidbody2D of its own object to connectedBody, or to
// a fixed world point when connectedBody is empty. Box2D joints are made at the first step
// (or query) after the joint is enabled, once both bodies exist, so a joint may name a body
// that wakes up later in the same activation. Disabled = no Box2D joint. If the connected
// body is destroyed, the joint breaks and stays broken until SetConnectedBody.
class Joint2D : public Component, public PhysicsMember {
 public:
  Handle<Rigidbody2D> connectedBody;
  Vec2 anchor;           // local to this object
  Vec2 connectedAnchor;  // local to the connected object, or a world point without one
  bool autoConfigureConnectedAnchor = true;  // connectedAnchor follows anchor at creation
  bool enableCollision = false;

  ~Joint2D() override;

  Rigidbody2D* connectedBodyPtr() const { return connectedBody.get(); }
  Rigidbody2D* attachedRigidbody() const;
  // Re-ties the joint (nullptr: to the world).
  void SetConnectedBody(Rigidbody2D* rb);
  // The Box2D joint, made first if it waits; nullptr while it cannot exist.
  b2Joint* joint();
  bool created() const { return joint_ != nullptr; }
  // Re-creates the Box2D joint from the current fields.
  void Recreate();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Ends {
    b2Body* self;
    b2Body* other;  // the connected body or the world's ground body
    Vec2 worldAnchor;
    Vec2 worldConnectedAnchor;
  };

 protected:
  Joint2D() = default;
  virtual b2Joint* Make(b2World& w, const Ends& e) = 0;
  b2Joint* live() const { return joint_; }

  template <typename C>
  static Describe<C>& BaseFields(Describe<C>& d) {
    return d.Field("connectedBody", static_cast<Handle<Rigidbody2D> C::*>(&Joint2D::connectedBody))
        .Field("anchor", static_cast<Vec2 C::*>(&Joint2D::anchor))
        .Field("connectedAnchor", static_cast<Vec2 C::*>(&Joint2D::connectedAnchor))
        .Field("autoConfigureConnectedAnchor", static_cast<bool C::*>(&Joint2D::autoConfigureConnectedAnchor))
        .Field("enableCollision", static_cast<bool C::*>(&Joint2D::enableCollision));
  }

 private:
  friend class PhysicsWorld;
  enum class Made { Yes, Wait, Never };
  Made TryCreate();
  void Release();
  void JointGone();  // Box2D destroyed it with one of its bodies
  void OnWorldGone() override;
  void Reseat() override;
  b2Joint* joint_ = nullptr;
  bool queued_ = false;
  size_t pendingIndex_ = 0;  // its slot in the world's pending list while queued_
};

// b2RevoluteJoint. Angles in degrees; jointAngle is this body's turn relative to the
// connected one since creation.
class HingeJoint2D : public Joint2D {
  SF_COMPONENT(HingeJoint2D)
 public:
  bool useLimits = false;
  float lowerAngle = 0;
  float upperAngle = 359;
  bool useMotor = false;
  float motorSpeed = 0;  // degrees per second
  float maxMotorTorque = 10000;

  float jointAngle();
  float jointSpeed();
  void SetUseMotor(bool on);
  void SetMotorSpeed(float degPerSecond);
  void SetMaxMotorTorque(float t);
  void SetUseLimits(bool on);
  void SetLimits(float lowerDeg, float upperDeg);

 protected:
  b2Joint* Make(b2World& w, const Ends& e) override;
};

// b2DistanceJoint as a rigid rod, or with maxDistanceOnly a rope that only stops the bodies
// getting farther apart.
class DistanceJoint2D : public Joint2D {
  SF_COMPONENT(DistanceJoint2D)
 public:
  float distance = 1;
  bool autoConfigureDistance = true;  // distance = the anchors' distance at creation
  bool maxDistanceOnly = false;

  void SetDistance(float d);

 protected:
  b2Joint* Make(b2World& w, const Ends& e) override;
};

// b2DistanceJoint as a spring towards `distance`; frequency 0 makes it rigid.
class SpringJoint2D : public Joint2D {
  SF_COMPONENT(SpringJoint2D)
 public:
  float distance = 1;
  bool autoConfigureDistance = true;
  float frequency = 1;  // Hz
  float dampingRatio = 0;

 protected:
  b2Joint* Make(b2World& w, const Ends& e) override;
};

// b2WeldJoint: keeps the two bodies' relative pose; frequency 0 makes it rigid.
class FixedJoint2D : public Joint2D {
  SF_COMPONENT(FixedJoint2D)
 public:
  float frequency = 0;
  float dampingRatio = 0;

 protected:
  b2Joint* Make(b2World& w, const Ends& e) override;
};

// b2PrismaticJoint: slides along an axis at `angle` degrees in this object's frame.
class SliderJoint2D : public Joint2D {
  SF_COMPONENT(SliderJoint2D)
 public:
  float angle = 0;
  bool useLimits = false;
  float lowerTranslation = 0;
  float upperTranslation = 0;
  bool useMotor = false;
  float motorSpeed = 0;  // units per second
  float maxMotorForce = 10000;

  float jointTranslation();
  float jointSpeed();
  void SetMotorSpeed(float unitsPerSecond);
  void SetUseMotor(bool on);

 protected:
  b2Joint* Make(b2World& w, const Ends& e) override;
};

}  // namespace eng
