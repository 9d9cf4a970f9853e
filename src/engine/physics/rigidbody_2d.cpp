/*
 * Keeps a Box2D body in step with the component's settings and its object's transform. EnsureBody
 * creates the body from the fields, then takes over live colliders that have this as their nearest
 * body; DestroyBody undoes it and lets the remaining colliders find another home. In between, the
 * setters for settings store the field and pass it on when a body exists, while OnTransformMoved
 * and the Move calls carry poses. Box2D cannot create, destroy or teleport bodies during a world
 * step, so those paths give up when the world is locked. Angles are degrees here and radians in
 * Box2D.
 */
#include "engine/physics/rigidbody_2d.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/physics/collider_2d.hpp"

namespace eng {

namespace {
b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
Vec2 V(const b2Vec2& v) { return {v.x, v.y}; }
b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}
}  // namespace

const ComponentType& Rigidbody2D::Type() {
  static ComponentType& t = Describe<Rigidbody2D>("Rigidbody2D")
                                .Field("bodyType", &Rigidbody2D::bodyType, 0, 2)
                                .Field("mass", &Rigidbody2D::mass, 1e-4, 1e6)
                                .Field("gravityScale", &Rigidbody2D::gravityScale, -1e4, 1e4)
                                .Field("linearDrag", &Rigidbody2D::linearDrag, 0, 1e6)
                                .Field("angularDrag", &Rigidbody2D::angularDrag, 0, 1e6)
                                .Field("freezeRotation", &Rigidbody2D::freezeRotation)
                                .Field("isBullet", &Rigidbody2D::isBullet)
                                .Field("simulated", &Rigidbody2D::simulated)
                                .Field("interpolate", &Rigidbody2D::interpolate)
                                .type();
  return t;
}

Rigidbody2D::~Rigidbody2D() {
  // Set first, so that Nearest skips this component and EnsureBody refuses while the colliders are
  // being reseated.
  dying_ = true;
  DestroyBody();
  LeaveWorld();
}

Rigidbody2D* Rigidbody2D::Nearest(const GameObject* go) {
  for (const GameObject* g = go; g; g = g->parent())
    for (const auto& c : g->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && !rb->dying_) return rb;
  return nullptr;
}

// Returns null without an object, once dying, or when creation falls within a step, so callers
// must check. Calling it again just returns the same body.
b2Body* Rigidbody2D::EnsureBody() {
  if (body_) return body_;
  if (!gameObject() || dying_) return nullptr;
  JoinWorld();
  if (!world_ || world_->locked()) {
    log::Error("Rigidbody2D on '{}': body asked for during a world step", name());
    return nullptr;
  }
  Transform& t = gameObject()->transform();
  Vec3 p = t.position();
  b2BodyDef def;
  def.type = ToB2(bodyType);
  def.position = {p.x, p.y};
  def.angle = t.rotation() * kDeg2Rad;
  def.linearDamping = linearDrag;
  def.angularDamping = angularDrag;
  def.gravityScale = gravityScale;
  def.fixedRotation = freezeRotation;
  def.bullet = isBullet;
  def.enabled = simulated;
  // Stored as a Rigidbody2D pointer; as the class has several bases, it must be cast back to that
  // same type.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = world_->world().CreateBody(&def);
  world_->AddBody(this);
  // With no fixtures yet, a dynamic body gets the fallback inertia in ApplyMass.
  ApplyMass();
  ResetInterp();
  // A body added to an object whose colliders are already live takes them over.
  for (Collider2D* c : gameObject()->GetComponentsInChildren<Collider2D>())
    if (c->wanted_ && !c->attaching_ && c->rb_ != this && Nearest(c->gameObject()) == this)
      c->Rebuild();
  return body_;
}

