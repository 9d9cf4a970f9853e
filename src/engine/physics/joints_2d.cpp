/*
 * Creates Box2D joints for the joint components and keeps them matched to their fields. Enabling
 * or Recreate only queues a component; TryCreate later finds the two bodies, works out both
 * anchors in world space and passes them to the subclass's Make. Its result tells whether the
 * joint exists (Yes), the other body is not ready (Wait) or there is nothing to wait for (Never).
 * The setters store the value first and then pass it to an existing joint, so a joint made later
 * starts from the same settings.
 */
#include "engine/physics/joints_2d.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace eng {

namespace {
b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
}  // namespace

// ---------------- Joint2D ----------------

Joint2D::~Joint2D() {
  // The queue must let go of this component before it dies, and Release needs world_, so both come
  // before LeaveWorld.
  if (world_) world_->UnqueueJoint(this);
  Release();
  LeaveWorld();
}

// A Rigidbody2D on an ancestor does not count: it must sit on this object and also be the one
// Nearest picks.
Rigidbody2D* Joint2D::attachedRigidbody() const {
  Rigidbody2D* rb = GetComponent<Rigidbody2D>();
  return rb && rb == Rigidbody2D::Nearest(gameObject()) ? rb : nullptr;
}

void Joint2D::OnEnable() {
  JoinWorld();
  // Queued and not created at once, because the connected object may not be active yet.
  if (world_) world_->QueueJoint(this);
}

void Joint2D::OnDisable() {
  if (world_) world_->UnqueueJoint(this);
  Release();
}

void Joint2D::OnDestroy() {
  OnDisable();
  LeaveWorld();
}

// Box2D cannot swap the bodies of an existing joint, so the old one is destroyed and a new one
// queued. With autoConfigureConnectedAnchor the connected anchor is then worked out again for the
// new body.
void Joint2D::SetConnectedBody(Rigidbody2D* rb) {
  connectedBody = Handle<Rigidbody2D>(rb);
  Recreate();
}

void Joint2D::Recreate() {
  Release();
  if (world_ && isActiveAndEnabled()) world_->QueueJoint(this);
}

b2Joint* Joint2D::joint() {
  // Lets a caller read the joint right after enabling, before the queue would have been worked
  // off. The result can still be nullptr when TryCreate did not succeed.
  if (!joint_ && queued_ && world_) world_->FlushPending();
  return joint_;
}

void Joint2D::Release() {
  if (!joint_ || !world_ || world_->locked()) return;
  b2Joint* j = joint_;
  // Cleared before the destroy call, so nothing reached from there can see the dying joint.
  joint_ = nullptr;
  world_->world().DestroyJoint(j);
}

// For a joint Box2D has already destroyed, as it does with the joints of a destroyed body: the
// pointer is dropped, and DestroyJoint must not run again.
void Joint2D::JointGone() { joint_ = nullptr; }

void Joint2D::OnWorldGone() {
  joint_ = nullptr;
  queued_ = false;
}

void Joint2D::Reseat() { world_->QueueJoint(this); }

Joint2D::Made Joint2D::TryCreate() {
  // Being asked twice is harmless: an existing joint is kept.
  if (joint_) return Made::Yes;
  if (!world_ || !isActiveAndEnabled()) return Made::Never;
  Rigidbody2D* self = attachedRigidbody();
  if (!self) {
    log::Warn("{} on '{}' needs a Rigidbody2D on its object", type().name, name());
    return Made::Never;
  }
  b2Body* bs = self->EnsureBody();
  if (!bs) return Made::Never;
  b2Body* bo = nullptr;
  const Transform* ot = nullptr;
  if (Rigidbody2D* o = connectedBody.get()) {
    if (o == self) {
      log::Warn("{} on '{}' is connected to its own body", type().name, name());
      return Made::Never;
    }
    // An inactive object, or one without a body so far, may still become ready, hence Wait and not
    // Never.
    if (!o->gameObject()->activeInHierarchy()) return Made::Wait;
    bo = o->EnsureBody();
    if (!bo) return Made::Wait;
    ot = &o->gameObject()->transform();
  } else if (connectedBody.rawAnchor()) {
    return Made::Never;  // the connected body was destroyed: the joint stays broken
  } else {
    // Without a connected body the joint hangs on the world's ground body. ot stays nullptr, and
    // connectedAnchor is then read and written in world coordinates.
    bo = world_->groundBody();
  }
  Ends e;
  e.self = bs;
  e.other = bo;
  e.worldAnchor = gameObject()->transform().TransformPoint(anchor);
  // Places the connected end exactly on the anchor. With unrotated, unscaled objects at (5, 0) and
  // (2, 0) and anchor (1, 0), the world anchor is (6, 0) and connectedAnchor becomes (4, 0). The
  // field is overwritten each time the joint is created.
  if (autoConfigureConnectedAnchor) connectedAnchor = ot ? ot->InverseTransformPoint(e.worldAnchor) : e.worldAnchor;
  e.worldConnectedAnchor = ot ? ot->TransformPoint(connectedAnchor) : connectedAnchor;
  joint_ = Make(world_->world(), e);
  if (!joint_) return Made::Never;
  // Leads from the Box2D joint back to its component.
  joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
  return Made::Yes;
}

