/*
 * Keeps the Box2D fixtures of a collider in step with its component. Attach picks the body (that
 * of the nearest Rigidbody2D, or a static one made here), records the placement and lets
 * BuildShapes add fixtures; Detach undoes it, and Rebuild runs both while the contact tracker
 * holds back exits. wanted_ tells whether fixtures should exist and body_ whether they do; the two
 * can differ, for example when the body was destroyed, until Reseat attaches again.
 */
#include "engine/physics/collider_2d.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/rigidbody_2d.hpp"

namespace eng {

Collider2D::~Collider2D() {
  Detach();
  LeaveWorld();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (body_) return rb_;
  return gameObject() ? Rigidbody2D::Nearest(gameObject()) : nullptr;
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint({p.x, p.y})) return true;
  return false;
}

float Collider2D::BoundsArea() const {
  float a = 0;
  for (b2Fixture* f : fixtures_)
    for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      // Extents are half sizes, hence the 4: a box 2 wide and 3 high has extents 1 and 1.5, and 4
      // * 1 * 1.5 = 6.
      b2Vec2 e = f->GetAABB(i).GetExtents();
      a += 4 * e.x * e.y;
    }
  return a;
}

void Collider2D::OnEnable() {
  // Set even if Attach has to give up, so that a later Reseat still knows to try.
  wanted_ = true;
  Attach();
}

void Collider2D::OnDisable() {
  wanted_ = false;
  Detach();  // touching contacts end here: exits go out after the next step
}

void Collider2D::OnDestroy() {
  wanted_ = false;
  Detach();
  LeaveWorld();
}

void Collider2D::Refresh() { Rebuild(); }

void Collider2D::SetTrigger(bool trigger) {
  if (trigger == isTrigger) return;
  isTrigger = trigger;
  // A contact that changes kind really ends and begins.
  if (wanted_) {
    // Not Rebuild: that would leave the pair dormant and revive it with its old trigger flag,
    // without an exit or enter.
    Detach();
    Attach();
  }
}

void Collider2D::SetOffset(Vec2 o) {
  offset = o;
  Rebuild();
}

Collider2D::Placement Collider2D::ComputePlacement(const Rigidbody2D* rb) const {
  Placement pl;
  Vec3 ls = gameObject()->transform().lossyScale();
  pl.scale = {ls.x, ls.y};
  if (!rb || rb->gameObject() == gameObject()) return pl;
  // From local data only, so moving the body's object never looks like a change here.
  Affine2 m;
  float rot = 0;
  const GameObject* top = rb->gameObject();
  // Parents multiply from the left, so m ends up mapping collider-local points into the space of
  // the body's object.
  for (const GameObject* g = gameObject(); g && g != top; g = g->parent()) {
    m = g->transform().localMatrix() * m;
    rot += g->transform().localRotation();
  }
  // A Box2D body has no scale, so the offset takes it here: 2 units under a body object scaled by
  // 3 become 6.
  Vec3 rs = top->transform().lossyScale();
  pl.pos = {m.tx * rs.x, m.ty * rs.y};
  pl.rot = rot;
  return pl;
}

void Collider2D::Attach() {
  if (body_ || !gameObject()) return;
  JoinWorld();
  if (!world_ || world_->locked()) return;
  // Keeps OnTransformMoved from rebuilding a half-attached collider if a transform moves
  // meanwhile.
  attaching_ = true;
  Rigidbody2D* rb = Rigidbody2D::Nearest(gameObject());
  b2Body* body = rb ? rb->EnsureBody() : nullptr;
  if (!body) {
    rb = nullptr;
    const Transform& t = gameObject()->transform();
    Vec3 p = t.position();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = {p.x, p.y};
    def.angle = t.rotation() * kDeg2Rad;
    body = world_->world().CreateBody(&def);
    ownBody_ = true;
  }
  // Must be set before BuildShapes, because AddShape creates its fixtures on body_.
  body_ = body;
  rb_ = rb;
  placed_ = ComputePlacement(rb);
  BuildShapes(Affine2::TRS(placed_.pos, placed_.rot, placed_.scale),
              std::max(std::fabs(placed_.scale.x), std::fabs(placed_.scale.y)));
  if (rb_) rb_->ApplyMass();
  attaching_ = false;
}

void Collider2D::AddShape(const b2Shape& shape) {
  b2FixtureDef fd;
  fd.shape = &shape;
  fd.friction = friction;
  fd.restitution = bounciness;
  fd.density = density;
  fd.isSensor = isTrigger;
  fd.filter = PhysicsWorld::FilterFor(gameObject()->layer());
  // ContactTracker gets from a fixture back to its collider through this pointer.
  fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixtures_.push_back(body_->CreateFixture(&fd));
}

void Collider2D::Detach() {
  if (!body_) return;
  if (world_ && world_->locked()) {
    log::Error("Collider2D on '{}': changed during a world step", name());
    return;
  }
  b2Body* b = body_;
  for (b2Fixture* f : fixtures_) b->DestroyFixture(f);
  fixtures_.clear();
  if (ownBody_) b->GetWorld()->DestroyBody(b);
  Rigidbody2D* rb = rb_;
  body_ = nullptr;
  rb_ = nullptr;
  ownBody_ = false;
  if (rb) rb->ApplyMass();
}

void Collider2D::Rebuild() {
  if (!wanted_) return;
  JoinWorld();
  if (!world_) return;
  // Contacts that come back at the next step carry on without exit and enter.
  world_->contacts().BeginRebuild(this);
  // The contacts that end here only turn their pairs dormant; Deliver sends the exit for those
  // that did not come back.
  Detach();
  Attach();
  world_->contacts().EndRebuild();
}

// The fixtures died with the body, so the pointers are dropped and not destroyed again.
void Collider2D::BodyGone() {
  if (!body_) return;
  fixtures_.clear();
  body_ = nullptr;
  rb_ = nullptr;
  ownBody_ = false;
  if (wanted_ && world_) world_->QueueReattach(this);
}

void Collider2D::OnWorldGone() {
  fixtures_.clear();
  body_ = nullptr;
  rb_ = nullptr;
  ownBody_ = false;
}

void Collider2D::Reseat() {
  if (wanted_) Attach();
}

void Collider2D::OnLayerChanged() {
  b2Filter f = PhysicsWorld::FilterFor(gameObject()->layer());
  for (b2Fixture* fx : fixtures_) fx->SetFilterData(f);
}

void Collider2D::OnTransformMoved() {
  if (!body_ || attaching_ || (world_ && world_->locked())) return;
  // placed_ holds no world position, so a static collider that merely moves or turns compares
  // equal and only its body is moved below. A new scale, or a move relative to the Rigidbody2D,
  // needs new shapes.
  if (!(ComputePlacement(rb_) == placed_)) {
    Rebuild();
    return;
  }
  if (ownBody_) {
    const Transform& t = gameObject()->transform();
    Vec3 p = t.position();
    body_->SetTransform({p.x, p.y}, t.rotation() * kDeg2Rad);
    // Box2D never updates contacts between a static body and a sleeping one: what rested on
    // moved scenery would float where it was.
    for (b2ContactEdge* ce = body_->GetContactList(); ce; ce = ce->next)
      if (ce->contact->IsTouching()) ce->other->SetAwake(true);
  }
}

void Collider2D::OnTransformParentChanged() {
  // Always a rebuild, as the new parent chain may lead to another Rigidbody2D even when the
  // placement is equal.
  if (body_) Rebuild();
}

}  // namespace eng
