#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics_world.hpp"

class b2Body;
class b2Fixture;
class b2Shape;

namespace eng {

// Base of the shape components. A collider becomes fixtures of the Rigidbody2D on its
// object or nearest ancestor; without one it sits on a static body of its own that follows
// the object. Enabled = fixtures exist. Shapes take the object's lossy scale and its
// rotation relative to the body.
class Collider2D : public Component, public TransformListener, public PhysicsMember {
 public:
  bool isTrigger = false;
  Vec2 offset;
  float friction = 0.4f;
  float bounciness = 0;
  float density = 1;  // only spreads the body's mass

  ~Collider2D() override;

  // The body this collider moves with, or nullptr for static scenery.
  Rigidbody2D* attachedRigidbody() const;
  bool OverlapPoint(Vec2 worldPoint) const;
  // Area of the fixtures' bounding boxes (square world units): which of two overlapping
  // colliders is the smaller one.
  float BoundsArea() const;
  // Rebuilds the fixtures after fields were changed at run time; ongoing contacts carry on.
  void Refresh();
  void SetTrigger(bool trigger);
  void SetOffset(Vec2 o);
  int fixtureCount() const { return static_cast<int>(fixtures_.size()); }
  const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }
  b2Body* body() const { return body_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnLayerChanged() override;
  void OnTransformMoved() override;
  void OnTransformParentChanged() override;

 protected:
  Collider2D() = default;
  // Adds this collider's shapes. `toBody` maps collider-local points (offset not applied)
  // into the body frame; `radiusScale` scales radii.
  virtual void BuildShapes(const Affine2& toBody, float radiusScale) = 0;
  void AddShape(const b2Shape& shape);

  template <typename C>
  static Describe<C>& BaseFields(Describe<C>& d) {
    return d.Field("isTrigger", static_cast<bool C::*>(&Collider2D::isTrigger))
        .Field("offset", static_cast<Vec2 C::*>(&Collider2D::offset))
        .Field("friction", static_cast<float C::*>(&Collider2D::friction), 0, 1e6)
        .Field("bounciness", static_cast<float C::*>(&Collider2D::bounciness), 0, 1e6)
        .Field("density", static_cast<float C::*>(&Collider2D::density), 0, 1e6);
  }

 private:
  friend class Rigidbody2D;
  friend class PhysicsWorld;
  struct Placement {
    Vec2 pos;
    float rot = 0;
    Vec2 scale{1, 1};
    bool operator==(const Placement&) const = default;
  };
  Placement ComputePlacement(const Rigidbody2D* rb) const;
  void Attach();
  void Detach();
  void Rebuild();
  // The body under the fixtures was destroyed with them.
  void BodyGone();
  void OnWorldGone() override;
  void Reseat() override;

  std::vector<b2Fixture*> fixtures_;
  b2Body* body_ = nullptr;
  Rigidbody2D* rb_ = nullptr;
  bool ownBody_ = false;
  bool wanted_ = false;     // enabled and active: should have fixtures
  bool attaching_ = false;
  Placement placed_;
};

}  // namespace eng
