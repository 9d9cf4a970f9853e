/*
 * Calls Type on the physics components one after another, so that their descriptions are built by
 * the time it returns.
 */
#include "engine/physics/physics.hpp"

namespace eng {

void RegisterPhysicsTypes() {
  Rigidbody2D::Type();
  CircleCollider2D::Type();
  BoxCollider2D::Type();
  PolygonCollider2D::Type();
  EdgeCollider2D::Type();
  HingeJoint2D::Type();
  DistanceJoint2D::Type();
  SpringJoint2D::Type();
  FixedJoint2D::Type();
  SliderJoint2D::Type();
  PointEffector2D::Type();
  AreaEffector2D::Type();
}

}  // namespace eng
