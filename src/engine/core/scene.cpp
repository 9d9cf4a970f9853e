/*
 * Owns the object tree through roots_ and each object's children, and drives the component
 * callbacks. Each component gets a rising creation index when registered; UpdateLive keeps it in
 * the phase lists sorted by that index, and RunPhase walks one list with a cursor that Insert and
 * Remove respect, so callbacks may change the lists during a pass. Starts wait in startQueue_
 * until RunPendingStarts, and destroys wait in their queues until FlushDestroyed. Copies are made
 * between BeginBuild and EndBuild, so a tree wakes only after its fields are filled.
 */
#include "engine/core/scene.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

namespace eng {

Scene::Scene() = default;
Scene::~Scene() { Clear(); }

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  auto go = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = go.get();
  Register(raw);
  Adopt(std::move(go), parent);
  return raw;
}

void Scene::Register(GameObject* go) {
  go->scene_ = this;
  go->creationIndex_ = nextCreation_++;
}

void Scene::Register(Component* c) {
  c->creationIndex_ = nextCreation_++;
  c->registered_ = true;
  ++componentCount_;
}

// Clearing registered_ before UpdateLive makes the component count as not live, which takes it out
// of every phase list. The early return keeps a second call from lowering the count twice.
void Scene::Unregister(Component* c) {
  if (!c->registered_) return;
  c->registered_ = false;
  --componentCount_;
  UpdateLive(c);
}

// listed_ has one bit per phase list that holds the component, and idle_ one bit per phase without
// work. A live component with idle_ 0b010 is wanted in phases 0 and 2, so listed_ ends as 0b101.
// Only lists whose bit differs are touched.
void Scene::UpdateLive(Component* c) {
  const bool live = c->registered_ && c->started_ && c->enabled_ && c->awoken_ && c->owner_ &&
                    c->owner_->activeInHierarchy_;
  for (int p = 0; p < phase::kCount; ++p) {
    const uint8_t bit = static_cast<uint8_t>(1u << p);
    const bool want = live && !(c->idle_ & bit);
    if (want == static_cast<bool>(c->listed_ & bit)) continue;
    if (want) Insert(phases_[static_cast<size_t>(p)], c);
    else Remove(phases_[static_cast<size_t>(p)], c);
    c->listed_ ^= bit;
  }
}

// Only this phase's entry goes; the others stay. When called from inside the pass, the removal
// leaves a hole, so the walk goes on undisturbed.
void Scene::DropPhase(Component* c, int p) {
  c->idle_ |= static_cast<uint8_t>(1u << p);
  UpdateLive(c);
}

namespace {
bool Earlier(const auto& e, uint64_t order) { return e.order < order; }
}  // namespace

void Scene::Insert(PhaseList& l, Component* c) {
  // Mostly an append: new components are the newest.
  auto it = l.entries.empty() || l.entries.back().order < c->creationIndex_
                ? l.entries.end()
                : std::lower_bound(l.entries.begin(), l.entries.end(), c->creationIndex_, Earlier<PhaseEntry>);
  // Taken as an index before the insert, because inserting may reallocate and invalidate the
  // iterator.
  size_t at = static_cast<size_t>(it - l.entries.begin());
  // Creation indexes are handed out once, so an equal order can only be this same component. If
  // its slot lies ahead of the cursor, it is still called in the running pass.
  if (it != l.entries.end() && it->order == c->creationIndex_) {
    // Its own hole from earlier in this pass.
    it->component = c;
    --l.holes;
    return;
  }
  // With orders 3, 7, 9 and the cursor at 1 (calling 7), order 5 goes in at 1 and the cursor moves
  // to 2. It still points at 7, so 7 is not called twice and 5 waits for the next pass.
  l.entries.insert(it, {c->creationIndex_, c});
  // Entries before the one being called keep the pass where it was.
  if (l.cursor != PhaseList::kNotRunning && at <= l.cursor) ++l.cursor;
}

