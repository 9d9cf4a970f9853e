/*
 * Implements the object tree: transforms that derive world poses by walking up the parents,
 * components with their lifecycle callbacks, and named layers. Pose setters write local values and
 * end in NotifyMoved, which tells listeners down the tree; the physics path writes silently
 * instead. SetActive works in two passes: RefreshActiveInHierarchy settles the cached flags of the
 * subtree, then PropagateActivation fires the callbacks. The awoken_ flag keeps Awake from running
 * twice, and enabledCalled_ keeps OnEnable and OnDisable paired. While the scene is building,
 * these callbacks are held back.
 */
#include "engine/core/object.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"

namespace eng {

// ---------------- Transform ----------------

Affine2 Transform::localMatrix() const {
  // The same arithmetic as Affine2::TRS, with the turn's cos and sin kept.
  if (const uint32_t bits = std::bit_cast<uint32_t>(localEuler_.z); bits != turnBits_) {
    // Comparing bits rather than floats lets an unchanged NaN match the cache, and setters can
    // write the angle without invalidating anything.
    const float r = localEuler_.z * kDeg2Rad;
    turnCos_ = std::cos(r);
    turnSin_ = std::sin(r);
    turnBits_ = bits;
  }
  const float sx = localScale_.x, sy = localScale_.y;
  // The two turned and scaled axes, then the offset: 90 degrees with scale (2, 3) gives about (0,
  // 2) and (-3, 0).
  return {turnCos_ * sx, turnSin_ * sx, -turnSin_ * sy, turnCos_ * sy, localPos_.x, localPos_.y};
}

Affine2 Transform::worldMatrix() const {
  Affine2 m = localMatrix();
  // Each parent multiplies from the left, so a point passes through the innermost transform first
  // and the root last.
  for (GameObject* p = owner_->parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
  return m;
}

// A valid interp pose is already in world space, so it replaces the parent chain instead of being
// multiplied by it. Children without one still follow their parent's interpolated matrix through
// the recursion.
Affine2 Transform::renderMatrix(float alpha) const {
  Affine2 parentM;
  GameObject* p = owner_->parent();
  if (p) parentM = p->transform().renderMatrix(alpha);
  if (interp.valid) {
    // Interpolated world pose of a body, with its own scale kept.
    Vec2 pos = Vec2::Lerp(interp.prevPos, interp.curPos, alpha);
    float rot = Lerp(interp.prevRot, interp.curRot, alpha);
    Vec3 ls = lossyScale();
    return Affine2::TRS(pos, rot, {ls.x, ls.y});
  }
  return parentM * localMatrix();
}

// Only x and y go through the parent's matrix. Depth is a plain sum of local z values, untouched
// by scale or turn.
Vec3 Transform::position() const {
  GameObject* p = owner_->parent();
  if (!p) return localPos_;
  Vec2 w = p->transform().worldMatrix().Apply(localPos_.xy());
  // z summed from the root down, in the order a call on each parent in turn would add it.
  std::array<const Transform*, 32> chain;
  size_t n = 0;
  const Transform* t = this;
  // Fills the chain from this transform upwards, so the root ends up last. A non-null t afterwards
  // means more than 32 levels, and that ancestor's own position() supplies the starting z.
  for (; t && n < chain.size(); t = t->parent()) chain[n++] = t;
  float z = t ? t->position().z : 0;  // past 32 levels, the rest as before
  // Starts from the root's z itself, then adds downwards: local z of 1, 2 and 3 from the root
  // gives 1, 3, 6. Float sums depend on order, so reversing the loop could change the last bits.
  for (size_t i = n; i-- > 0;) z = (i == n - 1 && !t) ? chain[i]->localPos_.z : z + chain[i]->localPos_.z;
  return {w.x, w.y, z};
}

void Transform::SetPosition(Vec3 world) {
  GameObject* p = owner_->parent();
  if (!p) { SetLocalPosition(world); return; }
  Vec2 l = p->transform().worldMatrix().Inverse().Apply(world.xy());
  // Undoes the plain sum in position(): world z 7 under a parent at z 5 is stored as 2.
  SetLocalPosition({l.x, l.y, world.z - p->transform().position().z});
}

// Adds local turns up to the root without wrapping, so 350 under a parent at 20 reads as 370.
float Transform::rotation() const {
  float r = localEuler_.z;
  for (GameObject* p = owner_->parent(); p; p = p->parent()) r += p->transform().localEuler_.z;
  return r;
}

void Transform::SetRotation(float worldDeg) {
  GameObject* p = owner_->parent();
  SetLocalRotation(p ? worldDeg - p->transform().rotation() : worldDeg);
}

Vec3 Transform::eulerAngles() const {
  Vec3 e = localEuler_;
  for (GameObject* p = owner_->parent(); p; p = p->parent()) e += p->transform().localEuler_;
  return e;
}

void Transform::SetEulerAngles(Vec3 w) {
  GameObject* p = owner_->parent();
  SetLocalEuler(p ? w - p->transform().eulerAngles() : w);
}

// Multiplies scales axis by axis and ignores turns between levels, so it can differ from what
// worldMatrix() does to a shape when a scaled parent has a turned child.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (GameObject* p = owner_->parent(); p; p = p->parent()) {
    Vec3 ps = p->transform().localScale_;
    s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
  }
  return s;
}

