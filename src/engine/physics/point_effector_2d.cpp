/*
 * Pushes the dynamic bodies that touch the object's trigger colliders straight away from its
 * position, or towards it. Enabling joins the world and its effector list; disabling leaves only
 * the list, and destruction leaves both. Apply depends on that membership, refills its two scratch
 * lists on each call, starting from the contact tracker, and applies at most one force to each
 * body.
 */
#include "engine/physics/point_effector_2d.hpp"

#include <algorithm>

#include "engine/core/random.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace eng {

const ComponentType& PointEffector2D::Type() {
  static ComponentType& t = Describe<PointEffector2D>("PointEffector2D")
                                .Field("forceMagnitude", &PointEffector2D::forceMagnitude)
                                .Field("forceVariation", &PointEffector2D::forceVariation, 0, 1e9)
                                .Field("distanceScale", &PointEffector2D::distanceScale, 0, 1e6)
                                .Field("forceMode", &PointEffector2D::forceMode, 0, 2)
                                .Field("colliderMask", &PointEffector2D::colliderMask, -2147483648.0, 2147483647.0)
                                .type();
  return t;
}

PointEffector2D::~PointEffector2D() {
  if (world_) world_->RemoveEffector(this);
  LeaveWorld();
}

void PointEffector2D::OnEnable() {
  JoinWorld();
  if (world_) world_->AddEffector(this);
}

void PointEffector2D::OnDisable() {
  if (world_) world_->RemoveEffector(this);
}

void PointEffector2D::OnWorldGone() {
  touching_.clear();
  done_.clear();
}

// Needs a joined world, since world_ is used unchecked.
void PointEffector2D::Apply() {
  touching_.clear();
  done_.clear();
  world_->contacts().CollectTriggerContacts(gameObject(), touching_);
  if (touching_.empty()) return;
  Vec2 source = gameObject()->transform().position().xy();
  uint32_t mask = static_cast<uint32_t>(colliderMask);
  for (Collider2D* c : touching_) {
    if (!(LayerBit(c->gameObject()->layer()) & mask)) continue;
    Rigidbody2D* rb = c->attachedRigidbody();
    if (!rb || !rb->body() || rb->body()->GetType() != b2_dynamicBody) continue;
    if (std::find(done_.begin(), done_.end(), rb) != done_.end()) continue;  // once per body
    done_.push_back(rb);
    Vec2 d = rb->worldCenterOfMass() - source;
    float dist = d.Length();
    // At the source itself there is no direction to push in, and the division by dist below would
    // blow up.
    if (dist < 1e-4f) continue;
    float magnitude = forceMagnitude;
    if (forceVariation != 0) magnitude += Random::Global().Range(-forceVariation, forceVariation);
    float scaled = dist * distanceScale;
    // At distance 2 with scale 1, a magnitude of 10 stays 10 in Constant, becomes 5 here and 2.5
    // in the squared case; the floors cap the growth close in.
    if (forceMode == EffectorForceMode2D::InverseLinear) magnitude /= std::max(scaled, 1e-3f);
    else if (forceMode == EffectorForceMode2D::InverseSquared) magnitude /= std::max(scaled * scaled, 1e-6f);
    Vec2 f = d * (magnitude / dist);
    rb->body()->ApplyForceToCenter({f.x, f.y}, true);
  }
}

}  // namespace eng