namespace {
template <typename Def>
void FillEnds(Def& d, const Joint2D::Ends& e, bool collide) {
  // The connected body is A and the component's own body is B. Box2D measures B relative to A, so
  // angles and translations describe how this object moves as seen from the other one. The
  // reference angles and the slider axis in the Make methods rely on this order.
  d.bodyA = e.other;
  d.bodyB = e.self;
  d.localAnchorA = e.other->GetLocalPoint(B(e.worldConnectedAnchor));
  d.localAnchorB = e.self->GetLocalPoint(B(e.worldAnchor));
  d.collideConnected = collide;
}
}  // namespace

// ---------------- HingeJoint2D ----------------

const ComponentType& HingeJoint2D::Type() {
  // The lambda runs once, at the first call; later calls return the same description.
  static ComponentType& t = [] () -> ComponentType& {
    Describe<HingeJoint2D> d("HingeJoint2D");
    BaseFields(d)
        .Field("useLimits", &HingeJoint2D::useLimits)
        .Field("lowerAngle", &HingeJoint2D::lowerAngle, -1e5, 1e5)
        .Field("upperAngle", &HingeJoint2D::upperAngle, -1e5, 1e5)
        .Field("useMotor", &HingeJoint2D::useMotor)
        .Field("motorSpeed", &HingeJoint2D::motorSpeed, -1e6, 1e6)
        .Field("maxMotorTorque", &HingeJoint2D::maxMotorTorque, 0, 1e9);
    return d.type();
  }();
  return t;
}

b2Joint* HingeJoint2D::Make(b2World& w, const Ends& e) {
  b2RevoluteJointDef d;
  FillEnds(d, e, enableCollision);
  // Makes the pose at creation the zero angle: with self at 30 degrees and the other at 10, the
  // reference is 20 and the joint angle starts at 0. Limits count from there, so recreating a
  // joint that has turned moves its zero.
  d.referenceAngle = e.self->GetAngle() - e.other->GetAngle();
  d.enableLimit = useLimits;
  // Box2D expects the lower limit not to exceed the upper, so fields entered as 45 and -45 become
  // -45 to 45. Degrees turn into radians here, while the fields stay in degrees.
  d.lowerAngle = std::min(lowerAngle, upperAngle) * kDeg2Rad;
  d.upperAngle = std::max(lowerAngle, upperAngle) * kDeg2Rad;
  d.enableMotor = useMotor;
  d.motorSpeed = motorSpeed * kDeg2Rad;
  d.maxMotorTorque = maxMotorTorque;
  return w.CreateJoint(&d);
}