Vec2 Transform::right() const {
  float r = rotation() * kDeg2Rad;
  return {std::cos(r), std::sin(r)};
}
Vec2 Transform::up() const {
  float r = rotation() * kDeg2Rad;
  return {-std::sin(r), std::cos(r)};
}
void Transform::SetUp(Vec2 dir) {
  // A near-zero vector has no usable direction, so the present rotation is kept.
  if (dir.SqrLength() < 1e-12f) return;
  // Inverts up(): for (1, 0) this is atan2(-1, 0), or -90 degrees, and up() at -90 gives (1, 0)
  // again.
  SetRotation(std::atan2(-dir.x, dir.y) * kRad2Deg);
}
void Transform::SetRight(Vec2 dir) {
  if (dir.SqrLength() < 1e-12f) return;
  SetRotation(std::atan2(dir.y, dir.x) * kRad2Deg);
}
Vec2 Transform::TransformDirection(Vec2 v) const {
  float r = rotation() * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

void Transform::SetLocalPosition(Vec3 p) { localPos_ = p; NotifyMoved(); }
void Transform::SetLocalRotation(float deg) { localEuler_.z = deg; NotifyMoved(); }
void Transform::SetLocalEuler(Vec3 e) { localEuler_ = e; NotifyMoved(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; NotifyMoved(); }

void Transform::SetWorldPoseFromPhysics(Vec2 pos, float rotDeg) {
  GameObject* p = owner_->parent();
  if (p) {
    Vec2 l = p->transform().worldMatrix().Inverse().Apply(pos);
    localPos_.x = l.x;
    localPos_.y = l.y;
    localEuler_.z = rotDeg - p->transform().rotation();
  } else {
    localPos_.x = pos.x;
    localPos_.y = pos.y;
    localEuler_.z = rotDeg;
  }
}

namespace {
// Both loops hold iterators into the live vectors, so OnTransformMoved must not add or remove
// components or children in the tree being walked.
void NotifyTree(GameObject* go) {
  for (auto& c : go->components())
    if (auto* l = c->transformListener()) l->OnTransformMoved();
  for (auto& ch : go->children()) NotifyTree(ch.get());
}
}  // namespace

void Transform::NotifyMoved() {
  // An explicit move must show at once, so renderMatrix() goes back to the local matrix instead of
  // blending from the old pose. Only this transform's flag is cleared here, not those of its
  // descendants.
  interp.valid = false;
  NotifyTree(owner_);
}

Transform* Transform::parent() const { return owner_->parent() ? &owner_->parent()->transform() : nullptr; }
void Transform::SetParent(Transform* p, bool stays) { owner_->SetParent(p ? p->gameObject() : nullptr, stays); }
int Transform::childCount() const { return owner_->childCount(); }
Transform* Transform::GetChild(int i) const {
  GameObject* c = owner_->GetChild(i);
  return c ? &c->transform() : nullptr;
}
Transform* Transform::Find(std::string_view path) const {
  GameObject* c = owner_->Find(path);
  return c ? &c->transform() : nullptr;
}

// ---------------- Component ----------------

Component::~Component() {
  // Torn down without the scene (a tree freed by its owner): leave no entry behind.
  if (registered_ && owner_ && owner_->scene()) owner_->scene()->Unregister(this);
}
Transform* Component::transform() const { return owner_ ? &owner_->transform() : nullptr; }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }
bool Component::CompareTag(std::string_view t) const { return owner_ && owner_->CompareTag(t); }

// Reaching this base body means there is no override, or the override called it; either way the
// scene is asked to drop the component from the frame phase. FixedUpdate and LateUpdate do the
// same for theirs.
void Component::Update() {
  if (owner_ && owner_->scene()) owner_->scene()->DropPhase(this, phase::kFrame);
}
void Component::FixedUpdate() {
  if (owner_ && owner_->scene()) owner_->scene()->DropPhase(this, phase::kFixed);
}
void Component::LateUpdate() {
  if (owner_ && owner_->scene()) owner_->scene()->DropPhase(this, phase::kLate);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy() && awoken_;
}

void Component::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (!owner_ || !owner_->scene()) return;
  // Comes before the early returns below, so the scene hears of the change even while building or
  // when no callback is due.
  owner_->scene()->UpdateLive(this);
  if (owner_->scene()->building()) return;
  // Nothing is lost by returning here: ComponentsBecameActive reads enabled_ when the object
  // becomes active.
  if (!owner_->activeInHierarchy() || !awoken_) return;
  if (e && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
    if (!started_) owner_->scene()->QueueStart(this);
  } else if (!e && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

// Tests the object's activity but not enabled_, so a disabled component on an active object can
// start one. Refusal returns an empty handle.
RoutineHandle Component::StartCoroutine(Routine r) {
  if (!owner_ || !owner_->activeInHierarchy()) {
    log::Warn("routine not started: object '{}' is inactive", owner_ ? owner_->name() : "?");
    return {};
  }
  return Runtime::Get().scheduler.Start(std::move(r), this);
}
void Component::StopCoroutine(const RoutineHandle& h) { Runtime::Get().scheduler.Stop(h.id()); }
void Component::StopAllCoroutines() { Runtime::Get().scheduler.StopOwnedBy(this); }
void Component::Invoke(std::function<void()> fn, float delay) {
  auto& rt = Runtime::Get();
  // Stored as an absolute game time: a delay of 2 requested at 10 is due at 12.
  rt.scheduler.AddDelayedCall(this, std::move(fn), rt.clock.gameTime + delay);
}
void Component::CancelInvoke() { Runtime::Get().scheduler.CancelDelayedCalls(this); }

// ---------------- GameObject ----------------

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

// This body runs before the Object base clears the anchor, so handles to this object still resolve
// during teardown, and ~Component can still reach its owner and scene.
GameObject::~GameObject() {
  // Children first, then components, so handles go empty bottom-up.
  children_.clear();
  components_.clear();
}

void GameObject::SetLayer(int l) {
  // Out-of-range layers fall back to 0, including the -1 that NameToLayer returns for an unknown
  // name.
  int nl = (l < 0 || l > 31) ? 0 : l;
  if (nl == layer_) return;
  layer_ = nl;
  for (auto& c : components_) c->OnLayerChanged();
}

void GameObject::RefreshActiveInHierarchy() {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  // Descendants depend on this object only through the cached flag, so an unchanged value ends the
  // walk.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (scene_)
    for (auto& c : components_) scene_->UpdateLive(c.get());
  for (auto& ch : children_) ch->RefreshActiveInHierarchy();
}

GameObject* GameObject::GetChild(int i) const {
  if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(i)].get();
}

int GameObject::siblingIndex() const {
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return 0;
}

// The index is the final position, counted after removal: moving A to 2 in [A, B, C] goes through
// [B, C] to [B, C, A]. Larger values clamp to the end.
void GameObject::SetSiblingIndex(int idx) {
  if (!parent_) return;
  auto& v = parent_->children_;
  int cur = siblingIndex();
  auto up = std::move(v[static_cast<size_t>(cur)]);
  v.erase(v.begin() + cur);
  idx = std::clamp(idx, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + idx, std::move(up));
}

// Takes the first child with a matching name at each level and doesn't back up to try a namesake.
// An empty path gives null, and "a/" finds the same child as "a".
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name_ == part) { next = c.get(); break; }
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (GameObject* g = newParent; g; g = g->parent_)
    if (g == this) return;  // would make a cycle
  // World values must be read before Detach, while the old parents still define them.
  Vec3 wp = transform_.position();
  float wr = transform_.rotation();
  Vec3 ws = transform_.lossyScale();
  bool wasActive = activeInHierarchy();
  auto self = scene_->Detach(this);
  scene_->Adopt(std::move(self), newParent);
  if (worldPositionStays) {
    transform_.SetPosition(wp);
    transform_.SetRotation(wr);
    Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3{1, 1, 1};
    // World scale 6 under a parent scale of 2 becomes 3. A parent scale near zero can't be divided
    // out, so the world value is stored as it is.
    auto safe = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
    transform_.SetLocalScale({safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)});
  } else {
    // The local values are unchanged, but the new parent moves the object in the world, so
    // listeners still need telling.
    transform_.NotifyMoved();
  }
  bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) PropagateActivation(nowActive);
  for (auto& c : components_) c->OnTransformParentChanged();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  // Flags for the subtree settle before any callback, so Awake, OnEnable and OnDisable see the new
  // state. Under an inactive parent only activeSelf_ changes and nothing fires.
  RefreshActiveInHierarchy();
  bool now = activeInHierarchy();
  if (was != now) PropagateActivation(now);
}

