/*
 * Keeps parsed prefab documents in a map by normalised path and builds a new tree from the stored
 * document on each request.
 */
#include "engine/content/prefab_cache.hpp"

#include <filesystem>

namespace eng {

namespace {
// Purely textual: "a/./b.json" and "a/b.json" share one entry without a look at the disk.
std::string Key(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }
}  // namespace

const Json* PrefabCache::Document(const std::string& path, std::string* error) {
  std::string key = Key(path);
  if (auto it = docs_.find(key); it != docs_.end()) return &it->second;
  Json doc;
  if (auto e = ReadPrefabFile(path, doc); !e.empty()) {
    if (error) *error = e;
    return nullptr;
  }
  // Map nodes do not move, so this pointer lasts until the entry is forgotten or the cache
  // cleared.
  return &(docs_[key] = std::move(doc));
}

LoadResult PrefabCache::Instantiate(const std::string& path, GameObject* parent, Scene& scene) {
  LoadResult res;
  try {
    const Json* doc = Document(path, &res.error);
    if (!doc) return res;
    return LoadPrefabJson(*doc, path, parent, scene);
  } catch (const std::exception& e) {
    res.error = path + ": " + e.what();
    return res;
  }
}

bool PrefabCache::Contains(const std::string& path) const { return docs_.count(Key(path)) > 0; }
void PrefabCache::Forget(const std::string& path) { docs_.erase(Key(path)); }

}  // namespace eng
