/*
 * Synthesizes the pitched voices and drum hits that the recipes play, and turns chord and note
 * text into the step strings a Track carries. A pitched voice takes a frequency and a hold time,
 * layers oscillators, noise or struck partials, then shapes them with filters and envelopes into a
 * buffer longer than the hold, so the note can ring out. Arrange reads chord symbols and a pattern
 * and writes note names; Transpose shifts such names. Nothing here keeps state between calls, and
 * the noise seeds are fixed or come from the arguments.
 */
#include "engine/audio/instruments.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace eng::recipes {
using namespace synth;
namespace {

Curve Const(double v) {
  return [v](double) { return v; };
}

// Keeps empty pieces: n separators give n + 1 strings, and an empty text gives one empty string.
// The result therefore has at least one element, which Arrange needs for its modulo by the number
// of bars.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Needs a midi number of zero or more, since a negative one would index before the table. Octaves
// start at C: 60 gives C and 60 / 12 - 1 = 4, so C4. Black keys are spelled as sharps only.
std::string NoteName(int midi) {
  static const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return kNames[midi % 12] + std::to_string(midi / 12 - 1);
}

struct Chord {
  int root, third, seventh;  // root as midi in octave -1; intervals in semitones
};

// A second character of # or b belongs to the root, so Bbmaj7 splits into Bb and maj7, while Bm
// splits into B and m. A symbol without maj7 gets the minor seventh (10), even a plain triad,
// which matters only if the pattern asks for tone 7.
Chord ParseChord(const std::string& symbol) {
  size_t rootLen = symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b') ? 2 : 1;
  int root = Midi(symbol.substr(0, rootLen) + "0") - 12;
  // Midi reports a name it can't read as a negative number, so after the subtraction a bad root is
  // -13 or lower.
  if (root < -12) throw std::invalid_argument("bad chord " + symbol);
  std::string quality = symbol.substr(rootLen);
  bool minor = quality.starts_with("m") && !quality.starts_with("maj");
  bool major7 = quality.find("maj7") != std::string::npos;
  return {root, minor ? 3 : 4, major7 ? 11 : 10};
}

}  // namespace

// Takes the buffer by value and hands it back, so shaping steps can be nested in one expression.
Buffer Decayed(Buffer b, double attack, double tau) {
  Decay(b, attack, tau);
  return b;
}

Buffer Filtered(Buffer b, Pass pass, double hz, double q) {
  Filter(b, pass, Const(hz), q);
  return b;
}

// A quarter sine shapes both sides. With seconds 1 and peakAt 0.25, t = 0.125 and t = 0.625 both
// give x = 0.5 and a level of 0.707. Past the end x is negative and the level stays 0. Keep peakAt
// below seconds, or the falling side divides by zero.
Curve Hump(double seconds, double peakAt) {
  return [=](double t) {
    double x = t < peakAt ? t / peakAt : 1.0 - (t - peakAt) / (seconds - peakAt);
    return x <= 0 ? 0.0 : std::sin(std::numbers::pi / 2 * x);
  };
}

// The noise lasts eight times tau, 0.4 s for a tau of 0.05, which leaves the decay room to die out
// before the buffer ends.
Buffer Click(double hz, double tau, uint64_t seed, double q) {
  return Decayed(Filtered(Noise(tau * 8, seed), Pass::Band, hz, q), 0.0002, tau);
}

Buffer Chime(double hz, double seconds) {
  return Strike(hz, seconds, {{1, 1, 0.32}, {2.756, 0.35, 0.09}, {5.404, 0.15, 0.04}, {8.93, 0.05, 0.02}}, 0.0015);
}

Buffer Bell(double hz, double hold) { return Chime(hz, hold + 0.8); }

Buffer Mallet(double hz, double hold) {
  // Marimba-like: the bar's strong partial sits two octaves up and dies fast.
  Buffer b = Strike(hz, hold + 0.5, {{1, 1, 0.28}, {4.0, 0.25, 0.04}, {9.9, 0.06, 0.012}}, 0.001);
  // The square is filtered before it is mixed in, so the low-pass softens this short knock without
  // dulling the struck partials.
  Mix(b, Decayed(Filtered(Osc(Wave::Square, 0.25, hz), Pass::Low, 2500), 0.001, 0.05), 0.1);
  return b;
}

// As in the other voices with an Adsr, the release is no longer than the extra time added to the
// hold, here 0.33 s within 0.35 s. Change the two together.
Buffer Ocarina(double hz, double hold) {
  Buffer b = Osc(Wave::Sine, hold + 0.35, Wobble(Const(hz), 5.0, 0.15));
  Mix(b, Osc(Wave::Triangle, hold + 0.35, hz), 0.25);
  Adsr(b, 0.04, 0.15, 0.75, 0.33);
  LowPass(b, 2000);
  return b;
}

