// Sound effects: each recipe builds a dry mono (or stereo) buffer; FinishEffect sets its level.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/clip_recipes.hpp"
#include "engine/audio/instruments.hpp"
#include "engine/core/random.hpp"

namespace eng::recipes {
using namespace synth;
namespace {

// Strength sets pitch, decay, noise and drive together: 1 starts at 105 Hz with a tau of 0.08 s, 3
// at 125 Hz with 0.14 s. Callers here pass 1 to 3.
Buffer Thud(int strength, uint64_t seed) {
  double s = strength;
  Buffer b = Decayed(Osc(Wave::Sine, 0.5, Glide(95 + 10 * s, 42, 0.08)), 0.002, 0.05 + 0.03 * s);
  Gain(b, 0.6);
  // Phone speakers drop the sub: the knock and the muffled noise carry the hit there.
  Mix(b, Decayed(Osc(Wave::Sine, 0.15, Glide(340, 170, 0.04)), 0.001, 0.02 + 0.006 * s), 0.6);
  Buffer thump = Filtered(Noise(0.3, seed), Pass::Band, 500 + 120 * s, 0.9);
  Mix(b, Decayed(thump, 0.001, 0.02 + 0.012 * s), 0.6 + 0.15 * s);
  Normalize(b, 1.0);
  Saturate(b, 1 + 0.5 * s);  // harder hits squash more: denser at the same peak
  return b;
}

Buffer Snap(uint64_t seed) {
  Buffer b = Click(3200, 0.005, seed, 0.7);
  Mix(b, Decayed(Osc(Wave::Sine, 0.05, Glide(2400, 1300, 0.02)), 0.0003, 0.008), 0.4);
  return b;
}

Buffer Swish(double seconds, double fromHz, double toHz, uint64_t seed) {
  Buffer b = Noise(seconds, seed);
  Filter(b, Pass::Band, Glide(fromHz, toHz, seconds), 1.4);
  Shape(b, Hump(seconds, seconds * 0.65));
  return b;
}

// Dense and even: the answer to the player's finger has to carry over the music, whose
// average it tops while its peak stays under the music's.
void Punch(Buffer& b, double drive) {
  // Levelling first makes the drive mean the same whatever gains the layers were mixed with.
  Normalize(b, 1.0);
  Saturate(b, drive);
}

Buffer Slice(double seconds, double fromHz, double toHz, uint64_t seed) {
  Buffer b = Swish(seconds, fromHz, toHz, seed);
  // The snap starts three quarters of the way in, at 0.165 s of a 0.22 s slice, so the swish leads
  // into it. In the 0.16 s slice it starts at 0.12 s and its 0.05 s tone runs past the swish.
  Mix(b, Snap(seed + 1), 0.9, seconds * 0.75);
  Punch(b, 4);
  return b;
}

// Metal blade: inharmonic modes, each a close pair so the ring shimmers.
Buffer BladeRing(double hz, uint64_t seed) {
  // Modes are ratio, gain and tau. At 1650 Hz the pair 1 and 1.003 lies 4.95 Hz apart, so the ring
  // swells about five times a second; widening the gap speeds that up.
  Buffer b = Strike(hz, 0.6, {{1, 1, 0.22}, {1.003, 0.8, 0.22}, {2.32, 0.45, 0.14}, {2.327, 0.35, 0.14},
                              {3.76, 0.25, 0.08}, {5.1, 0.12, 0.05}}, 0.004);
  Buffer scrape = Filtered(Noise(0.12, seed), Pass::High, 5000);
  Shape(scrape, Hump(0.12, 0.02));
  Mix(b, scrape, 0.12);
  return b;
}

// Soft square-ish arcade tone for coins.
Buffer Beep(double hz, double seconds, double tau) {
  Buffer b = Osc(Wave::Square, seconds, hz);
  LowPass(b, 3500);
  // Added after the low-pass, so the filter rounds only the square. The sine is the louder of the
  // two, which keeps the tone soft.
  Mix(b, Osc(Wave::Sine, seconds, hz), 1.2);
  Decay(b, 0.002, tau);
  return b;
}

// Bell with a grace note a fourth below, then an octave shimmer.
Buffer Star(double hz) {
  // For 1046.5 Hz the grace note is about 785 Hz at 0 s, the main note follows at 0.07 s and the
  // 2093 Hz shimmer at 0.13 s. Starting from an empty buffer relies on Mix to lengthen it.
  Buffer b;
  Mix(b, Chime(hz * 0.75, 0.3), 0.45);
  Mix(b, Chime(hz, 1.1), 1.0, 0.07);
  Mix(b, Chime(hz * 2, 0.6), 0.25, 0.13);
  return b;
}

// Gives each side its own copy, so a caller can shape left and right differently.
Stereo Mono(const Buffer& b) { return {b, b}; }

Stereo Firework(uint64_t seed) {
  Stereo out;
  Buffer whistle = Osc(Wave::Sine, 0.62, Glide(650, 2300, 0.6));
  Mix(whistle, Filtered(Noise(0.62, seed), Pass::High, 3500), 0.25);
  // Rises to full over 0.4 s, holds until 0.58 s and falls to zero by the end at 0.62 s: at 0.6 s
  // the gain is 0.02 / 0.04 = 0.5. Without that last ramp the whistle would stop with a click just
  // before the bang at 0.64 s.
  Shape(whistle, [](double t) { return std::min(1.0, t / 0.4) * (t < 0.58 ? 1.0 : (0.62 - t) / 0.04); });
  Mix(out, whistle, 0.25, -0.3);
  Buffer bang = Boom(1.0, 80, 3000, 0.2, seed + 1);
  Mix(out, bang, 0.8, 0.0, 0.64);
  // Scatter squares its random position, so half of the sparks fall in the first quarter of the
  // window, before 0.7 + 0.9 * 0.25 = 0.925 s.
  Scatter(out, 45, 0.7, 0.9, seed + 2, [&](Random& rng, int i) {
    return Click(rng.Range(2000, 6500), 0.004, seed + 10 + i, 2.0);
  });
  return out;
}

Stereo GlassBreak(uint64_t seed) {
  Stereo out;
  Mix(out, Decayed(Filtered(Noise(0.5, seed), Pass::High, 2500), 0.0005, 0.05), 0.8, 0.0);
  Mix(out, Decayed(Filtered(Noise(0.3, seed + 1), Pass::Low, 600), 0.0005, 0.02), 0.5, 0.0);
  Scatter(out, 34, 0.0, 0.55, seed + 2, [&](Random& rng, int) {
    double hz = rng.Range(2300, 7000);
    // One tau drives the whole shard: 0.05 gives a 0.3 s strike, long enough to ring out, whose
    // upper modes fade sooner, at 0.035 and 0.025 s.
    double tau = rng.Range(0.02f, 0.09f);
    return Strike(hz, tau * 6, {{1, 1, tau}, {1.58, 0.5, tau * 0.7}, {2.31, 0.3, tau * 0.5}}, 0.0003);
  });
  return out;
}

Buffer Fuse(uint64_t seed) {
  // Render past the loop length and cross-fade the overhang into the start: a seamless hiss.
  const double loop = 1.2, overlap = 0.15;
  Buffer hiss = Filtered(Noise(loop + overlap, seed), Pass::High, 3500);
  Buffer flutter = Filtered(Noise(loop + overlap, seed + 1), Pass::Low, 12);
  // With its peak brought to 1, the slow noise moves the gain below between 0.3 and 1.0, so the
  // hiss flickers but does not drop out or flip sign.
  Normalize(flutter, 1.0);
  for (size_t i = 0; i < hiss.size(); ++i) hiss[i] *= 0.65f + 0.35f * flutter[i];
  Mix(hiss, Filtered(Noise(loop + overlap, seed + 2), Pass::Band, 6500, 2.0), 0.4);
  Scatter(hiss, 22, 0.0, loop, seed + 3, [&](Random& r, int i) {
    return Click(r.Range(1500, 5000), 0.002, seed + 10 + i, 1.5);
  });
  size_t n = Frames(loop), x = Frames(overlap);
  // Makes hiss[n + i] valid for i up to x - 1, even if the two lengths round differently from
  // their sum.
  hiss.resize(n + x);
  for (size_t i = 0; i < x; ++i) {
    // At i = 0 the result is hiss[n], the sample that followed hiss[n - 1], so the jump from the
    // loop's last sample to its first is continuous. Halfway both gains are 0.707, and their
    // squares add up to 1 throughout, so the hiss does not dip.
    double w = static_cast<double>(i) / x;  // equal-power: the two halves are uncorrelated noise
    hiss[i] = static_cast<float>(hiss[i] * std::sin(w * std::numbers::pi / 2) +
                                 hiss[n + i] * std::cos(w * std::numbers::pi / 2));
  }
  hiss.resize(n);
  return hiss;
}

}  // namespace

// Hollow wooden block: the fundamental drops a touch as the hit settles.
Buffer Tok(double hz, uint64_t seed) {
  Buffer body = Decayed(Osc(Wave::Sine, 0.22, Glide(hz * 1.06, hz, 0.012)), 0.0008, 0.04);
  // The modes leave out ratio 1 because the gliding sine above supplies the fundamental. For 440
  // Hz they sit near 1214 and 2376 Hz and die within a few hundredths of a second.
  Mix(body, Strike(hz, 0.1, {{2.76, 0.35, 0.012}, {5.4, 0.12, 0.006}}, 0.0005));
  Mix(body, Click(2800, 0.003, seed), 0.5);
  return body;
}

// Rises or falls depending on which frequency is larger. Glide and decay scale with the length:
// 0.12 s gives a 0.048 s glide and a tau of 0.03 s, so the tone has faded through four taus when
// the buffer ends.
Buffer Bloop(double fromHz, double toHz, double seconds) {
  return Decayed(Osc(Wave::Sine, seconds, Glide(fromHz, toHz, seconds * 0.4)), 0.001, seconds * 0.25);
}

// tau is the decay of the low sine; the other layers are tied to it, so one number sets the size
// of the blast. With 0.35 the triangle an octave higher fades at 0.105 s and the noise at 0.175 s,
// leaving the sine as the tail.
Buffer Boom(double seconds, double fromHz, double noiseHz, double tau, uint64_t seed) {
  Buffer b = Decayed(Osc(Wave::Sine, seconds, Glide(fromHz, 32, seconds * 0.4)), 0.003, tau);
  Mix(b, Decayed(Osc(Wave::Triangle, seconds, Glide(fromHz * 2, 60, 0.2)), 0.002, tau * 0.3), 0.4);
  Buffer roar = Noise(seconds, seed);
  Filter(roar, Pass::Low, Glide(noiseHz, 140, seconds * 0.45));
  Mix(b, Decayed(roar, 0.001, tau * 0.5), 1.1);
  Mix(b, Click(2500, 0.012, seed + 1, 0.5), 0.6);
  Saturate(b, 2.0);
  return b;
}

Stereo Jingle(double bpm, std::vector<Track> tracks) {
  return Sequence(Song{bpm, std::move(tracks), false});
}

// Synthesizes nothing yet: the closure owns copies of name, peak and make and runs when the clip
// is rendered. The recipe's seconds stays at -1, which tells ClipLibrary to look the length up in
// DescribedEffectFrames.
Recipe Effect(std::string name, double peak, std::function<Buffer()> make) {
  return {name, [name, peak, make] { return FinishEffect(name, make(), peak); }};
}

// Differs from Effect in what make returns, which selects the stereo FinishEffect.
Recipe EffectStereo(std::string name, double peak, std::function<Stereo()> make) {
  return {name, [name, peak, make] { return FinishEffect(name, make(), peak); }};
}

// Names become keys in ClipLibrary, where a second recipe with the same name would be ignored. A
// change that alters a sound's length must be matched in DescribedEffectFrames, or the library
// cuts the sound or pads it with silence to the listed length.
std::vector<Recipe> Effects() {
  std::vector<Recipe> r;
  // Pentatonic pitches: any random pick of pins knocked together still sounds friendly.
  const double knock[] = {440, 523.25, 587.33, 659.25};
  // The closures run after this function has returned, so they must copy the pitch table and i;
  // capturing by reference would leave them dangling.
  for (int i = 0; i < 4; ++i)
    r.push_back(Effect("pin_knock_" + std::to_string(i + 1), 0.5, [=] { return Tok(knock[i], 100 + i); }));
  // Peaks come out as 0.4, 0.5 and 0.6. The last is already at kEffectPeakMax, so a fourth step
  // would be no louder.
  for (int i = 1; i <= 3; ++i)
    r.push_back(Effect("impact_" + std::to_string(i), 0.3 + 0.1 * i, [=] { return Thud(i, 200 + i); }));

  r.push_back(Effect("destroy_1", 0.5, [] {  // a crate breaking apart
    Buffer b = Thud(2, 301);
    Scatter(b, 7, 0.01, 0.2, 302, [](Random& rng, int i) { return Tok(rng.Range(280, 900), 310 + i); });
    Buffer crunch = Decayed(Filtered(Noise(0.4, 303), Pass::Band, 1400, 0.8), 0.002, 0.07);
    Mix(b, crunch, 0.8);
    return b;
  }));
  r.push_back(Effect("destroy_2", 0.45, [] {  // a pop and a puff of smoke
    Buffer b = Bloop(700, 160, 0.12);
    Buffer puff = Noise(0.45, 321);
    Filter(puff, Pass::Low, Glide(5000, 300, 0.35));
    Shape(puff, Hump(0.45, 0.02));
    Mix(b, puff, 0.8);
    return b;
  }));
  r.push_back(Effect("slice_ready_1", 0.32, [] { return BladeRing(1650, 401); }));
  r.push_back(Effect("slice_ready_2", 0.32, [] { return BladeRing(1960, 402); }));
  r.push_back(Effect("slice_1", kEffectPeakMax, [] { return Slice(0.22, 700, 3500, 411); }));
  r.push_back(Effect("slice_2", kEffectPeakMax, [] { return Slice(0.16, 900, 3000, 412); }));
  r.push_back(Effect("slice_3", kEffectPeakMax, [] { return Slice(0.28, 500, 4200, 413); }));
  r.push_back(Effect("rope_cut", kEffectPeakMax, [] {
    Buffer b = Snap(421);
    Mix(b, Filtered(Pluck(165, 0.22, 0.1, 422), Pass::Low, 2200), 2.0, 0.005);
    Buffer whip = Noise(0.18, 423);
    Filter(whip, Pass::Band, Glide(2800, 500, 0.15), 1.2);
    Mix(b, Decayed(whip, 0.002, 0.08), 1.0);
    // Twice Slice's drive, which lifts the quieter pluck and whip towards the level of the snap.
    Punch(b, 8);
    return b;
  }));
  r.push_back(Effect("coin", 0.4, [] {
    // A tau of 0.5 s hardly fades a note of 0.08 s, so the Adsr shapes this one. The second note
    // enters at 0.075 s, just before the first ends, and leaves no gap.
    Buffer b = Beep(987.77, 0.08, 0.5);
    Adsr(b, 0.001, 0.02, 0.8, 0.01);
    Mix(b, Beep(1318.51, 0.5, 0.14), 1.0, 0.075);
    return b;
  }));
  const double star[] = {1046.5, 1318.51, 1567.98};  // C6, E6, G6: the three read as a chord
  for (int i = 0; i < 3; ++i)
    r.push_back(Effect("star_" + std::to_string(i + 1), 0.42, [=] { return Star(star[i]); }));
  r.push_back(EffectStereo("firework", 0.5, [] { return Firework(501); }));
  r.push_back(Effect("bomb", 0.6, [] { return Boom(1.5, 90, 5000, 0.35, 511); }));
  r.push_back(Effect("spring", 0.45, [] {
    Curve hz = Wobble(Glide(230, 380, 0.5), 11, 5, 0.22);
    Buffer b = Osc(Wave::Sine, 0.6, hz);
    // Reads the same curve at double the pitch, so both layers wobble together and stay an octave
    // apart.
    Mix(b, Osc(Wave::Triangle, 0.6, [&](double t) { return hz(t) * 2; }), 0.3);
    LowPass(b, 2500);
    Decay(b, 0.003, 0.2);
    return b;
  }));
  r.push_back(Effect("button", 0.35, [] {
    Buffer b = Decayed(Osc(Wave::Sine, 0.08, Glide(1300, 700, 0.03)), 0.0008, 0.018);
    Mix(b, Click(4000, 0.0015, 531), 0.3);
    return b;
  }));
  r.push_back(EffectStereo("win", 0.55, [] {
    // Tokens in the tracks line up by position: seven dots put the pad and the bass on the
    // melody's eighth token, C6+E6. Adding or removing a token before the hit in one track alone
    // would pull the chord apart.
    return Jingle(160, {Voice("C5 E5 G5 C6 - . G5 C6+E6 - - - - - - - -", Mallet, 0.7),
                        Voice(". . . . . . . C4+G4+E5 - - - - - - - -", SoftPad, 0.25, -0.3),
                        Voice(". . . . . . . C3 - - - - - - - -", Ocarina, 0.5, 0.2)});
  }));
  r.push_back(EffectStereo("win_bonus", 0.55, [] {
    return Jingle(170, {Voice("C5 E5 G5 C6 E6 G6 . E6 C6+G6 - - - - - - - - - - - -", Mallet, 0.6, 0.2),
                        Voice(". . . . . . . . C4+E4+G4 . C4+E4+G4 - - - - - - - - - -", Brass, 0.35, -0.2),
                        Voice(". . . . . . . . C3 . C3 - - - - - - - - - -", Ocarina, 0.5),
                        Voice(". . . . . . . . . . . . C7 G6 E7 C7 G7 . . . .", Bell, 0.12, 0.5)});
  }));
  r.push_back(EffectStereo("game_over", 0.45, [] {
    return Jingle(84, {Voice("E5 - C5 - A4 - F4 - - - - - - - - -", Ocarina, 0.7),
                       Voice(". . . . . . D3+A3+F4 - - - - - - - - -", SoftPad, 0.35)});
  }));
  r.push_back(Effect("bubble_pop", 0.4, [] {
    Buffer b = Bloop(380, 1500, 0.1);
    Mix(b, Click(3500, 0.0015, 541), 0.2, 0.0);
    return b;
  }));
  r.push_back(Effect("unlock", 0.45, [] {
    Buffer b = Click(3500, 0.004, 551, 1.5);
    Mix(b, Strike(2400, 0.08, {{1, 1, 0.01}, {1.7, 0.5, 0.006}}), 0.4);
    Mix(b, Click(1800, 0.006, 552, 1.2), 1.0, 0.09);
    // Starts with the second click so that the two are heard as one bolt landing. The chimes come
    // after it, a fourth apart (1567.98 / 1174.66 = 1.33).
    Mix(b, Thud(1, 553), 0.4, 0.09);
    Mix(b, Chime(1174.66, 0.6), 0.5, 0.2);
    Mix(b, Chime(1567.98, 0.8), 0.6, 0.28);
    return b;
  }));
  r.push_back(EffectStereo("whoosh", 0.4, [] {
    const double len = 0.5;
    Buffer b = Noise(len, 561);
    // The band climbs from 300 Hz to 1900 Hz at 0.25 s and is back at 300 Hz at the end.
    Curve sweep = [=](double t) { return 300 + 1600 * std::sin(std::numbers::pi * t / len); };
    Filter(b, Pass::Band, sweep, 1.2);
    Filter(b, Pass::Band, sweep, 1.2);  // twice: steeper sides, a clear rising-falling pitch
    Shape(b, Hump(len, len * 0.55));
    Stereo s = Mono(b);  // passes from left to right
    // Cosine and sine of one angle keep the summed power constant during the pass. The gains go
    // from 0.97 left and 0.23 right, through 0.71 on both, to the reverse.
    Shape(s.left, [=](double t) { return std::cos(std::numbers::pi / 2 * (0.15 + 0.7 * t / len)); });
    Shape(s.right, [=](double t) { return std::sin(std::numbers::pi / 2 * (0.15 + 0.7 * t / len)); });
    return s;
  }));
  r.push_back(Effect("cannon", 0.55, [] {
    Buffer b = Boom(1.0, 120, 6500, 0.18, 571);
    // Boom's own noise fades at half its tau, 0.09 s; this slower layer, at 0.25 s, carries the
    // rumble on after it.
    Mix(b, Decayed(Filtered(Noise(1.0, 572), Pass::Low, 250), 0.02, 0.25), 0.4);
    return b;
  }));
  r.push_back(Effect("cannon_charge", 0.4, [] {  // a ball drops into the barrel: a hollow clonk and a rising hum
    Buffer b = Decayed(Osc(Wave::Sine, 0.5, Glide(180, 120, 0.08)), 0.002, 0.08);
    Mix(b, Click(900, 0.006, 575, 0.7), 0.5);
    Buffer hum = Osc(Wave::Triangle, 0.4, Glide(140, 420, 0.35));
    LowPass(hum, 1800);
    Adsr(hum, 0.05, 0.1, 0.6, 0.1);
    Mix(b, hum, 0.35, 0.05);
    return b;
  }));
  r.push_back(Effect("punch", 0.5, [] {  // a glove on a spring: a leather smack and the coil's twang
    Buffer b = Decayed(Filtered(Noise(0.12, 579), Pass::Low, 1800), 0.001, 0.03);
    Mix(b, Decayed(Osc(Wave::Sine, 0.2, Glide(160, 70, 0.06)), 0.001, 0.06), 0.9);
    Buffer twang = Osc(Wave::Triangle, 0.35, Wobble(Glide(420, 300, 0.3), 16, 8, 0.3));
    Decay(twang, 0.005, 0.12);
    Mix(b, twang, 0.25, 0.02);
    return b;
  }));
  r.push_back(Effect("gear", 0.3, [] {  // a ratchet: three quick ticks
    Buffer b;
    // The ticks step down in pitch, 2600, 2300 and 2000 Hz, at 0, 0.045 and 0.09 s.
    for (int i = 0; i < 3; ++i) Mix(b, Click(2600 - 300 * i, 0.004, 577 + i, 0.8), 0.6, 0.045 * i);
    Mix(b, Decayed(Osc(Wave::Square, 0.15, 320), 0.001, 0.02), 0.15);
    LowPass(b, 6000);
    return b;
  }));
  r.push_back(EffectStereo("glass_break", 0.4, [] { return GlassBreak(581); }));
  r.push_back(Effect("laser", 0.35, [] {
    Buffer b = Osc(Wave::Square, 0.3, Glide(1800, 220, 0.26));
    // Slightly sharp of the square, so the two beat: 15 Hz apart at the start and 2 Hz at the end,
    // which makes the buzz slow down as the pitch drops.
    Mix(b, Osc(Wave::Saw, 0.3, Glide(1815, 222, 0.26)), 0.5);
    LowPass(b, 5000);
    Decay(b, 0.002, 0.09);
    return b;
  }));
  r.push_back(Effect("saw", 0.4, [] {  // a spinning blade: buzz chopped by the teeth, and a whine
    const double len = 0.9;
    Buffer b = Osc(Wave::Saw, len, 95);
    Mix(b, Osc(Wave::Square, len, 190), 0.3);
    Mix(b, Filtered(Noise(len, 591), Pass::High, 3000), 0.3);
    LowPass(b, 3200);
    // Swings the gain between 0.1 and 1.0, 24 times a second. The whine is mixed in afterwards and
    // so runs on unchopped.
    Shape(b, [](double t) { return 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 24 * t); });
    Buffer whine = Osc(Wave::Sine, len, Wobble([](double) { return 1250.0; }, 6, 0.3));
    Mix(whine, Osc(Wave::Sine, len, 2650), 0.4);
    Mix(b, whine, 0.25);
    Adsr(b, 0.05, 0.1, 0.8, 0.3);
    return b;
  }));
  r.push_back(Effect("splash", 0.45, [] {
    Buffer b = Noise(0.8, 601);
    Filter(b, Pass::Low, Glide(6000, 700, 0.45));
    Decay(b, 0.004, 0.14);
    Mix(b, Bloop(200, 80, 0.12), 0.6);
    // Gathered in a buffer of their own so one gain sets them against the splash; with Scatter's
    // random 0.4 to 1.0 they land between 0.12 and 0.3.
    Buffer bubbles;
    Scatter(bubbles, 9, 0.06, 0.5, 602, [](Random& rng, int) {
      // Drawn once and used for both ends, so large and small bubbles rise by the same ratio.
      double hz = rng.Range(350, 900);
      return Bloop(hz, hz * 2.5, 0.06);
    });
    Mix(b, bubbles, 0.3);
    return b;
  }));
  r.push_back(Effect("pump", 0.4, [] {
    const double len = 0.4;
    Buffer b = Noise(len, 611);
    Filter(b, Pass::Band, Glide(700, 2600, 0.25), 1.5);
    Shape(b, Hump(len, 0.06));
    Mix(b, Decayed(Osc(Wave::Sine, 0.15, Glide(140, 90, 0.05)), 0.002, 0.04), 0.7);
    return b;
  }));
  r.push_back(Effect("door", 0.45, [] {  // a heavy gate sliding, then the clunk as it stops
    const double slide = 0.55;
    Buffer b = Filtered(Filtered(Noise(slide, 621), Pass::Low, 900), Pass::Low, 900);  // rumble, no hiss
    Buffer motor = Osc(Wave::Saw, slide, Glide(130, 200, slide));
    LowPass(motor, 1400);
    Mix(b, motor, 0.4);
    // Applied before the clunk is added, which would otherwise be faded out with the motor. The
    // clunk starts 0.03 s before the slide ends, so no silence falls between them.
    Adsr(b, 0.08, 0.1, 0.8, 0.12);
    Mix(b, Thud(2, 622), 0.9, slide - 0.03);
    Mix(b, Click(1500, 0.008, 623, 0.8), 0.5, slide - 0.03);
    return b;
  }));
  r.push_back(EffectStereo("teleport", 0.4, [] {
    const double len = 0.8;
    Stereo s;
    for (int side = 0; side < 2; ++side) {
      Buffer b;
      double detune = side ? 1.006 : 0.994;  // the two sides beat against each other: wide shimmer
      // The sides start at 298.2 and 301.8 Hz, 3.6 Hz apart, and the gap widens to 22.8 Hz at the
      // top. Dividing by the ratio keeps the upper partials quieter: 0.5, 0.33 and 0.25.
      for (double ratio : {1.0, 1.5, 2.01}) Mix(b, Osc(Wave::Sine, len, Glide(300 * ratio * detune, 1900 * ratio * detune, 0.65)), 0.5 / ratio);
      Shape(b, [](double t) { return 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 22 * t); });
      Adsr(b, 0.05, 0.2, 0.7, 0.3);
      (side ? s.right : s.left) = b;
    }
    // Must follow the loop, which assigns both sides outright and would wipe out chimes added
    // earlier.
    Scatter(s, 12, 0.3, 0.45, 631, [](Random& rng, int) { return Chime(rng.Range(2000, 4000), 0.2); });
    return s;
  }));
  // Built without Effect because FinishEffect would trim the end and fade both ends, leaving a dip
  // at each repeat. It therefore filters and levels itself and passes true to mark the clip
  // loopable.
  r.push_back({"fuse", [] {
                 Buffer b = Fuse(641);
                 HighPass(b, 30);
                 Normalize(b, 0.3);
                 return AudioClip::FromMono("fuse", b, true);
               }});
  r.push_back(Effect("gift", 0.45, [] {
    Buffer b;
    for (int i = 0; i < 3; ++i) Mix(b, Decayed(Filtered(Noise(0.1, 651 + i), Pass::Band, 2600, 0.7), 0.005, 0.02), 0.5, 0.06 * i);
    Mix(b, Bloop(400, 950, 0.1), 0.8, 0.2);
    const double arp[] = {783.99, 1046.5, 1318.51, 1567.98};
    // Chimes enter every 0.07 s from 0.27 to 0.48 s and ring for 0.7 s, so the notes pile up into
    // a chord.
    for (int i = 0; i < 4; ++i) Mix(b, Chime(arp[i], 0.7), 0.5, 0.27 + 0.07 * i);
    return b;
  }));
  r.push_back(EffectStereo("reward", 0.5, [] {
    return Jingle(150, {Voice("G4+C5+E5 . C5+E5+G5 - - - - - - - - -", Brass, 0.4),
                        Voice(". . C3 - - - - - - - - -", Ocarina, 0.5),
                        Voice(". . G5 C6 E6 G6 C7 - - - - -", Bell, 0.3, 0.3)});
  }));
  return r;
}

