#pragma once
// Internal to the audio module: voices and drums shared by the effect and music recipes.
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/synth.hpp"

namespace eng::recipes {

synth::Buffer Decayed(synth::Buffer b, double attack, double tau);
synth::Buffer Filtered(synth::Buffer b, synth::Pass pass, double hz, double q = 0.707);
// Rises over the first peakAt seconds, falls back to zero at `seconds`.
synth::Curve Hump(double seconds, double peakAt);
// Short burst of band-passed noise: clicks, snaps, crackle.
synth::Buffer Click(double hz, double tau, uint64_t seed, double q = 1.0);
// Glockenspiel-like bar: bright attack, long clean fundamental.
synth::Buffer Chime(double hz, double seconds = 0.9);

// Instruments for the sequencer: (hz, hold seconds) -> note with its ring-out.
synth::Buffer Bell(double hz, double hold);
synth::Buffer Mallet(double hz, double hold);
synth::Buffer Ocarina(double hz, double hold);
synth::Buffer Flute(double hz, double hold);
synth::Buffer Brass(double hz, double hold);
synth::Buffer SoftPad(double hz, double hold);
synth::Buffer EPiano(double hz, double hold);
synth::Buffer SquareLead(double hz, double hold);
synth::Buffer Harp(double hz, double hold);
synth::Buffer RoundBass(double hz, double hold);
synth::Buffer PluckBass(double hz, double hold);
synth::Buffer FunkBass(double hz, double hold);
// k kick, s snare, c clap, h closed hat, o open hat, t rim tick, m/n shaker loud/soft.
synth::Buffer Drum(char hit);

synth::Track Voice(std::string steps, synth::Instrument voice, double gain, double pan = 0, int stepsPerBeat = 4);
synth::Track Drums(std::string steps, double gain, int stepsPerBeat = 4);

// Chord-tone patterns over a progression, one chord per bar ("F Dm Gm C7", "Am", "Bbmaj7").
// Pattern steps: 1 root, 3 third, 5 fifth, 7 seventh, 8 octave, "l" prefix an octave lower,
// "+" stacks; "-" and "." pass through. Bars of the pattern separated by "|" take turns.
std::string Arrange(std::string_view chords, std::string_view pattern, int octave);
std::string Transpose(std::string_view steps, int semitones);
// The space-separated words of a text.
std::vector<std::string> Words(std::string_view text);

}  // namespace eng::recipes
