#pragma once
#include <map>
#include <string>

#include "engine/content/prefab_load.hpp"

namespace eng {

// Level files read and checked for size and syntax once, kept as parsed documents; each
// set-up builds from the document (LoadPrefabJson). Rebuilding costs about as much as
// copying a built template with Scene::Instantiate (bench_prefab), and it keeps a set-up
// exactly a fresh load: builders run again in the scene being set up, and components need
// not keep every bit of state in registered fields for a copy to be whole.
class PrefabCache {
 public:
  // A new tree of the file under `parent` in `scene`, as LoadPrefabFile would make it.
  // Files that cannot be read or parsed are not kept, so a fixed file is read again.
  LoadResult Instantiate(const std::string& path, GameObject* parent, Scene& scene);
  // The parsed file, reading it on first use; null with `error` set when it is bad.
  const Json* Document(const std::string& path, std::string* error = nullptr);

  bool Contains(const std::string& path) const;
  void Forget(const std::string& path);
  void Clear() { docs_.clear(); }
  size_t size() const { return docs_.size(); }

 private:
  std::map<std::string, Json> docs_;
};

}  // namespace eng