Buffer Flute(double hz, double hold) {
  double len = hold + 0.12;
  Buffer b = Osc(Wave::Sine, len, Wobble(Const(hz), 5.2, 0.12));
  Mix(b, Osc(Wave::Triangle, len, hz * 2), 0.08);
  // Seeding from the pitch gives a repeated note the same breath noise and different whole-number
  // frequencies their own.
  Mix(b, Filtered(Noise(len, static_cast<uint64_t>(hz)), Pass::Band, hz * 2, 3.0), 0.12);  // breath
  Adsr(b, 0.035, 0.1, 0.85, 0.1);
  return b;
}

Buffer Brass(double hz, double hold) {
  double len = hold + 0.2;
  // The two saws sit 0.3% either side of the pitch: at 440 Hz that is 441.32 and 438.68, a slow
  // beat of 2.64 Hz.
  Buffer b = Osc(Wave::Saw, len, hz * 1.003);
  Mix(b, Osc(Wave::Saw, len, hz * 0.997));
  // The cutoff climbs from 700 Hz to about 3690 Hz in the first 50 ms, then sinks back towards
  // 700, which gives the note its blare.
  Filter(b, Pass::Low, [](double t) { return 700 + 3300 * std::min(1.0, t / 0.05) * std::exp(-t / 0.5); }, 0.9);
  Adsr(b, 0.015, 0.1, 0.7, 0.18);
  return b;
}

Buffer SoftPad(double hz, double hold) {
  double len = hold + 0.6;
  Buffer b = Osc(Wave::Triangle, len, hz);
  Mix(b, Osc(Wave::Saw, len, hz * 1.004), 0.25);
  LowPass(b, 1200);
  Adsr(b, 0.08, 0.3, 0.6, 0.6);
  return b;
}

Buffer EPiano(double hz, double hold) {
  double len = hold + 0.3;
  // The modulation index falls from 2.2 towards 0.4, so a note starts bright and mellows while it
  // is held.
  Buffer b = Fm(len, Const(hz), 1.0, [](double t) { return 0.4 + 1.8 * std::exp(-t / 0.25); });
  Mix(b, Decayed(Osc(Wave::Sine, 0.2, hz * 7.0), 0.0005, 0.015), 0.08);  // the tine's ping
  Adsr(b, 0.003, 0.6, 0.45, 0.25);
  return b;
}

Buffer SquareLead(double hz, double hold) {
  double len = hold + 0.08;
  Buffer b = Osc(Wave::Square, len, Wobble(Const(hz), 5.5, 0.1));
  Mix(b, Osc(Wave::Sine, len, hz), 0.8);
  Filter(b, Pass::Low, Const(2800), 0.8);
  Adsr(b, 0.006, 0.12, 0.6, 0.07);
  return b;
}

Buffer Harp(double hz, double hold) {
  return Filtered(Pluck(hz, hold + 0.5, 0.9, 7), Pass::Low, 3500);
}

Buffer RoundBass(double hz, double hold) {
  double len = hold + 0.06;
  Buffer b = Osc(Wave::Sine, len, hz);
  Mix(b, Osc(Wave::Triangle, len, hz), 0.4);
  Mix(b, Osc(Wave::Sine, len, hz * 2), 0.25);  // lets small speakers hear the line
  Adsr(b, 0.004, 0.08, 0.75, 0.06);
  return b;
}

Buffer PluckBass(double hz, double hold) {
  Buffer b = Filtered(Pluck(hz, hold + 0.08, 1.2, 3), Pass::Low, 1100);
  Mix(b, Osc(Wave::Sine, hold + 0.08, hz), 0.5);
  Adsr(b, 0.002, 0.1, 0.8, 0.07);
  return b;
}

Buffer FunkBass(double hz, double hold) {
  double len = hold + 0.05;
  Buffer b = Osc(Wave::Saw, len, hz);
  Filter(b, Pass::Low, [](double t) { return 280 + 1700 * std::exp(-t / 0.07); }, 1.6);
  // Mixed in after the filter so that its sweep, from 1980 Hz down towards 280, leaves the
  // fundamental at a steady strength.
  Mix(b, Osc(Wave::Sine, len, hz), 0.6);
  Adsr(b, 0.003, 0.1, 0.7, 0.05);
  return b;
}

