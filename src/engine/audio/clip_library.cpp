#include "engine/audio/clip_library.hpp"

#include "engine/audio/clip_recipes.hpp"
#include "engine/core/log.hpp"

namespace eng {

ClipLibrary::ClipLibrary() {
  for (auto* list : {+[] { return recipes::Effects(); }, +[] { return recipes::Cues(); },
                     +[] { return recipes::Themes(); }})
    for (recipes::Recipe& r : list()) clips_.emplace(r.name, AudioClip::Deferred(r.name, std::move(r.make)));
}

const AudioClip* ClipLibrary::Find(std::string_view name) const {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    log::Warn("audio: no clip named '{}'", name);
    return nullptr;
  }
  return &it->second;
}

bool ClipLibrary::IsSynthesized(std::string_view name) const {
  auto it = clips_.find(name);
  return it != clips_.end() && it->second.IsRendered();
}

std::vector<std::string> ClipLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, clip] : clips_) names.push_back(name);
  return names;
}

ClipLibrary& ClipLibrary::Shared() {
  static ClipLibrary library;
  return library;
}

}  // namespace eng
