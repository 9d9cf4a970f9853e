/*
 * Builds sounds as float buffers and sequences them into stereo songs. Sources such as Osc, Pluck
 * and Fm create a buffer, envelopes and filters rewrite it in place, and Mix adds it into a larger
 * one. Parameters that move are curves, evaluated once per sample with the time in seconds.
 * Sequence ties this together: it splits each track into steps, has the track's voice or hit
 * render each distinct sound, and mixes the results at their step times.
 */
#include "engine/audio/synth.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "engine/core/random.hpp"

namespace eng::synth {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Removes the step of a naive square/saw over one sample around each wrap (polyBLEP).
double Blep(double t, double dt) {
  if (t < dt) {
    // Phase t and step dt are in cycles. The correction climbs to 1 just before the wrap, is -1
    // just after it and returns to 0 one step away, so a saw passes through 0 at the wrap instead
    // of leaping from 1 to -1.
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double WaveAt(Wave wave, double p, double dt) {
  switch (wave) {
    case Wave::Sine: return std::sin(kTau * p);
    // A square jumps up at phase 0 and down at 0.5, so the second correction is shifted by half a
    // cycle and has the opposite sign.
    case Wave::Square: return (p < 0.5 ? 1.0 : -1.0) + Blep(p, dt) - Blep(std::fmod(p + 0.5, 1.0), dt);
    // The quarter-cycle shift makes it start at 0 and rise like the sine: phase 0.25 gives 1 and
    // 0.75 gives -1.
    case Wave::Triangle: return 1.0 - 4.0 * std::abs(std::fmod(p + 0.25, 1.0) - 0.5);
    case Wave::Saw: return 2.0 * p - 1.0 - Blep(p, dt);
  }
  return 0.0;
}

std::vector<std::string> Tokens(const std::string& steps) {
  std::vector<std::string> out;
  std::istringstream in(steps);
  for (std::string t; in >> t;)
    if (t != "|") out.push_back(t);
  return out;
}

std::vector<double> ChordHz(const std::string& token) {
  std::vector<double> hz;
  size_t start = 0;
  // Using <= lets a trailing '+' yield an empty last part, which Hz rejects by throwing.
  while (start <= token.size()) {
    size_t plus = token.find('+', start);
    std::string_view part(token.data() + start, (plus == std::string::npos ? token.size() : plus) - start);
    hz.push_back(Hz(part));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return hz;
}

}  // namespace

size_t Frames(double seconds) { return seconds <= 0 ? 0 : static_cast<size_t>(std::lround(seconds * kRate)); }

Buffer Osc(Wave wave, double seconds, const Curve& hz) {
  Buffer b(Frames(seconds));
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    // Cycles per sample, held between 0 and half a cycle, the highest pitch the rate can carry.
    double dt = std::clamp(hz(i / kRate) / kRate, 0.0, 0.5);
    b[i] = static_cast<float>(WaveAt(wave, phase, dt));
    // Adding up the phase, rather than computing it from hz times t, keeps the wave free of jumps
    // when the pitch changes.
    phase += dt;
    phase -= std::floor(phase);
  }
  return b;
}

Buffer Osc(Wave wave, double seconds, double hz) {
  return Osc(wave, seconds, [hz](double) { return hz; });
}

Buffer Noise(double seconds, uint64_t seed) {
  Random rng(seed);
  Buffer b(Frames(seconds));
  for (float& s : b) s = rng.Value() * 2.0f - 1.0f;
  return b;
}

// A noise burst about one period long is fed back through a delay of one period, averaged and
// scaled by the loss on each trip. At 100 Hz with a 2 second decay there are 200 trips, so the
// loss is 0.001^(1/200), about 0.966.
Buffer Pluck(double hz, double seconds, double decaySeconds, uint64_t seed) {
  Buffer out(Frames(seconds));
  double period = kRate / std::max(hz, 20.0);
  // Loss per trip round the loop so the string falls 60 dB in decaySeconds.
  double loss = std::pow(0.001, 1.0 / (hz * std::max(decaySeconds, 0.01)));
  Buffer burst = Noise(period / kRate + 0.001, seed);
  LowPass(burst, std::min(hz * 8.0, 12000.0));
  // The averaging passes a constant offset unchanged, so one left in the burst would linger in the
  // loop; it is subtracted first.
  double mean = 0;
  for (float s : burst) mean += s;
  mean /= std::max<size_t>(burst.size(), 1);
  // The two-tap average adds half a sample of delay; read the history that much sooner.
  double delay = period - 0.5;
  auto history = [&](double at) {
    if (at < 0) return 0.0;
    size_t i = static_cast<size_t>(at);
    double f = at - i;
    return out[i] * (1 - f) + (i + 1 < out.size() ? out[i + 1] : 0.0f) * f;
  };
  for (size_t i = 0; i < out.size(); ++i) {
    double x = i < burst.size() ? burst[i] - mean : 0.0;
    double back = i - delay;
    // Until a full delay has passed there is no earlier output to feed back, and only the burst
    // sounds.
    double fed = back < 1 ? 0.0 : 0.5 * (history(back) + history(back - 1));
    out[i] = static_cast<float>(x + loss * fed);
  }
  return out;
}

Buffer Fm(double seconds, const Curve& hz, double ratio, const Curve& index) {
  Buffer b(Frames(seconds));
  double carrier = 0, modulator = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = i / kRate, f = hz(t) / kRate;
    b[i] = static_cast<float>(std::sin(kTau * carrier + index(t) * std::sin(kTau * modulator)));
    // The modulator steps by the same f times ratio, so the timbre keeps its character while the
    // pitch moves. Wrapping both phases keeps them small without changing the sines.
    carrier += f;
    modulator += f * ratio;
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
  }
  return b;
}

Buffer Strike(double hz, double seconds, std::initializer_list<Mode> modes, double attack) {
  Buffer out(Frames(seconds), 0.0f);
  for (const Mode& m : modes) {
    if (hz * m.ratio >= kRate * 0.45) continue;  // would alias
    Buffer b = Osc(Wave::Sine, seconds, hz * m.ratio);
    Decay(b, attack, m.tau);
    Mix(out, b, m.gain);
  }
  return out;
}

Curve Glide(double from, double to, double seconds) {
  return [=](double t) {
    if (t >= seconds || seconds <= 0) return to;
    // From 200 to 800 over 2 s this gives 400 at 1 s, one octave per second. Neither end may be 0,
    // and both need the same sign.
    return from * std::pow(to / from, t / seconds);
  };
}

Curve Ramp(double from, double to, double seconds) {
  return [=](double t) { return t >= seconds || seconds <= 0 ? to : from + (to - from) * t / seconds; };
}

Curve Wobble(Curve base, double rateHz, double depthSemitones, double fadeSeconds) {
  return [=](double t) {
    double depth = depthSemitones * (fadeSeconds > 0 ? std::exp(-t / fadeSeconds) : 1.0);
    // Twelve semitones double the frequency, so a depth of 12 swings between half and twice the
    // base.
    return base(t) * std::pow(2.0, depth * std::sin(kTau * rateHz * t) / 12.0);
  };
}

void Adsr(Buffer& b, double attack, double decay, double sustain, double release) {
  double length = Seconds(b);
  auto held = [&](double t) {
    if (t < attack) return t / attack;
    if (t < attack + decay) return 1.0 + (sustain - 1.0) * (t - attack) / decay;
    return sustain;
  };
  // The release starts from whatever level the envelope has reached, so a buffer too short for its
  // attack or decay still falls without a jump. With length 1, sustain 0.5 and release 0.2, it
  // starts at 0.8 and has dropped to 0.125 at 0.9.
  double releaseAt = std::max(0.0, length - release);
  double releaseFrom = held(releaseAt);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = i / kRate;
    double level = held(t);
    if (t >= releaseAt) {
      double x = 1.0 - (t - releaseAt) / std::max(release, 1e-6);
      level = releaseFrom * x * x;
    }
    b[i] *= static_cast<float>(level);
  }
}

