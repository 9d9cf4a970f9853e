#pragma once
// Writes object trees in the prefab format (prefab.hpp), for --dump-state, state hashes and
// saving what a builder made.
//
// - Every registered field of every component is written; object keys that hold their
//   default (tag "Untagged", layer 0, active, zero position and rotation, unit scale, no
//   components or children, enabled components) are left out.
// - Objects and components that something in the tree refers to get ids "o<N>" / "c<N>",
//   numbered in tree order, so the same tree always gives the same ids.
// - A reference to something outside the tree is written {"path": "Root/A/B"} (plus
//   "component": "<Type>" for a component); the loader rejects it.
// - Floats are written with the fewest digits that read back to the same float, so a
//   dump loaded and dumped again is byte-identical.
#include <functional>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"

namespace eng {

// {"format": 1, "root": {...}}: loadable with LoadPrefab.
Json DumpTree(const GameObject& root);
// What a caller adds to an object's entry beside its own keys (state dumps: where a body is).
using DumpExtra = std::function<void(const GameObject&, Json& entry)>;
// {"format": 1, "name": ..., "roots": [...], "persistent": [root indices]}; ids span roots.
Json DumpScene(const Scene& scene, const DumpExtra& extra = {});
// Deterministic text of a dump (sorted keys, two-space indent).
std::string DumpText(const Json& dump);
// "Root/A/B" of an object in its scene.
std::string ScenePath(const GameObject& go);

}  // namespace eng