AudioClip FinishEffect(const std::string& name, Buffer mono, double peak) {
  // The empty right side is the mark by which the stereo overload recognises a mono sound.
  return FinishEffect(name, Stereo{mono, {}}, peak);
}

AudioClip FinishEffect(const std::string& name, Stereo s, double peak) {
  bool stereo = !s.right.empty();
  std::vector<Buffer*> channels{&s.left};
  if (stereo) channels.push_back(&s.right);
  // Shared by both channels: the second scan stops at the end found by the first, so the result is
  // the later of the two. If left ends at frame 1000 and right at 1200, both keep 1200.
  size_t end = 0;
  float loud = Peak(s);
  for (Buffer* ch : channels) {
    HighPass(*ch, 25);  // no DC offset or sub rumble the speakers can't play
    // Compares before it decrements, so an empty channel ends the loop at once instead of indexing
    // with a wrapped value. The threshold is 0.2% of the peak, about 54 dB down.
    for (size_t i = ch->size(); i-- > end;)
      if (std::abs((*ch)[i]) > loud * 0.002f) {
        end = i + 1;
        break;
      }
  }
  for (Buffer* ch : channels) {
    // One length for both sides, and at least 0.02 s (882 frames), so even a silent buffer yields
    // a clip with frames in it.
    ch->resize(std::max(end, Frames(0.02)), 0.0f);
    // Has to follow the trim, since the cut can land on a sample that is not zero and would click.
    Fade(*ch, 0.0005, 0.008);
  }
  // Comes last because filtering and fading change the peak. Scaling the pair together keeps the
  // panning, and a recipe asking for more than kEffectPeakMax is held to it.
  Normalize(s, std::min(peak, kEffectPeakMax));
  return stereo ? AudioClip::FromStereo(name, s.left, s.right) : AudioClip::FromMono(name, s.left);
}

}  // namespace eng::recipes
