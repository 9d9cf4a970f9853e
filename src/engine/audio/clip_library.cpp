#include "engine/audio/clip_library.hpp"

#include "engine/audio/clip_recipes.hpp"
#include "engine/core/log.hpp"

namespace eng {

ClipLibrary::ClipLibrary() {
  for (auto* list : {+[] { return recipes::Effects(); }, +[] { return recipes::Cues(); },
                     +[] { return recipes::Themes(); }})
    for (recipes::Recipe& r : list()) clips_.emplace(r.name, AudioClip::Deferred(r.name, std::move(r.make), r.seconds));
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

void ClipLibrary::PrepareInBackground() {
  if (worker_.joinable()) return;
  worker_ = std::jthread([this](std::stop_token stop) {
    // Themes (the clips whose score gives their length) are long and start with a screen,
    // not on a hit: they go last.
    for (bool themes : {false, true})
      for (const auto& [name, clip] : clips_) {
        if (stop.stop_requested()) return;
        if (clip.LengthDescribed() == themes) clip.Samples();
      }
  });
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