float HingeJoint2D::jointAngle() {
  // The cast holds because Make creates nothing but a revolute joint. joint() also works off the
  // queue first, so a fresh component does not report 0 merely because it is still waiting.
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  return j ? j->GetJointAngle() * kRad2Deg : 0.0f;
}
float HingeJoint2D::jointSpeed() {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  return j ? j->GetJointSpeed() * kRad2Deg : 0.0f;
}
void HingeJoint2D::SetUseMotor(bool on) {
  useMotor = on;
  if (auto* j = static_cast<b2RevoluteJoint*>(live())) j->EnableMotor(on);
}
void HingeJoint2D::SetMotorSpeed(float s) {
  motorSpeed = s;
  if (auto* j = static_cast<b2RevoluteJoint*>(live())) j->SetMotorSpeed(s * kDeg2Rad);
}
void HingeJoint2D::SetMaxMotorTorque(float t) {
  // A negative torque is stored as 0, which leaves the motor without strength.
  maxMotorTorque = std::max(t, 0.0f);
  if (auto* j = static_cast<b2RevoluteJoint*>(live())) j->SetMaxMotorTorque(maxMotorTorque);
}
void HingeJoint2D::SetUseLimits(bool on) {
  useLimits = on;
  if (auto* j = static_cast<b2RevoluteJoint*>(live())) j->EnableLimit(on);
}
void HingeJoint2D::SetLimits(float lo, float hi) {
  lowerAngle = std::min(lo, hi);
  upperAngle = std::max(lo, hi);
  if (auto* j = static_cast<b2RevoluteJoint*>(live())) j->SetLimits(lowerAngle * kDeg2Rad, upperAngle * kDeg2Rad);
}

// ---------------- DistanceJoint2D ----------------

const ComponentType& DistanceJoint2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<DistanceJoint2D> d("DistanceJoint2D");
    BaseFields(d)
        .Field("distance", &DistanceJoint2D::distance, 0, 1e5)
        .Field("autoConfigureDistance", &DistanceJoint2D::autoConfigureDistance)
        .Field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly);
    return d.type();
  }();
  return t;
}

b2Joint* DistanceJoint2D::Make(b2World& w, const Ends& e) {
  b2DistanceJointDef d;
  FillEnds(d, e, enableCollision);
  // Measured anew at each creation, replacing the stored distance. If the connected anchor was
  // configured automatically as well, both points coincide and the length falls back to the
  // b2_linearSlop minimum below.
  if (autoConfigureDistance) distance = Vec2::Distance(e.worldAnchor, e.worldConnectedAnchor);
  float len = std::max(distance, b2_linearSlop);
  d.length = len;
  // With distance 3, a rod is held at exactly 3, while maxDistanceOnly acts like a rope: anywhere
  // from 0 to 3 is free, and only stretching further is stopped.
  d.minLength = maxDistanceOnly ? 0.0f : len;
  d.maxLength = len;
  return w.CreateJoint(&d);
}

void DistanceJoint2D::SetDistance(float dist) {
  distance = std::max(dist, 0.0f);
  if (auto* j = static_cast<b2DistanceJoint*>(live())) {
    float len = std::max(distance, b2_linearSlop);
    j->SetLength(len);
    j->SetMaxLength(len);
    j->SetMinLength(maxDistanceOnly ? 0.0f : len);
  }
}

// ---------------- SpringJoint2D ----------------

const ComponentType& SpringJoint2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<SpringJoint2D> d("SpringJoint2D");
    BaseFields(d)
        .Field("distance", &SpringJoint2D::distance, 0, 1e5)
        .Field("autoConfigureDistance", &SpringJoint2D::autoConfigureDistance)
        .Field("frequency", &SpringJoint2D::frequency, 0, 1e6)
        .Field("dampingRatio", &SpringJoint2D::dampingRatio, 0, 1e6);
    return d.type();
  }();
  return t;
}

b2Joint* SpringJoint2D::Make(b2World& w, const Ends& e) {
  b2DistanceJointDef d;
  FillEnds(d, e, enableCollision);
  if (autoConfigureDistance) distance = Vec2::Distance(e.worldAnchor, e.worldConnectedAnchor);
  float len = std::max(distance, b2_linearSlop);
  d.length = len;
  if (frequency > 0) {
    // The limits are opened wide so that only the spring acts. With equal limits, as in the rigid
    // case below, it would have no room to move.
    d.minLength = 0;
    d.maxLength = FLT_MAX;
    // Turns frequency and damping ratio into stiffness and damping using the masses the bodies
    // have now. A later change of mass alters the feel of the spring until the joint is recreated.
    b2LinearStiffness(d.stiffness, d.damping, frequency, dampingRatio, d.bodyA, d.bodyB);
  } else {
    d.minLength = d.maxLength = len;
  }
  return w.CreateJoint(&d);
}