// Activation goes parent first and deactivation children first. Children switched off themselves
// are skipped, since their effective state didn't change.
void GameObject::PropagateActivation(bool nowActive) {
  if (!scene_ || scene_->building()) return;
  if (nowActive) {
    if (!activeSelf_) return;
    ComponentsBecameActive();
    for (size_t i = 0; i < children_.size(); ++i)
      if (children_[i]->activeSelf_) children_[i]->PropagateActivation(true);
  } else {
    for (auto& ch : children_)
      if (ch->activeSelf_) ch->PropagateActivation(false);
    ComponentsBecameInactive();
  }
}

void GameObject::ComponentsBecameActive() {
  // Awake or OnEnable may destroy or deactivate this object; the handle detects the first without
  // touching freed members. Components not reached keep their flags unset and are picked up by the
  // next activation.
  Handle<GameObject> self(this);
  // Index loop: Awake may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->awoken_) {
      // Set before the call, so a nested activation from inside Awake can't run it again.
      c->awoken_ = true;
      c->Awake();
      if (!self || !activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
      if (!self || !activeInHierarchy()) return;
    }
    if (!c->started_) scene_->QueueStart(c);
  }
}

void GameObject::ComponentsBecameInactive() {
  auto& rt = Runtime::Get();
  for (auto& c : components_) {
    // Components that didn't receive OnEnable get no OnDisable. awoken_ stays set, so reactivation
    // skips Awake.
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    // Delayed calls stop with routines: a hidden object must not act later.
    rt.scheduler.StopOwnedBy(c.get());
    rt.scheduler.CancelDelayedCalls(c.get());
  }
}

