#include "engine/content/prefab_cache.hpp"

#include <filesystem>

namespace eng {

namespace {
std::string Key(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }
}  // namespace

PrefabCache::PrefabCache() : templates_(std::make_unique<Scene>()) { templates_->name = "prefab templates"; }
PrefabCache::~PrefabCache() = default;

const PrefabCache::Entry* PrefabCache::Get(const std::string& path, std::string& error) {
  std::string key = Key(path);
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (it->second.root) return &it->second;
    entries_.erase(it);  // someone destroyed the template: read the file again
  }
  // Built with the root held inactive: templates never wake up.
  Json doc;
  if (auto e = ReadPrefabFile(path, doc); !e.empty()) {
    error = e;
    return nullptr;
  }
  Entry entry;
  LoadResult r = detail::BuildPrefab(doc, path, nullptr, *templates_, &entry.active);
  if (!r) {
    error = r.error;
    return nullptr;
  }
  entry.root = r.root;
  return &(entries_[key] = std::move(entry));
}

const GameObject* PrefabCache::Template(const std::string& path, std::string* error) {
  std::string e;
  const Entry* entry = Get(path, e);
  if (error) *error = e;
  return entry ? entry->root.get() : nullptr;
}

LoadResult PrefabCache::Instantiate(const std::string& path, GameObject* parent, Scene& scene) {
  LoadResult res;
  const Entry* entry = nullptr;
  try {
    entry = Get(path, res.error);
  } catch (const std::exception& e) {
    res.error = path + ": " + e.what();
  }
  if (!entry) return res;
  if (parent && parent->scene() != &scene) {
    res.error = path + ": the parent object is in another scene";
    return res;
  }
  const GameObject& tmpl = *entry->root;
  // One build around the copy, so the root gets its name and flag before anything wakes.
  scene.BeginBuild();
  GameObject* root = nullptr;
  try {
    root = scene.Instantiate(tmpl, parent, false);
    root->SetName(tmpl.name());
    root->SetActive(entry->active);
  } catch (const std::exception& e) {
    if (root) scene.DestroyImmediate(root);
    scene.EndBuild(nullptr);
    res.error = path + ": " + e.what();
    return res;
  }
  Handle<GameObject> h(root);
  try {
    scene.EndBuild(root);
  } catch (const std::exception& e) {
    if (h) scene.DestroyImmediate(h.get());
    res.error = path + ": " + tmpl.name() + ": a component failed to start: " + e.what();
    return res;
  }
  res.root = h.get();
  return res;
}

bool PrefabCache::Contains(const std::string& path) const { return entries_.count(Key(path)) > 0; }

void PrefabCache::Forget(const std::string& path) {
  auto it = entries_.find(Key(path));
  if (it == entries_.end()) return;
  if (GameObject* g = it->second.root.get()) templates_->DestroyImmediate(g);
  entries_.erase(it);
}

void PrefabCache::Clear() {
  entries_.clear();
  templates_->Clear();
}

}  // namespace eng
