#pragma once
// Loading prefab files; the format is described in prefab.hpp.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"

namespace eng {

namespace prefab_limits {
constexpr size_t kFileBytes = 4u << 20;
constexpr int kDepth = 32;
constexpr size_t kObjects = 20000;
constexpr size_t kComponentsPerObject = 64;
constexpr size_t kText = 4096;
constexpr size_t kListItems = 4096;
constexpr size_t kName = 256;
constexpr size_t kJsonNesting = 80;
constexpr double kTransform = 1e6;
}  // namespace prefab_limits

struct LoadResult {
  GameObject* root = nullptr;  // null on failure
  std::string error;
  explicit operator bool() const { return root != nullptr; }
};

// Builds the tree under `parent` (a root of `scene` when null). Never throws.
LoadResult LoadPrefab(std::string_view jsonText, const std::string& fileNameForMessages, GameObject* parent, Scene& scene);
LoadResult LoadPrefabFile(const std::string& path, GameObject* parent, Scene& scene);
// The same from a document read with ReadPrefabText or ReadPrefabFile.
LoadResult LoadPrefabJson(const Json& doc, const std::string& fileNameForMessages, GameObject* parent, Scene& scene);

// Reads and bounds the text; "" on success, else a message naming the file and place.
std::string ReadPrefabText(std::string_view jsonText, const std::string& fileNameForMessages, Json& out);
std::string ReadPrefabFile(const std::string& path, Json& out);

}  // namespace eng