void Scene::Remove(PhaseList& l, Component* c) {
  auto it = std::lower_bound(l.entries.begin(), l.entries.end(), c->creationIndex_, Earlier<PhaseEntry>);
  if (it == l.entries.end() || it->component != c) return;
  // Erasing shifts later entries down, which would make a running pass skip one; it is done only
  // when no pass runs.
  if (l.cursor == PhaseList::kNotRunning) {
    l.entries.erase(it);
    return;
  }
  it->component = nullptr;
  ++l.holes;
}

void Scene::Sweep(PhaseList& l) {
  if (l.holes == 0) return;
  std::erase_if(l.entries, [](const PhaseEntry& e) { return e.component == nullptr; });
  l.holes = 0;
}

size_t Scene::phaseListSize(int p) const {
  const PhaseList& l = phases_[static_cast<size_t>(p)];
  return l.entries.size() - l.holes;
}

// The flag keeps a component from being queued twice. The queue holds handles, so an entry whose
// component has died reads as null and is skipped.
void Scene::QueueStart(Component* c) {
  if (c->startQueued_ || c->started_) return;
  c->startQueued_ = true;
  startQueue_.emplace_back(c);
}

// Hands ownership to the caller: dropping the result destroys the whole subtree. Returns null when
// the object is not in the list it should be in.
std::unique_ptr<GameObject> Scene::Detach(GameObject* go) {
  auto& list = go->parent_ ? go->parent_->children_ : roots_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == go) {
      auto up = std::move(*it);
      list.erase(it);
      go->parent_ = nullptr;
      return up;
    }
  return {};
}

void Scene::Adopt(std::unique_ptr<GameObject> go, GameObject* parent, int index) {
  go->parent_ = parent;
  go->RefreshActiveInHierarchy();
  auto& list = parent ? parent->children_ : roots_;
  // With three children, index 1 puts the object second, while -1 or 7 appends it.
  if (index < 0 || index > static_cast<int>(list.size())) list.push_back(std::move(go));
  else list.insert(list.begin() + index, std::move(go));
}

namespace {
// map leads from each source object or component to its copy, for re-pointing references; comps
// keeps the pairs whose fields are still to be copied.
struct CloneMap {
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> comps;
};

// Builds only the structure, parents before children, and leaves component fields for later: a
// field may refer to a part of the tree that has no copy yet.
GameObject* CloneTree(Scene& scene, const GameObject& src, GameObject* parent, CloneMap& cm, bool isRoot) {
  GameObject* dst = scene.CreateObject(isRoot ? src.name() + "(Clone)" : src.name(), parent);
  dst->SetTag(src.tag());
  dst->SetLayer(src.layer());
  dst->SetActive(src.activeSelf());
  const Transform& st = src.transform();
  Transform& dt = dst->transform();
  dt.SetLocalPosition(st.localPosition());
  dt.SetLocalEuler(st.localEuler());
  dt.SetLocalScale(st.localScale());
  cm.map[&src] = dst;
  for (auto& c : src.components()) {
    Component* nc = dst->AddComponentOfType(c->type());
    nc->SetEnabled(c->enabled());
    cm.map[c.get()] = nc;
    cm.comps.emplace_back(c.get(), nc);
  }
  for (auto& ch : src.children()) CloneTree(scene, *ch, dst, cm, false);
  return dst;
}
}  // namespace

GameObject* Scene::Instantiate(const GameObject& src, GameObject* parent, bool worldPositionStays) {
  BeginBuild();
  CloneMap cm;
  GameObject* root = CloneTree(*this, src, parent, cm, true);
  // Null and pointers to things outside the copied tree are not in the map, so they come back
  // unchanged.
  RefMap remap = [&cm](Object* o) -> Object* {
    auto it = cm.map.find(o);
    return it == cm.map.end() ? o : it->second;
  };
  for (auto& [s, d] : cm.comps)
    for (const FieldInfo* f : s->type().AllFields()) f->copy(*s, *d, remap);
  // The copy has the source's local values, which mean another place under another parent. Under a
  // plain parent at x = 10, a root source at x = 1 would be copied to x = 11; this brings it back
  // to 1.
  if (worldPositionStays) {
    root->transform().SetPosition(src.transform().position());
    root->transform().SetRotation(src.transform().rotation());
  }
  EndBuild(root);
  return root;
}