Buffer Drum(char hit) {
  switch (hit) {
    case 'k': {
      Buffer b = Decayed(Osc(Wave::Sine, 0.35, Glide(150, 48, 0.07)), 0.001, 0.11);
      Mix(b, Decayed(Osc(Wave::Triangle, 0.06, Glide(320, 120, 0.02)), 0.0005, 0.012), 0.35);
      Saturate(b, 1.5);
      return b;
    }
    case 's': {
      Buffer b = Decayed(Filtered(Noise(0.25, 11), Pass::Band, 1900, 0.6), 0.001, 0.055);
      Mix(b, Decayed(Osc(Wave::Triangle, 0.15, Glide(260, 180, 0.04)), 0.001, 0.035), 0.6);
      return b;
    }
    case 'c': {
      Buffer b;
      // Three short bursts 11 ms apart, each with its own seed so they don't repeat the same
      // noise; the longer tail below starts together with the last one, at 22 ms.
      for (int i = 0; i < 3; ++i) Mix(b, Click(1300, 0.006, 20 + i, 0.8), 1.0, 0.011 * i);
      Mix(b, Click(1300, 0.05, 23, 0.8), 0.5, 0.022);
      return b;
    }
    case 'h': {
      Buffer b = Decayed(Filtered(Noise(0.08, 31), Pass::High, 7500), 0.0005, 0.014);
      Gain(b, 0.6);
      return b;
    }
    case 'o': return Decayed(Filtered(Noise(0.35, 32), Pass::High, 7000), 0.001, 0.07);
    case 't': return Strike(1700, 0.06, {{1, 0.6, 0.012}, {2.1, 0.3, 0.006}}, 0.0005);
    case 'm':
    case 'n': {
      // The letter itself is the seed, so the loud and soft shakers differ in noise as well as in
      // gain.
      Buffer b = Filtered(Noise(0.12, hit), Pass::High, 5000);
      Decay(b, 0.008, 0.025);
      Gain(b, hit == 'm' ? 0.8 : 0.45);
      return b;
    }
  }
  // An unknown letter yields an empty buffer rather than an error.
  return {};
}

// Sets voice and leaves hit alone; Drums does the reverse. The steps may be empty here, as in the
// themes, where Suite fills them in later.
Track Voice(std::string steps, Instrument voice, double gain, double pan, int stepsPerBeat) {
  Track t;
  t.steps = std::move(steps);
  t.voice = std::move(voice);
  t.gain = gain;
  t.pan = pan;
  t.stepsPerBeat = stepsPerBeat;
  return t;
}

Track Drums(std::string steps, double gain, int stepsPerBeat) {
  Track t;
  t.steps = std::move(steps);
  t.hit = Drum;
  t.gain = gain;
  t.stepsPerBeat = stepsPerBeat;
  return t;
}

// Runs of whitespace count as one gap, so unlike Split this returns no empty strings, and a blank
// text gives an empty list.
std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The chords set the number of bars and the pattern cycles under them: with two pattern bars, the
// first, third and fifth chords take the first. For chord F, pattern "1 - - 5 - ." and octave 2,
// the base is 5 + 36 = 41 and the result is "F2 - - C3 - . ".
std::string Arrange(std::string_view chords, std::string_view pattern, int octave) {
  std::vector<std::string> bars = Split(pattern, '|');
  std::string out;
  std::vector<std::string> symbols = Words(chords);
  for (size_t bar = 0; bar < symbols.size(); ++bar) {
    Chord chord = ParseChord(symbols[bar]);
    int base = chord.root + 12 * (octave + 1);
    for (const std::string& step : Words(bars[bar % bars.size()])) {
      if (step == "-" || step == ".") {
        out += step + ' ';
        continue;
      }
      std::string notes;
      for (std::string tone : Split(step, '+')) {
        int shift = tone.starts_with("l") ? -12 : 0;
        if (shift) tone.erase(0, 1);
        // -1 marks an unknown tone because 0 is a real interval, the root. An empty tone, as from
        // a doubled plus, also ends up here and throws.
        int interval = tone == "8" ? 12 : tone == "1" ? 0 : tone == "3" ? chord.third : tone == "5" ? 7 : tone == "7" ? chord.seventh : -1;
        if (interval < 0 || tone.size() != 1) throw std::invalid_argument("bad chord tone " + tone);
        if (!notes.empty()) notes += '+';
        notes += NoteName(base + interval + shift);
      }
      out += notes + ' ';
    }
  }
  return out;
}

std::string Transpose(std::string_view steps, int semitones) {
  std::string out;
  for (const std::string& step : Words(steps)) {
    std::string moved;
    for (const std::string& note : Split(step, '+')) {
      int m = Midi(note);
      if (!moved.empty()) moved += '+';
      // What Midi can't read, such as a hold or a rest, passes through unchanged. Moved flats come
      // back as sharps: Bb4 up 12 is 82, written A#5.
      moved += m < 0 ? note : NoteName(m + semitones);
    }
    out += moved + ' ';
  }
  return out;
}

}  // namespace eng::recipes
