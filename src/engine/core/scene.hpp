#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"

namespace eng {

// The objects of the running game: the loaded scene's roots plus the objects that survive
// a scene change.
class Scene {
 public:
  Scene();
  ~Scene();

  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Copies a whole tree (components and their fields); references that point inside the
  // copied tree are re-pointed to the copies, others are kept. The copy's Awake/OnEnable run
  // before this returns when it is active.
  GameObject* Instantiate(const GameObject& src, GameObject* parent = nullptr, bool worldPositionStays = false);
  // Deferred to the end of the frame (after late per-frame work).
  void Destroy(GameObject* go);
  void Destroy(Component* c);
  // Destroys at once; for tear-down and tools, never from inside a callback of the object.
  void DestroyImmediate(GameObject* go);
  void DestroyImmediate(Component* c);

  std::vector<GameObject*> roots() const;
  GameObject* FindRoot(std::string_view name) const;
  // "Root/Child/Grandchild"; a leading '/' is allowed. Inactive objects are found too.
  GameObject* Find(std::string_view path) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag, bool includeInactive = false) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto* r : roots())
      if (auto* p = r->GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto* r : roots()) {
      auto v = r->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  }

  void DontDestroyOnLoad(GameObject* go);
  bool IsPersistent(const GameObject* go) const;
  // Destroys every root that does not survive a scene change.
  void UnloadNonPersistent();
  void Clear();

  // While building (loading a file, copying a tree) lifecycle calls wait until EndBuild.
  void BeginBuild() { ++building_; }
  void EndBuild(GameObject* root);
  bool building() const { return building_ > 0; }

  // Frame phases, driven by the runtime.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void FlushDestroyed();

  size_t componentCount() const { return componentCount_; }
  // Components in a phase's list right now: live (started, enabled, active in the
  // hierarchy) and not yet found to have no work in that phase.
  size_t phaseListSize(int phase) const;
  std::string name;

 private:
  friend class GameObject;
  friend class Component;
  void Register(GameObject* go);
  void Register(Component* c);
  void Unregister(Component* c);
  // Puts a component in or takes it out of the phase lists after any change of what makes
  // it live; cheap when nothing changed.
  void UpdateLive(Component* c);
  // The base class's empty phase operation ran: the component has no work in that phase.
  void DropPhase(Component* c, int phase);
  void RunPhase(int phase, void (Component::*op)());
  void QueueStart(Component* c);
  std::unique_ptr<GameObject> Detach(GameObject* go);
  void Adopt(std::unique_ptr<GameObject> go, GameObject* parent, int index = -1);
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<GameObject*> persistent_;
  // Per phase (fixed, frame, late) the live components that may have work in it, in
  // creation order, which is the order they are called in. Removal leaves a hole (null) so
  // that a pass in progress keeps its place; holes are swept when no pass runs.
  struct PhaseEntry {
    uint64_t order;
    Component* component;
  };
  struct PhaseList {
    std::vector<PhaseEntry> entries;
    size_t holes = 0;
    size_t cursor = kNotRunning;  // index of the entry being called during a pass
    static constexpr size_t kNotRunning = static_cast<size_t>(-1);
  };
  void Insert(PhaseList& l, Component* c);
  void Remove(PhaseList& l, Component* c);
  static void Sweep(PhaseList& l);
  std::array<PhaseList, 3> phases_;
  size_t componentCount_ = 0;
  std::vector<Handle<Component>> startQueue_;
  std::vector<Handle<GameObject>> destroyQueue_;
  std::vector<Handle<Component>> destroyComponentQueue_;
  uint64_t nextCreation_ = 1;
  int building_ = 0;
};

}  // namespace eng
