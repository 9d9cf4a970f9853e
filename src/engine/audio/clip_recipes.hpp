#pragma once
// Internal to the audio module: the recipes behind ClipLibrary's names.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/random.hpp"

namespace eng::recipes {

struct Recipe {
  std::string name;
  std::function<AudioClip()> make;
  double seconds = -1;  // the rendered length, where the description gives it
};

// Effects stay under the music's peak so a burst of them never covers the theme.
inline constexpr double kMusicPeak = 0.84;
inline constexpr double kEffectPeakMax = 0.6;

// Effects: trimmed of their silent tail, DC-free, faded out, scaled to peak.
AudioClip FinishEffect(const std::string& name, synth::Buffer mono, double peak);
AudioClip FinishEffect(const std::string& name, synth::Stereo stereo, double peak);
Recipe Effect(std::string name, double peak, std::function<synth::Buffer()> make);
Recipe EffectStereo(std::string name, double peak, std::function<synth::Stereo()> make);

// Sounds shared by several effects.
synth::Buffer Tok(double hz, uint64_t seed);  // hollow wooden block
synth::Buffer Bloop(double fromHz, double toHz, double seconds);
synth::Buffer Boom(double seconds, double fromHz, double noiseHz, double tau, uint64_t seed);
// A little tune from the sequencer; for one-shots the ring-out is kept.
synth::Stereo Jingle(double bpm, std::vector<synth::Track> tracks);

// Random grains (crackle, glass, bubbles) spread over a window, denser at its start.
template <typename Out, typename Make>
void Scatter(Out& out, int count, double from, double span, uint64_t seed, Make make) {
  Random rng(seed);
  for (int i = 0; i < count; ++i) {
    double u = rng.Value();
    double at = from + span * u * u;
    double gain = rng.Range(0.4f, 1.0f);
    double pan = rng.Range(-0.8f, 0.8f);
    synth::Buffer grain = make(rng, i);
    if constexpr (std::is_same_v<Out, synth::Stereo>) synth::Mix(out, grain, gain, pan, at);
    else synth::Mix(out, grain, gain, at);
  }
}

// Frames of an effect or cue as its recipe renders them; -1 for a name not listed.
long DescribedEffectFrames(std::string_view name);

std::vector<Recipe> Effects();
std::vector<Recipe> Cues();  // characters and celebrations
std::vector<Recipe> Themes();

}  // namespace eng::recipes
