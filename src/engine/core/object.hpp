#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace eng {

class GameObject;
class Component;
class Scene;
struct ComponentType;
struct Collision2D;
class Collider2D;
class RoutineHandle;
class Routine;

// Position, z rotation (degrees) and scale of an object relative to its parent.
// x/y Euler angles are kept for objects drawn as if tilted (they do not affect 2D layout).
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPos_; }
  void SetLocalPosition(Vec3 p);
  Vec3 localEuler() const { return localEuler_; }
  float localRotation() const { return localEuler_.z; }
  void SetLocalRotation(float deg);
  void SetLocalEuler(Vec3 e);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;  // world z rotation in degrees
  void SetRotation(float worldDeg);
  Vec3 eulerAngles() const;  // world euler; x/y summed along the chain like z
  void SetEulerAngles(Vec3 worldEuler);
  Vec3 lossyScale() const;

  Vec2 right() const;
  Vec2 up() const;
  void SetUp(Vec2 dir);
  void SetRight(Vec2 dir);
  void Translate(Vec3 d) { SetLocalPosition(localPos_ + d); }
  void Rotate(float deg) { SetLocalRotation(localEuler_.z + deg); }

  Affine2 localMatrix() const;
  Affine2 worldMatrix() const;
  Vec2 TransformPoint(Vec2 local) const { return worldMatrix().Apply(local); }
  Vec2 InverseTransformPoint(Vec2 world) const { return worldMatrix().Inverse().Apply(world); }
  Vec2 TransformDirection(Vec2 v) const;

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;
  void SetParent(Transform* p, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int i) const;
  Transform* Find(std::string_view path) const;

  // Called by the physics layer after a step: moves the object without notifying bodies.
  void SetWorldPoseFromPhysics(Vec2 pos, float rotDeg);
  // Render interpolation between the last two physics poses (set by physics).
  struct Interp {
    bool valid = false;
    Vec2 prevPos, curPos;
    float prevRot = 0, curRot = 0;
  };
  Interp interp;
  Affine2 renderMatrix(float alpha) const;

 private:
  friend class GameObject;
  void NotifyMoved();  // tells bodies on this object and below that their pose changed
  GameObject* owner_;
  Vec3 localPos_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  // cos and sin of the z rotation they were taken of (its bits): most objects never turn,
  // and matrices up the parent chain are asked for many times a frame.
  mutable uint32_t turnBits_ = 0;
  mutable float turnCos_ = 1, turnSin_ = 0;
};

// Listener a physics body registers on its transform.
struct TransformListener {
  virtual ~TransformListener() = default;
  virtual void OnTransformMoved() = 0;
};

// The operations a scene calls from its per-phase lists, by index.
namespace phase {
constexpr int kFixed = 0, kFrame = 1, kLate = 2, kCount = 3;
}

class Component : public Object {
 public:
  ~Component() override;
  GameObject* gameObject() const { return owner_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  // Lifecycle. Order: Awake, OnEnable, Start (before the first frame), per-frame and
  // physics-step work while active and enabled, OnDisable, OnDestroy.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions tell the scene that this component has no work in the phase, so it
  // is not called again there; an override must not call them.
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Contacts and triggers (delivered after each physics step).
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}
  virtual void OnTriggerStay2D(Collider2D*) {}
  virtual void OnTriggerExit2D(Collider2D*) {}
  // Called when the transform (or an ancestor's) changes, for components that asked.
  virtual void OnTransformParentChanged() {}
  // The object's layer changed (colliders refresh their filters).
  virtual void OnLayerChanged() {}

  // Behaviour switch; components that cannot be switched off ignore it.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;
  // Awake has run (the component has been live at least once).
  bool awoken() const { return awoken_; }
  // This component as a listener to its transform's moves, or null; found once, when attached.
  TransformListener* transformListener() const { return transformListener_; }
  // Order of creation in the scene, unique; later components have larger numbers.
  uint64_t creationIndex() const { return creationIndex_; }
  // Small dense number of the component's own class, given when it is attached (0 before).
  uint16_t classId() const { return classId_; }