// Builds nest: with building_ at 2, the inner call lowers it to 1 and wakes nothing. Only the call
// that reaches 0 activates its root, and only if that root is active.
void Scene::EndBuild(GameObject* root) {
  if (building_ > 0) --building_;
  if (building_ == 0 && root && root->activeInHierarchy()) root->PropagateActivation(true);
}

void Scene::Destroy(GameObject* go) {
  if (!go || go->destroyRequested_) return;
  go->destroyRequested_ = true;
  destroyQueue_.emplace_back(go);
}

void Scene::Destroy(Component* c) {
  if (!c || c->destroyRequested_) return;
  c->destroyRequested_ = true;
  destroyComponentQueue_.emplace_back(c);
}

void Scene::DestroyImmediate(GameObject* go) {
  if (go) DestroyNow(go);
}

void Scene::DestroyImmediate(Component* c) {
  if (c) DestroyComponentNow(c);
}

namespace {
// Goes bottom up, so children hear OnDestroy before their parent. Nothing is freed here, so the
// tree is still whole during the callbacks. A null rt means there are no routines, delayed calls
// or tweens to stop.
void CallOnDestroy(GameObject* go, Runtime* rt) {
  for (auto& ch : go->children()) CallOnDestroy(ch.get(), rt);
  for (auto& c : go->components()) {
    if (c->enabled() && go->activeInHierarchy()) {
      // OnDisable already ran through deactivation below; nothing here.
    }
    // A component that never woke (a failed load, an inactive tree) has nothing to undo.
    if (c->awoken()) c->OnDestroy();
    if (rt) {
      rt->scheduler.StopOwnedBy(c.get());
      rt->scheduler.CancelDelayedCalls(c.get());
    }
  }
  if (rt) rt->tweens.KillTarget(go);
}
// Only collects the components; the caller unregisters them.
void UnregisterTree(Scene& s, GameObject* go, std::vector<Component*>& out) {
  for (auto& c : go->components()) out.push_back(c.get());
  for (auto& ch : go->children()) UnregisterTree(s, ch.get(), out);
}
}  // namespace

// The order matters: deactivate, OnDestroy, unregister, then free. The phase lists and persistent_
// hold raw pointers, so both must let go before the memory does. During a build the deactivation
// is left out, as activation has not been passed down yet.
void Scene::DestroyNow(GameObject* go) {
  Runtime* rt = Runtime::Exists() ? &Runtime::Get() : nullptr;
  if (go->activeInHierarchy() && !building()) go->PropagateActivation(false);
  CallOnDestroy(go, rt);
  std::vector<Component*> comps;
  UnregisterTree(*this, go, comps);
  for (Component* c : comps) Unregister(c);
  persistent_.erase(std::remove(persistent_.begin(), persistent_.end(), go), persistent_.end());
  auto owned = Detach(go);
  owned.reset();
}

void Scene::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  // The flag is cleared before the call, so OnDisable is not run again if the callback leads back
  // here.
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  if (Runtime::Exists()) {
    auto& rt = Runtime::Get();
    rt.scheduler.StopOwnedBy(c);
    rt.scheduler.CancelDelayedCalls(c);
    rt.tweens.KillTarget(c);
  }
  // Must come before the erase below, which frees the component.
  Unregister(c);
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) { list.erase(it); break; }
}

void Scene::FlushDestroyed() {
  // Destroys asked for while destroying run in the same flush.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    // The queue is moved out first, so callbacks can queue more destroys without disturbing this
    // loop; the outer loop picks those up.
    auto comps = std::move(destroyComponentQueue_);
    destroyComponentQueue_.clear();
    for (auto& h : comps)
      if (auto* c = h.get()) DestroyComponentNow(c);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& h : objs)
      if (auto* g = h.get()) DestroyNow(g);
  }
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

