#pragma once
// Prefab and level files: JSON text that becomes a tree of game objects. This header
// brings the whole module: loading, builders, dumps and the cache.
//
// {
//   "format": 1,
//   "root": {
//     "name": "Level",                  the only key an object must have (1-256 bytes, no '/')
//     "id": "root",                     names this object for references; unique in the file
//     "tag": "Untagged",
//     "layer": 0,                       0-31, or a layer name known to eng::Layers
//     "active": true,
//     "position": [x, y] or [x, y, z],  local; z defaults to 0
//     "rotation": degrees or [ex, ey, ez],  a number is the z rotation
//     "scale": [sx, sy] or [sx, sy, sz],    sz defaults to 1
//     "components": [
//       {"type": "Rigidbody2D", "id": "ballBody", "enabled": true, "mass": 3, "bodyType": 0},
//       {"type": "BowlingBall", "mask": "#ballMask"}
//     ],
//     "children": [ { ...same shape... } ],
//     "builder": {"type": "Rope", ...}  an authoring helper, see prefab_builders.hpp
//   }
// }
//
// - A component takes "type", "id", "enabled" and its registered fields (registry.hpp);
//   every other key, on objects and components alike, is an error. A component's field
//   cannot therefore be named "type", "id" or "enabled".
// - A reference field takes null, "#id" or {"ref": "id"}. The id may name an object or a
//   component. A component-typed field given an object takes that object's component of
//   the wanted type; an object-typed field given a component takes the component's object.
//   References may point forwards in the file.
// - Numbers are finite; transform numbers lie within +-1e6.
// - Limits: file 4 MiB, 32 levels of objects, 20000 objects, 64 components an object,
//   text 4096 bytes, lists 4096 items, names, tags and ids 256 bytes; JSON nesting 80.
//   A key may not appear twice in one object.
//
// Order of a load (all inside Scene::BeginBuild/EndBuild, so Awake and OnEnable run after
// every field and reference is set):
//   1. every object and component of the file is created, ids are recorded;
//   2. builders run, in file order (see prefab_builders.hpp);
//   3. component fields are set, in file order (a component's keys in name order).
// On an error nothing stays in the scene and the message reads
//   "<file>: <object path>: <Type.field>: <what>", e.g.
//   "levels/normal/003.json: Level/Dynamic/Ball: BowlingBall.mass: expected a number";
// errors of the JSON itself name the place as far as it was read.
#include "engine/content/prefab_builders.hpp"
#include "engine/content/prefab_cache.hpp"
#include "engine/content/prefab_dump.hpp"
#include "engine/content/prefab_load.hpp"