void Rigidbody2D::DestroyBody() {
  if (!body_) return;
  if (world_ && world_->locked()) {
    log::Error("Rigidbody2D on '{}': destroyed during a world step", name());
    return;
  }
  if (world_) world_->RemoveBody(this);
  b2Body* b = body_;
  // Cleared before the destroy call, so code run by its callbacks sees no body.
  body_ = nullptr;
  // Box2D says goodbye to the joints and fixtures on it, so their components let go.
  b->GetWorld()->DestroyBody(b);
  // Colliders that stay (only this component went) carry on as scenery or on a body above.
  if (world_) world_->ReattachColliders();
}

void Rigidbody2D::OnWorldGone() { body_ = nullptr; }
void Rigidbody2D::Reseat() { EnsureBody(); }

void Rigidbody2D::ApplyMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  // The fixtures' densities give the centre and the inertia's shape; `mass` gives the scale.
  body_->ResetMassData();
  b2MassData md;
  body_->GetMassData(&md);
  float m = std::max(mass, 1e-4f);
  b2MassData out;
  out.mass = m;
  out.center = md.center;
  float cc = b2Dot(md.center, md.center);
  // Box2D gives inertia about the body's origin, so the centre's share, mass * cc, is taken off
  // before scaling and added back after. Fixtures of mass 2 with I = 3 and cc = 1 have 1 about the
  // centre; for a mass of 4 that becomes 2, and out.I is 2 + 4 = 6.
  float central = md.mass > 0 ? (md.I - md.mass * cc) * (m / md.mass) : 0.0f;
  // No area to spread it over (no fixtures, zero density): turn like a half-unit disc.
  if (!(central > 0)) central = 0.125f * m;
  out.I = central + m * cc;
  body_->SetMassData(&out);
}

// Both ends of the interpolation get the current pose, so a jump is drawn at once rather than
// blended from the old place. Static bodies go without.
void Rigidbody2D::ResetInterp() {
  Transform::Interp& in = gameObject()->transform().interp;
  if (!body_ || !interpolate || body_->GetType() == b2_staticBody) {
    in.valid = false;
    return;
  }
  Vec2 p = V(body_->GetPosition());
  float r = body_->GetAngle() * kRad2Deg;
  in = {true, p, p, r, r};
  restSynced_ = false;
}

void Rigidbody2D::Awake() { EnsureBody(); }

void Rigidbody2D::OnEnable() {
  if (!EnsureBody() || world_->locked()) return;
  body_->SetEnabled(simulated);
}

void Rigidbody2D::OnDisable() {
  // The body is kept, only switched off, so fixtures and velocity are there when it is enabled
  // again.
  if (body_ && world_ && !world_->locked()) body_->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() {
  // Once the body is gone here, the destructor's DestroyBody finds nothing to do.
  dying_ = true;
  DestroyBody();
  LeaveWorld();
}

void Rigidbody2D::OnTransformMoved() {
  // Poses written by the physics step do not come here; this is code moving the object.
  if (!body_ || !world_ || world_->locked()) return;
  const Transform& t = gameObject()->transform();
  Vec3 p = t.position();
  body_->SetTransform({p.x, p.y}, t.rotation() * kDeg2Rad);
  // SetTransform does not wake a sleeping body by itself.
  if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
  ResetInterp();
}

// ---------------- state ----------------

Vec2 Rigidbody2D::position() const {
  if (body_) return V(body_->GetPosition());
  return gameObject() ? gameObject()->transform().position().xy() : Vec2{};
}
float Rigidbody2D::rotation() const {
  if (body_) return body_->GetAngle() * kRad2Deg;
  return gameObject() ? gameObject()->transform().rotation() : 0.0f;
}
Vec2 Rigidbody2D::velocity() const { return body_ ? V(body_->GetLinearVelocity()) : Vec2{}; }
void Rigidbody2D::SetVelocity(Vec2 v) {
  if (body_) body_->SetLinearVelocity(B(v));
}
float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kRad2Deg : 0.0f; }
void Rigidbody2D::SetAngularVelocity(float d) {
  if (body_) body_->SetAngularVelocity(d * kDeg2Rad);
}
Vec2 Rigidbody2D::worldCenterOfMass() const { return body_ ? V(body_->GetWorldCenter()) : position(); }
Vec2 Rigidbody2D::GetPointVelocity(Vec2 p) const {
  return body_ ? V(body_->GetLinearVelocityFromWorldPoint(B(p))) : Vec2{};
}