// ---------------- FixedJoint2D ----------------

const ComponentType& FixedJoint2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<FixedJoint2D> d("FixedJoint2D");
    BaseFields(d)
        .Field("frequency", &FixedJoint2D::frequency, 0, 1e6)
        .Field("dampingRatio", &FixedJoint2D::dampingRatio, 0, 1e6);
    return d.type();
  }();
  return t;
}

b2Joint* FixedJoint2D::Make(b2World& w, const Ends& e) {
  b2WeldJointDef d;
  FillEnds(d, e, enableCollision);
  // Welds the bodies at their present relative angle; with a reference of 0 they would be twisted
  // into line.
  d.referenceAngle = e.self->GetAngle() - e.other->GetAngle();
  // Softens the rotation only. At frequency 0 the stiffness stays 0, which Box2D takes as a rigid
  // weld.
  if (frequency > 0) b2AngularStiffness(d.stiffness, d.damping, frequency, dampingRatio, d.bodyA, d.bodyB);
  return w.CreateJoint(&d);
}

// ---------------- SliderJoint2D ----------------

const ComponentType& SliderJoint2D::Type() {
  static ComponentType& t = [] () -> ComponentType& {
    Describe<SliderJoint2D> d("SliderJoint2D");
    BaseFields(d)
        .Field("angle", &SliderJoint2D::angle, -1e5, 1e5)
        .Field("useLimits", &SliderJoint2D::useLimits)
        .Field("lowerTranslation", &SliderJoint2D::lowerTranslation, -1e5, 1e5)
        .Field("upperTranslation", &SliderJoint2D::upperTranslation, -1e5, 1e5)
        .Field("useMotor", &SliderJoint2D::useMotor)
        .Field("motorSpeed", &SliderJoint2D::motorSpeed, -1e6, 1e6)
        .Field("maxMotorForce", &SliderJoint2D::maxMotorForce, 0, 1e9);
    return d.type();
  }();
  return t;
}

b2Joint* SliderJoint2D::Make(b2World& w, const Ends& e) {
  b2PrismaticJointDef d;
  FillEnds(d, e, enableCollision);
  float a = angle * kDeg2Rad;
  Vec2 axis = gameObject()->transform().TransformDirection({std::cos(a), std::sin(a)}).Normalized();
  // A normalised vector has squared length 1, so less than 0.5 means the direction collapsed to
  // zero; the world's x axis stands in.
  if (axis.SqrLength() < 0.5f) axis = {1, 0};
  // Stored in the other body's frame, so the rail turns with that body and not with the sliding
  // one.
  d.localAxisA = e.other->GetLocalVector(B(axis));
  d.referenceAngle = e.self->GetAngle() - e.other->GetAngle();
  d.enableLimit = useLimits;
  d.lowerTranslation = std::min(lowerTranslation, upperTranslation);
  d.upperTranslation = std::max(lowerTranslation, upperTranslation);
  d.enableMotor = useMotor;
  // Units per second, so unlike the hinge motor there is no conversion from degrees.
  d.motorSpeed = motorSpeed;
  d.maxMotorForce = maxMotorForce;
  return w.CreateJoint(&d);
}

float SliderJoint2D::jointTranslation() {
  auto* j = static_cast<b2PrismaticJoint*>(joint());
  // Measured along the axis from the point where both anchors meet, so it starts at 0 when the
  // connected anchor was configured automatically.
  return j ? j->GetJointTranslation() : 0.0f;
}
float SliderJoint2D::jointSpeed() {
  auto* j = static_cast<b2PrismaticJoint*>(joint());
  return j ? j->GetJointSpeed() : 0.0f;
}
void SliderJoint2D::SetMotorSpeed(float s) {
  motorSpeed = s;
  if (auto* j = static_cast<b2PrismaticJoint*>(live())) j->SetMotorSpeed(s);
}
void SliderJoint2D::SetUseMotor(bool on) {
  useMotor = on;
  if (auto* j = static_cast<b2PrismaticJoint*>(live())) j->EnableMotor(on);
}

}  // namespace eng