void Decay(Buffer& b, double attack, double tau) {
  size_t rise = std::min(Frames(attack), b.size());
  for (size_t i = 0; i < rise; ++i) b[i] *= static_cast<float>(static_cast<double>(i) / rise);
  // Multiplying by a fixed step per sample gives the exponential without calling exp each time;
  // after tau seconds the level is 1/e.
  double level = 1.0, step = std::exp(-1.0 / (tau * kRate));
  for (size_t i = rise; i < b.size(); ++i, level *= step) b[i] *= static_cast<float>(level);
  Fade(b, 0, 0.004);  // a ring cut short mid-mix would click
}

void Fade(Buffer& b, double inSeconds, double outSeconds) {
  // Both lengths are cut to the buffer, and on a short one the ramps overlap and multiply. The
  // outermost sample of each ramp becomes exactly 0.
  size_t in = std::min(Frames(inSeconds), b.size()), out = std::min(Frames(outSeconds), b.size());
  // Half-cosine ramps: no corner where the fade starts.
  for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / in));
  for (size_t i = 0; i < out; ++i)
    b[b.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / out));
}

void Shape(Buffer& b, const Curve& gain) {
  for (size_t i = 0; i < b.size(); ++i) b[i] *= static_cast<float>(gain(i / kRate));
}