// A force acts over the next step only, so a steady push needs a call per step; an impulse changes
// the velocity at once. Either wakes the body.
void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(B(f), true);
  else body_->ApplyForceToCenter(B(f), true);
}
void Rigidbody2D::AddForceAtPosition(Vec2 f, Vec2 p, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulse(B(f), B(p), true);
  else body_->ApplyForce(B(f), B(p), true);
}
void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
  if (!body_) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(t, true);
  else body_->ApplyTorque(t, true);
}

void Rigidbody2D::MovePosition(Vec2 p) {
  if (!body_ || !world_ || world_->locked()) return;
  if (body_->GetType() == b2_kinematicBody) {
    // The speed that covers the gap in one step: 0.5 units at a last step of 0.02 s gives 25 units
    // per second. It lands on p if the next step is equally long.
    body_->SetLinearVelocity(B((p - V(body_->GetPosition())) / world_->lastStep()));
    kinematicMove_ = true;
    // A kinematic body keeps its velocity until told otherwise, so the world needs this entry to
    // know which moves to end.
    world_->AddKinematicMove(this);
    return;
  }
  body_->SetTransform(B(p), body_->GetAngle());
  body_->SetAwake(true);
  gameObject()->transform().SetWorldPoseFromPhysics(p, rotation());
  ResetInterp();
}

void Rigidbody2D::MoveRotation(float deg) {
  if (!body_ || !world_ || world_->locked()) return;
  float a = deg * kDeg2Rad;
  if (body_->GetType() == b2_kinematicBody) {
    // Angles are not wrapped, so from 350 to 10 degrees it turns back by 340; pass 370 to go on
    // forward.
    body_->SetAngularVelocity((a - body_->GetAngle()) / world_->lastStep());
    kinematicTurn_ = true;
    world_->AddKinematicMove(this);
    return;
  }
  body_->SetTransform(body_->GetPosition(), a);
  body_->SetAwake(true);
  gameObject()->transform().SetWorldPoseFromPhysics(position(), deg);
  ResetInterp();
}

// ---------------- settings ----------------

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
  bodyType = t;
  if (!body_ || world_->locked()) return;
  body_->SetType(ToB2(t));
  // SetType recomputes the mass from the fixtures' densities, so the configured mass is put back.
  ApplyMass();
  ResetInterp();
}
void Rigidbody2D::SetMass(float m) {
  mass = std::max(m, 1e-4f);
  ApplyMass();
}
void Rigidbody2D::SetGravityScale(float s) {
  gravityScale = s;
  if (body_) body_->SetGravityScale(s);
}
void Rigidbody2D::SetLinearDrag(float d) {
  linearDrag = std::max(d, 0.0f);
  if (body_) body_->SetLinearDamping(linearDrag);
}
void Rigidbody2D::SetAngularDrag(float d) {
  angularDrag = std::max(d, 0.0f);
  if (body_) body_->SetAngularDamping(angularDrag);
}
void Rigidbody2D::SetFreezeRotation(bool f) {
  freezeRotation = f;
  if (!body_) return;
  body_->SetFixedRotation(f);
  // SetFixedRotation resets the mass data too, as SetType does.
  ApplyMass();
}
void Rigidbody2D::SetBullet(bool b) {
  isBullet = b;
  if (body_) body_->SetBullet(b);
}
void Rigidbody2D::SetSimulated(bool s) {
  simulated = s;
  // Both conditions count, so turning simulation on does not revive a disabled object's body.
  if (body_ && !world_->locked()) body_->SetEnabled(s && isActiveAndEnabled());
}
void Rigidbody2D::SetInterpolate(bool i) {
  interpolate = i;
  if (body_) ResetInterp();
}
void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}
void Rigidbody2D::Sleep() {
  if (body_) body_->SetAwake(false);
}
bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }

}  // namespace eng
