#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/content/prefab_load.hpp"

namespace eng {

// Level files read once, kept as built, inactive object trees in a scene of the cache's own;
// a set-up copies the template with Scene::Instantiate. Copying skips reading, checking and
// builders, and bench_prefab measures it several times faster than rebuilding from the
// parsed JSON. Copies carry registered fields only (that is how Instantiate copies), so
// components and builders keep their state in fields.
class PrefabCache {
 public:
  PrefabCache();
  ~PrefabCache();
  PrefabCache(const PrefabCache&) = delete;
  PrefabCache& operator=(const PrefabCache&) = delete;

  // A new copy of the file's tree under `parent` in `scene`, named and active as the file
  // says; Awake/OnEnable run after its references point into the copy. Failed loads are not
  // kept, so a fixed file is read again.
  LoadResult Instantiate(const std::string& path, GameObject* parent, Scene& scene);
  // The template, loading it on first use; null with `error` set when the file is bad.
  const GameObject* Template(const std::string& path, std::string* error = nullptr);

  bool Contains(const std::string& path) const;
  void Forget(const std::string& path);
  void Clear();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Handle<GameObject> root;
    bool active = true;  // the file's own flag; templates are kept inactive
  };
  const Entry* Get(const std::string& path, std::string& error);

  std::unique_ptr<Scene> templates_;
  std::map<std::string, Entry> entries_;
};

}  // namespace eng