void Filter(Buffer& b, Pass pass, const Curve& cutoffHz, double q) {
  // Trapezoidal (zero-delay feedback) SVF: stays stable while the cutoff sweeps.
  double k = 1.0 / std::max(q, 0.1), ic1 = 0, ic2 = 0;
  double lastFc = -1, a1 = 0, a2 = 0, a3 = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    // The upper limit stays below half the rate, where the tangent would blow up.
    double fc = std::clamp(cutoffHz(i / kRate), 10.0, kRate * 0.45);
    // The tangent is costly, so a constant cutoff computes the coefficients just once; the initial
    // -1 forces that first time.
    if (fc != lastFc) {
      double g = std::tan(std::numbers::pi * fc / kRate);
      a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
      lastFc = fc;
    }
    double v0 = b[i], v3 = v0 - ic2;
    double v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    // High is what remains of the input once the band and low parts are taken out.
    double y = pass == Pass::Low ? v2 : pass == Pass::Band ? k * v1 : v0 - k * v1 - v2;  // band: 0 dB peak
    b[i] = static_cast<float>(y);
  }
}

void Mix(Buffer& into, const Buffer& src, double gain, double atSeconds) {
  size_t at = Frames(atSeconds);
  // Growing the target with silence keeps the whole tail of a late sound, which Sequence relies on
  // for its ring-out.
  if (into.size() < at + src.size()) into.resize(at + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) into[at + i] += static_cast<float>(src[i] * gain);
}

void Gain(Buffer& b, double gain) {
  for (float& s : b) s = static_cast<float>(s * gain);
}

void Saturate(Buffer& b, double drive) {
  // Dividing by the drive cancels its boost for quiet samples and limits the output to 1/drive, so
  // drive must not be 0.
  for (float& s : b) s = static_cast<float>(std::tanh(s * drive) / drive);
}

float Peak(const Buffer& b) {
  float p = 0;
  for (float s : b) p = std::max(p, std::abs(s));
  return p;
}

void Normalize(Buffer& b, double peak) {
  float p = Peak(b);
  // A silent buffer is left alone, avoiding a division by 0.
  if (p > 0) Gain(b, peak / p);
}