namespace detail {
uint16_t ClassIdOf(const std::type_info& type) {
  static std::mutex mutex;
  static std::unordered_map<std::type_index, uint16_t> ids;
  std::lock_guard lock(mutex);
  // Ids follow the order of first use, starting at 1, so they can differ between runs and don't
  // suit saved data. A known type keeps its id, as try_emplace leaves existing entries alone.
  auto [it, added] = ids.try_emplace(type, static_cast<uint16_t>(ids.size() + 1));
  return it->second;
}
}  // namespace detail

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->classId_ = detail::ClassIdOf(typeid(*raw));
  // Cast once here so that NotifyTree needs only a pointer test per component on each move.
  raw->transformListener_ = dynamic_cast<TransformListener*>(raw);
  components_.push_back(std::move(c));
  if (scene_) scene_->Register(raw);
  // Otherwise awoken_ stays false, and ComponentsBecameActive runs the callbacks when the object
  // is activated.
  if (scene_ && !scene_->building() && activeInHierarchy()) {
    raw->awoken_ = true;
    raw->Awake();
    // Activity is tested again because Awake may have switched the object off.
    if (raw->enabled_ && raw->owner_->activeInHierarchy()) {
      raw->enabledCalled_ = true;
      raw->OnEnable();
    }
    scene_->QueueStart(raw);
  }
}

Component* GameObject::AddComponentOfType(const ComponentType& t) {
  auto c = t.create();
  Component* raw = c.get();
  AttachComponent(std::move(c));
  return raw;
}

// Persistence belongs to the root, so a child gives its root's answer; without a scene it is
// false.
bool GameObject::dontDestroyOnLoad() const {
  const GameObject* r = this;
  while (r->parent_) r = r->parent_;
  return scene_ && scene_->IsPersistent(r);
}

// ---------------- Layers ----------------

namespace Layers {
namespace {
// Built on first call, so it is ready even for static initializers elsewhere. Slots not named here
// stay empty until Define fills them.
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> n = [] {
    std::array<std::string, 32> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
  }();
  return n;
}
}  // namespace
// Empty slots are skipped, so "" gives -1 rather than 3. If two layers share a name, the lower
// index wins.
int NameToLayer(std::string_view name) {
  auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (!n[static_cast<size_t>(i)].empty() && n[static_cast<size_t>(i)] == name) return i;
  return -1;
}
// Two returns, not a conditional: `cond ? string : ""` is a temporary string the view outlives.
std::string_view LayerToName(int l) {
  if (l < 0 || l >= 32) return "";
  // The view points into the table, so a later Define on the same layer can invalidate it.
  return Names()[static_cast<size_t>(l)];
}
void Define(int l, std::string name) {
  if (l >= 0 && l < 32) Names()[static_cast<size_t>(l)] = std::move(name);
}
}  // namespace Layers

}  // namespace eng
