#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/render/material.hpp"

namespace eng {

class Canvas;

// What an art function gets. The canvas transform is set so that the art draws in local
// units centred on the object (1 unit = 1 world unit, +y up), rotated and scaled with the
// object; the canvas opacity already carries `opacity`, so art need not apply it again.
struct ArtParams {
  Vec2 size{1, 1};
  Color color{1, 1, 1, 1};            // the renderer's tint, alpha 1 (its alpha is `opacity`)
  const Material* material = nullptr;  // set for meshes
  float time = 0;                      // game seconds, for animated art
  float opacity = 1;
  uint64_t seed = 0;                   // stable per renderer, for variety (grain, spots)
};

using ArtFn = std::function<void(Canvas&, const ArtParams&)>;

// Named drawing functions: the game registers its sprites and meshes here once at start-up.
class ArtRegistry {
 public:
  // Replaces an earlier function of the same name (and drops its opaque mark).
  static void Register(std::string name, ArtFn fn);
  // Art that paints every pixel of its size at full opacity: drawn at opacity 1 it hides
  // whatever lies under it, which the drawing code may then skip.
  static void MarkOpaque(std::string_view name);
  static bool Opaque(std::string_view name);
  static bool Has(std::string_view name);
  // The function, or null. The pointer stays valid until the entry is replaced or removed.
  static const ArtFn* Find(std::string_view name);
  static void Remove(std::string_view name);
  // Increases whenever an entry is added, replaced or removed (for callers that cache).
  static uint64_t generation();
  // Logs "unknown art" once per name; returns true the first time.
  static bool WarnUnknownOnce(std::string_view name, std::string_view who);
};

}  // namespace eng
