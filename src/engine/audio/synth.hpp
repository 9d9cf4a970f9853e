#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"

// Building blocks for the clips we synthesize: everything works on float buffers at the
// clip rate, in [-1, 1] by convention, and is deterministic (noise takes a seed).
namespace eng::synth {

inline constexpr double kRate = AudioClip::kSampleRate;

using Buffer = std::vector<float>;
using Curve = std::function<double(double seconds)>;  // a parameter over time

size_t Frames(double seconds);
inline double Seconds(const Buffer& b) { return static_cast<double>(b.size()) / kRate; }

// --- sources
enum class Wave { Sine, Square, Triangle, Saw };
// Phase-continuous oscillator; square and saw are band-limited (polyBLEP) so high notes stay clean.
Buffer Osc(Wave wave, double seconds, const Curve& hz);
Buffer Osc(Wave wave, double seconds, double hz);
Buffer Noise(double seconds, uint64_t seed);
// Plucked string (Karplus-Strong); decaySeconds is the time to fall by 60 dB.
Buffer Pluck(double hz, double seconds, double decaySeconds, uint64_t seed);
// Two-operator FM: a sine at hz phase-modulated by a sine at hz * ratio (bells, keys, brass).
Buffer Fm(double seconds, const Curve& hz, double ratio, const Curve& index);
// Struck object: decaying sines at ratios of hz (wood, bells, glass, blades).
struct Mode {
  double ratio, gain, tau;
};
Buffer Strike(double hz, double seconds, std::initializer_list<Mode> modes, double attack = 0.001);

// --- curves
Curve Glide(double from, double to, double seconds);  // exponential: even steps in pitch
Curve Ramp(double from, double to, double seconds);   // linear
// Vibrato of depthSemitones around base; fades out with time constant fadeSeconds if > 0.
Curve Wobble(Curve base, double rateHz, double depthSemitones, double fadeSeconds = 0);

// --- envelopes, applied in place; the release of Adsr ends with the buffer
void Adsr(Buffer& b, double attack, double decay, double sustain, double release);
void Decay(Buffer& b, double attack, double tau);  // linear rise, e^(-t/tau), zero at the end
void Fade(Buffer& b, double inSeconds, double outSeconds);
void Shape(Buffer& b, const Curve& gain);

// --- filters (state-variable; the cutoff may move)
enum class Pass { Low, High, Band };
void Filter(Buffer& b, Pass pass, const Curve& cutoffHz, double q = 0.707);
inline void LowPass(Buffer& b, double hz, double q = 0.707) { Filter(b, Pass::Low, [hz](double) { return hz; }, q); }
inline void HighPass(Buffer& b, double hz, double q = 0.707) { Filter(b, Pass::High, [hz](double) { return hz; }, q); }

// --- mixing and levels
void Mix(Buffer& into, const Buffer& src, double gain = 1, double atSeconds = 0);
void Gain(Buffer& b, double gain);
void Saturate(Buffer& b, double drive);  // soft clip (tanh), unity gain for small signals
float Peak(const Buffer& b);
void Normalize(Buffer& b, double peak);

struct Stereo {
  Buffer left, right;
};
void Mix(Stereo& into, const Buffer& src, double gain, double pan, double atSeconds = 0);  // pan -1..1
float Peak(const Stereo& s);
void Normalize(Stereo& s, double peak);

// --- pitch
double Hz(int midiNote);
int Midi(std::string_view note);  // "A4" = 69, "C#5", "Bb3"; -1 if not a note
double Hz(std::string_view note);

// --- step sequencer
// Renders one note: frequency and how long it is held; the result may ring on past the hold.
using Instrument = std::function<Buffer(double hz, double holdSeconds)>;
using Hit = std::function<Buffer(char)>;

struct Track {
  // Space-separated steps: a note ("C4") or chord ("C4+E4+G4") starts, "-" holds it, "." rests,
  // lowercase letters fire hit(letter) each ("ks" = kick and snare); "|" marks bars, skipped.
  std::string steps;
  Instrument voice;
  Hit hit;
  double gain = 1;
  double pan = 0;
  int stepsPerBeat = 4;
};

struct Song {
  double bpm = 120;
  std::vector<Track> tracks;
  bool loop = true;
};

// Shorter tracks repeat to fill the longest. For a loop, whatever rings past the end is folded
// onto the start so it repeats without a seam; otherwise the ring-out is kept.
Stereo Sequence(const Song& song);
double LengthSeconds(const Song& song);

}  // namespace eng::synth
