/*
 * Applies a force to the dynamic bodies that overlap an object's trigger colliders. Apply works in
 * three stages: an AABB query collects candidate fixtures, an exact shape test confirms them, and
 * bodies_ gathers each Rigidbody2D once. It then calls Push, where PointEffector2D works along the
 * line from its object and AreaEffector2D along one direction. Apply needs a joined world, and the
 * list it leaves behind answers pushing() until the next run.
 */
#include "engine/physics/effector_2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace eng {

Effector2D::~Effector2D() {
  if (world_) world_->RemoveEffector(this);
  LeaveWorld();
}

void Effector2D::OnEnable() {
  JoinWorld();
  if (world_) world_->AddEffector(this);
}

void Effector2D::OnDisable() {
  if (world_) world_->RemoveEffector(this);
}

void Effector2D::OnWorldGone() { bodies_.clear(); }

void Effector2D::Apply() {
  bodies_.clear();
  // -1 turns into a mask with all 32 bits set, so by default no layer is left out.
  uint32_t mask = static_cast<uint32_t>(colliderMask);
  b2World& w = world_->world();
  for (auto* area : gameObject()->GetComponents<Collider2D>()) {
    if (!area->isTrigger || !area->enabled()) continue;
    for (b2Fixture* af : area->fixtures()) {
      int areaLayer = PhysicsWorld::LayerOf(af);
      // A chain shape has one child per edge, each with its own AABB, so each is queried
      // separately.
      for (int32 child = 0; child < af->GetShape()->GetChildCount(); ++child) {
        struct Cb : b2QueryCallback {
          b2Fixture* area;
          int32 child;
          uint32_t mask, layers;
          std::vector<std::pair<b2Fixture*, int32>> hits;
          bool ReportFixture(b2Fixture* f) override {
            // Returning true means "go on with the query", also for a fixture that is skipped.
            // Fixtures on the area's own body are skipped, so an effector on a moving body does
            // not push itself.
            if (f == area || f->GetBody() == area->GetBody() || f->IsSensor()) return true;
            if (f->GetBody()->GetType() != b2_dynamicBody || !f->GetBody()->IsEnabled()) return true;
            int layer = PhysicsWorld::LayerOf(f);
            // Both must agree: the effector's own mask and the layers that the area's layer
            // collides with.
            if (!(LayerBit(layer) & mask) || !(LayerBit(layer) & layers)) return true;
            hits.push_back({f, 0});
            return true;
          }
        } cb;
        cb.area = af;
        cb.child = child;
        cb.mask = mask;
        cb.layers = world_->LayerCollisionMask(areaLayer);
        // The query compares boxes only, so a hit may still lie beside the shape, for example near
        // the corner of a circle's box. b2TestOverlap below decides.
        w.QueryAABB(&cb, af->GetAABB(child));
        for (auto& [f, unused] : cb.hits) {
          (void)unused;
          bool overlap = false;
          for (int32 k = 0; k < f->GetShape()->GetChildCount() && !overlap; ++k)
            overlap = b2TestOverlap(af->GetShape(), child, f->GetShape(), k, af->GetBody()->GetTransform(),
                                    f->GetBody()->GetTransform());
          if (!overlap) continue;
          auto* rb = reinterpret_cast<Rigidbody2D*>(f->GetBody()->GetUserData().pointer);
          // A body can turn up through several fixtures, children or areas; the search keeps it to
          // one push per step.
          if (rb && std::find(bodies_.begin(), bodies_.end(), rb) == bodies_.end()) bodies_.push_back(rb);
        }
      }
    }
  }
  for (Rigidbody2D* rb : bodies_) Push(*rb);  // once per body, in the order found
}

// ---------------- point ----------------

const ComponentType& PointEffector2D::Type() {
  static ComponentType& t = Describe<PointEffector2D>("PointEffector2D")
                                .Field("forceMagnitude", &PointEffector2D::forceMagnitude)
                                .Field("forceVariation", &PointEffector2D::forceVariation, 0, 1e9)
                                .Field("distanceScale", &PointEffector2D::distanceScale, 0, 1e6)
                                .Field("forceMode", &PointEffector2D::forceMode, 0, 2)
                                .Field("colliderMask", static_cast<int Effector2D::*>(&Effector2D::colliderMask),
                                       -2147483648.0, 2147483647.0)
                                .type();
  return t;
}

void PointEffector2D::Push(Rigidbody2D& rb) {
  Vec2 source = gameObject()->transform().position().xy();
  Vec2 d = rb.worldCenterOfMass() - source;
  float dist = d.Length();
  // At the source there is no direction to push in, and the division by dist below would blow up.
  if (dist < 1e-4f) return;
  float magnitude = forceMagnitude;
  // Drawn anew for each body. Without a variation the global random sequence is left untouched.
  if (forceVariation != 0) magnitude += Random::Global().Range(-forceVariation, forceVariation);
  float scaled = dist * distanceScale;
  // With magnitude 10, distance 4 and distanceScale 0.5, scaled is 2: InverseLinear gives 5,
  // InverseSquared 2.5. The floors, 1e-3 and its square, cap the force close to the source and
  // when distanceScale is 0.
  if (forceMode == EffectorForceMode2D::InverseLinear) magnitude /= std::max(scaled, 1e-3f);
  else if (forceMode == EffectorForceMode2D::InverseSquared) magnitude /= std::max(scaled * scaled, 1e-6f);
  // Dividing by dist normalises d and applies the magnitude in one go.
  Vec2 f = d * (magnitude / dist);
  rb.body()->ApplyForceToCenter({f.x, f.y}, true);
}

// ---------------- area ----------------

const ComponentType& AreaEffector2D::Type() {
  static ComponentType& t = Describe<AreaEffector2D>("AreaEffector2D")
                                .Field("forceAngle", &AreaEffector2D::forceAngle, -3600, 3600)
                                .Field("useGlobalAngle", &AreaEffector2D::useGlobalAngle)
                                .Field("forceMagnitude", &AreaEffector2D::forceMagnitude, -1e6, 1e6)
                                .Field("forceVariation", &AreaEffector2D::forceVariation, 0, 1e6)
                                .Field("drag", &AreaEffector2D::drag, 0, 1e4)
                                .Field("colliderMask", static_cast<int Effector2D::*>(&Effector2D::colliderMask),
                                       -2147483648.0, 2147483647.0)
                                .type();
  return t;
}

void AreaEffector2D::Push(Rigidbody2D& rb) {
  float angle = forceAngle + (useGlobalAngle ? 0.0f : gameObject()->transform().rotation());
  float a = angle * kDeg2Rad;
  float magnitude = forceMagnitude;
  if (forceVariation != 0) magnitude += Random::Global().Range(-forceVariation, forceVariation);
  b2Body* b = rb.body();
  b2Vec2 f{std::cos(a) * magnitude, std::sin(a) * magnitude};
  // The factor of mass makes the slowdown the same for light and heavy bodies: drag 2 at 3 units/s
  // takes off 6 units/s per second.
  if (drag > 0) f -= b->GetMass() * drag * b->GetLinearVelocity();
  b->ApplyForceToCenter(f, true);
}

}  // namespace eng