GameObject* Scene::FindRoot(std::string_view name) const {
  for (auto& r : roots_)
    if (r->name() == name) return r.get();
  return nullptr;
}

GameObject* Scene::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // "Root/Child/Leaf" has its slash at 4: "Root" is looked up among the roots and "Child/Leaf" is
  // left to that object. Without a slash the whole path is a root's name.
  size_t slash = path.find('/');
  GameObject* root = FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

namespace {
// Testing activeSelf is enough: an inactive object ends the descent, so anything reached has only
// active ancestors.
void CollectTag(GameObject* g, std::string_view tag, bool inactive, std::vector<GameObject*>& out) {
  if (!inactive && !g->activeSelf()) return;
  if (g->CompareTag(tag)) out.push_back(g);
  for (auto& c : g->children()) CollectTag(c.get(), tag, inactive, out);
}
}  // namespace

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag, bool includeInactive) const {
  std::vector<GameObject*> out;
  for (auto& r : roots_) CollectTag(r.get(), tag, includeInactive, out);
  return out;
}

// Climbs to the root, since unloading decides root by root; the whole tree around the object is
// kept.
void Scene::DontDestroyOnLoad(GameObject* go) {
  while (go->parent()) go = go->parent();
  if (!IsPersistent(go)) persistent_.push_back(go);
}

bool Scene::IsPersistent(const GameObject* go) const {
  return std::find(persistent_.begin(), persistent_.end(), go) != persistent_.end();
}

void Scene::UnloadNonPersistent() {
  // roots() returns a copy, so DestroyNow can take entries out of roots_ during the loop.
  for (auto* r : roots())
    if (!IsPersistent(r)) DestroyNow(r);
}

// The loop runs until no root is left, so roots created by OnDestroy callbacks go too.
// nextCreation_ is not reset, which keeps creation indexes unique afterwards.
void Scene::Clear() {
  while (!roots_.empty()) DestroyNow(roots_.back().get());
  persistent_.clear();
  for (PhaseList& l : phases_) l.entries.clear(), l.holes = 0;
  componentCount_ = 0;
  startQueue_.clear();
  destroyQueue_.clear();
  destroyComponentQueue_.clear();
}

void Scene::RunPendingStarts() {
  // Starts may queue more starts; those run in the same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      // Queued again when it is activated or enabled (ComponentsBecameActive, SetEnabled).
      c->startQueued_ = false;
      continue;
    }
    // UpdateLive needs started_ to be set, and Start comes last, so a Start that disables its
    // component finds it listed and can take it out.
    c->started_ = true;
    c->startQueued_ = false;
    UpdateLive(c);
    c->Start();
  }
  std::vector<Handle<Component>> keep;
  for (auto& h : startQueue_) {
    Component* c = h.get();
    if (c && !c->started_ && c->startQueued_) keep.push_back(h);
  }
  startQueue_ = std::move(keep);
}

// The cursor belongs to the list, so a pass must not be started from inside a pass of the same
// phase.
void Scene::RunPhase(int p, void (Component::*op)()) {
  PhaseList& l = phases_[static_cast<size_t>(p)];
  // Components made during the pass wait for the next one, as they would in a walk of all.
  const uint64_t bound = nextCreation_;
  for (l.cursor = 0; l.cursor < l.entries.size(); ++l.cursor) {
    // Copied, because the callback may insert entries and reallocate the list.
    const PhaseEntry e = l.entries[l.cursor];
    if (e.order >= bound) break;
    if (e.component) (e.component->*op)();
  }
  l.cursor = PhaseList::kNotRunning;
  Sweep(l);
}

void Scene::RunFixedUpdate() { RunPhase(phase::kFixed, &Component::FixedUpdate); }
void Scene::RunUpdate() { RunPhase(phase::kFrame, &Component::Update); }
void Scene::RunLateUpdate() { RunPhase(phase::kLate, &Component::LateUpdate); }

}  // namespace eng
