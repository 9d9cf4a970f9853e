#include "engine/audio/clip_library.hpp"

#include "engine/audio/clip_recipes.hpp"
#include "engine/core/log.hpp"

namespace eng {

namespace {

// Holds the rendered sound to the length its description gives, so LengthSeconds never
// changes when the clip is rendered; a recipe that drifts from its listed length is caught by
// the tests.
std::function<AudioClip()> FittedTo(long frames, std::function<AudioClip()> make) {
  return [frames, make = std::move(make)] {
    AudioClip clip = make();
    const auto want = static_cast<size_t>(frames);
    if (clip.FrameCount() == want) return clip;
    const size_t channels = static_cast<size_t>(clip.Channels());
    std::vector<int16_t> samples(clip.Samples().begin(), clip.Samples().end());
    samples.resize(want * channels, 0);
    return AudioClip(clip.Name(), clip.Channels(), std::move(samples), clip.Loopable());
  };
}

}  // namespace

ClipLibrary::ClipLibrary() {
  // Themes are long and start with a screen, not on a hit: they come last in renderOrder_.
  for (auto* list : {+[] { return recipes::Effects(); }, +[] { return recipes::Cues(); },
                     +[] { return recipes::Themes(); }})
    for (recipes::Recipe& r : list()) {
      renderOrder_.push_back(r.name);
      if (long frames = recipes::DescribedEffectFrames(r.name); r.seconds < 0 && frames >= 0) {
        r.seconds = static_cast<double>(frames) / AudioClip::kSampleRate;
        r.make = FittedTo(frames, std::move(r.make));
      }
      clips_.emplace(r.name, AudioClip::Deferred(r.name, std::move(r.make), r.seconds));
    }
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
    for (const std::string& name : renderOrder_) {
      if (stop.stop_requested()) return;
      clips_.find(name)->second.Samples();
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