  // Routines started here stop when the object is deactivated or destroyed.
  RoutineHandle StartCoroutine(Routine r);
  void StopCoroutine(const RoutineHandle& h);
  void StopAllCoroutines();
  // Delayed call in game time; cancelled when the object is deactivated or destroyed.
  void Invoke(std::function<void()> fn, float delaySeconds);
  void CancelInvoke();

  template <typename T>
  T* GetComponent() const;

  virtual const ComponentType& type() const = 0;

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool startQueued_ = false;
  bool registered_ = false;  // counted by the scene and allowed in its phase lists
  uint8_t listed_ = 0;       // bit per phase: in that phase's list
  uint8_t idle_ = 0;         // bit per phase: the base (empty) operation ran
  TransformListener* transformListener_ = nullptr;  // this, when it listens; found once
  uint16_t classId_ = 0;
  uint64_t creationIndex_ = 0;
};

namespace detail {
// 1, 2, ... for each distinct class, in the order first seen; thread-safe.
uint16_t ClassIdOf(const std::type_info& type);
}  // namespace detail

// The component as a T (a class or an interface it implements), or nullptr. The answer for
// each pair of classes is worked out once: a failing dynamic_cast compares type names, and
// scans of big trees for one kind of component are made of failing casts.
template <typename T>
T* ComponentAs(const Component* c) {
  using Plain = std::remove_cv_t<T>;
  auto* mutableC = const_cast<Component*>(c);
  const uint16_t id = c ? c->classId() : 0;
  if (id == 0) return dynamic_cast<Plain*>(mutableC);
  thread_local std::vector<int8_t> verdict;  // by class id: 0 not asked, 1 is a T, -1 is not
  if (id >= verdict.size()) verdict.resize(id + 64u, 0);
  int8_t& v = verdict[id];
  if (v == 0) v = dynamic_cast<Plain*>(mutableC) ? 1 : -1;
  if (v < 0) return nullptr;
  if constexpr (std::is_base_of_v<Component, Plain>) return static_cast<Plain*>(mutableC);
  else return dynamic_cast<Plain*>(mutableC);
}

class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date on every change of an active flag or a parent, never walked.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  // Moves this object under `newParent` (nullptr: a root of its scene).
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int i) const;
  int siblingIndex() const;
  void SetSiblingIndex(int i);
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Child by name, or a path of names separated by '/'. Inactive children are found too.
  GameObject* Find(std::string_view path) const;

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  Component* AddComponentOfType(const ComponentType& t);
  void AttachComponent(std::unique_ptr<Component> c);

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* p = ComponentAs<T>(c.get())) return p;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* p = ComponentAs<T>(c.get())) out.push_back(p);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* p = GetComponent<T>()) return p;
    for (auto& ch : children_)
      if (includeInactive || ch->activeSelf())
        if (auto* p = ch->GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
  }
  // Depth-first, this object first, in child order.
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive, true);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (auto* p = g->GetComponent<T>()) return p;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Scene* scene() const { return scene_; }
  bool dontDestroyOnLoad() const;

 private:
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool isRoot) const {
    if (!includeInactive && !(isRoot ? activeInHierarchy() : activeSelf_)) return;
    for (auto& c : components_)
      if (auto* p = ComponentAs<T>(c.get())) out.push_back(p);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive, false);
  }
  friend class Scene;
  friend class Transform;
  void PropagateActivation(bool nowActive);
  void ComponentsBecameActive();
  void ComponentsBecameInactive();
  // Recomputes the cached flag from the parent and, where it changed, below.
  void RefreshActiveInHierarchy();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  uint64_t creationIndex_ = 0;
};

template <typename T>
T* Component::GetComponent() const { return owner_ ? owner_->GetComponent<T>() : nullptr; }

// Layer names of the project (index = layer number).
namespace Layers {
int NameToLayer(std::string_view name);  // -1 if unknown
std::string_view LayerToName(int layer);
void Define(int layer, std::string name);
}  // namespace Layers

}  // namespace eng