void Mix(Stereo& into, const Buffer& src, double gain, double pan, double atSeconds) {
  // Centre gives gain 1 on both sides; full left gives about 1.414 on the left and 0 on the right,
  // the same total power.
  double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;  // equal power
  Mix(into.left, src, gain * std::cos(angle) * std::numbers::sqrt2, atSeconds);
  Mix(into.right, src, gain * std::sin(angle) * std::numbers::sqrt2, atSeconds);
}

float Peak(const Stereo& s) { return std::max(Peak(s.left), Peak(s.right)); }

void Normalize(Stereo& s, double peak) {
  float p = Peak(s);
  if (p <= 0) return;
  // One factor for both sides preserves the stereo balance.
  Gain(s.left, peak / p);
  Gain(s.right, peak / p);
}

double Hz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

int Midi(std::string_view note) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return -1;
  int semitone = kSemitone[note[0] - 'A'];
  size_t i = 1;
  if (note[i] == '#') semitone++, i++;
  else if (note[i] == 'b') semitone--, i++;
  // Exactly one octave digit must remain, so "C#" and "C10" are both refused.
  if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') return -1;
  // "Bb3" is 12 * 4 + 10 = 58. "Cb4" comes to 59, the same as "B3", because the semitone may go
  // below 0.
  return 12 * (note[i] - '0' + 1) + semitone;
}

double Hz(std::string_view note) {
  int m = Midi(note);
  if (m < 0) throw std::invalid_argument("not a note: " + std::string(note));
  return Hz(m);
}

double LengthSeconds(const Song& song) {
  // Sixteen steps at 120 bpm and 4 steps per beat last 16 * 60 / 120 / 4 = 2 seconds.
  double longest = 0;
  for (const Track& t : song.tracks)
    longest = std::max(longest, Tokens(t.steps).size() * 60.0 / song.bpm / t.stepsPerBeat);
  return longest;
}

Stereo Sequence(const Song& song) {
  double length = LengthSeconds(song);
  size_t frames = Frames(length);
  Stereo mix{Buffer(frames, 0.0f), Buffer(frames, 0.0f)};
  for (const Track& track : song.tracks) {
    std::vector<std::string> steps = Tokens(track.steps);
    if (steps.empty()) continue;
    double step = 60.0 / song.bpm / track.stepsPerBeat;
    std::map<std::pair<std::string, size_t>, Buffer> rendered;  // repeats reuse the same render
    // Rounding absorbs floating-point error that could otherwise drop the last step.
    size_t total = static_cast<size_t>(std::lround(length / step));
    for (size_t s = 0; s < total; ++s) {
      const std::string& token = steps[s % steps.size()];
      if (token == "-" || token == ".") continue;
      // "C4 - - ." holds for 3 steps. The search wraps past the track's end, so a leading "-"
      // extends the last note, and it stops after one full pass.
      size_t held = 1;
      while (held < steps.size() && steps[(s + held) % steps.size()] == "-") ++held;
      // The hold is part of the key because the same note held longer is a different render.
      Buffer& sound = rendered[{token, held}];
      if (sound.empty()) {
        // The first part of the token decides: if it parses as a note the voice plays the whole
        // chord, otherwise each character is a hit.
        if (Midi(token.substr(0, token.find('+'))) >= 0 && track.voice) {
          for (double hz : ChordHz(token)) Mix(sound, track.voice(hz, held * step));
        } else if (track.hit) {
          for (char c : token) Mix(sound, track.hit(c));  // "ks": kick and snare together
        }
        if (sound.empty()) continue;
      }
      Mix(mix, sound, track.gain, track.pan, s * step);
    }
  }
  if (!song.loop || frames == 0) return mix;
  // Fold the ring-out past the end onto the start: the loop plays on without a seam.
  for (Buffer* ch : {&mix.left, &mix.right}) {
    // The modulo also handles a tail longer than the loop: with 1000 frames, sample 2300 is added
    // to sample 300.
    for (size_t i = frames; i < ch->size(); ++i) (*ch)[i % frames] += (*ch)[i];
    ch->resize(frames);
  }
  return mix;
}

}  // namespace eng::synth
