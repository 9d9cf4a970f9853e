#pragma once
// Internal to the audio module: the recipes behind ClipLibrary's names.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/synth.hpp"

namespace eng::recipes {

struct Recipe {
  std::string name;
  std::function<AudioClip()> make;
};

// Effects stay under the music's peak so a burst of them never covers the theme.
inline constexpr double kMusicPeak = 0.84;
inline constexpr double kEffectPeakMax = 0.6;

// Effects: trimmed of their silent tail, DC-free, faded out, scaled to peak.
AudioClip FinishEffect(const std::string& name, synth::Buffer mono, double peak);
AudioClip FinishEffect(const std::string& name, synth::Stereo stereo, double peak);

std::vector<Recipe> Effects();
std::vector<Recipe> Themes();

}  // namespace eng::recipes
