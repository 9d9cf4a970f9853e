// Cues for characters and celebrations: cartoon voices, party sounds, stings, whistles.
#include <cmath>
#include <numbers>

#include "engine/audio/clip_recipes.hpp"
#include "engine/audio/instruments.hpp"

namespace eng::recipes {
using namespace synth;
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Resonances of the mouth for a vowel, set for a small cartoon voice.
struct Vowel {
  double f1, f2, f3;
};
constexpr Vowel kEe{420, 2300, 3100}, kAh{850, 1300, 2900}, kOh{520, 900, 2600}, kOo{380, 850, 2500};

// One voiced syllable: a buzzy pulse train plus breath through three formants that move from
// one vowel to the next, which is all a listener needs to hear a voice.
Buffer Voiced(double seconds, const Curve& hz, Vowel from, Vowel to, double breath, uint64_t seed) {
  Buffer source = Osc(Wave::Saw, seconds, hz);
  Mix(source, Noise(seconds, seed), breath);
  Buffer out(source.size(), 0.0f);
  const double f[][2] = {{from.f1, to.f1}, {from.f2, to.f2}, {from.f3, to.f3}};
  const double gain[] = {1.0, 0.55, 0.3}, q[] = {5, 9, 12};
  for (int i = 0; i < 3; ++i) {
    Buffer band = source;
    Filter(band, Pass::Band, Ramp(f[i][0], f[i][1], seconds), q[i]);
    Mix(out, band, gain[i]);
  }
  return out;
}

Buffer Laugh(uint64_t seed) {
  Buffer b;
  const int count = 6;
  for (int i = 0; i < count; ++i) {
    bool last = i == count - 1;
    double len = last ? 0.2 : 0.085;
    double f0 = 560 * std::pow(0.94, i);  // each "hee" a little lower, as a giggle runs out
    Vowel vowel = last ? kAh : kEe;
    Buffer voice = Voiced(len, Wobble(Glide(f0 * 1.1, f0 * 0.88, len), 9, 0.4), vowel, vowel, 0.15, seed + i);
    Shape(voice, Hump(len, len * 0.3));
    // The "h": breath through the same mouth shape just before the voice starts.
    Buffer h = Filtered(Noise(0.035, seed + 20 + i), Pass::Band, vowel.f2, 2.0);
    Shape(h, Hump(0.035, 0.03));
    double at = i * 0.125;
    Mix(b, h, 0.35, at);
    Mix(b, voice, 1.0, at + 0.025);
  }
  return b;
}

// A short mutter; the throat rattles (a fast tremolo), which is what makes it sound cross.
Buffer Grumble(double f0, int syllables, uint64_t seed) {
  Random rng(seed);
  Buffer b;
  double at = 0;
  for (int i = 0; i < syllables; ++i) {
    bool last = i == syllables - 1;
    double len = last ? 0.26 : rng.Range(0.12f, 0.17f);
    double f = f0 * rng.Range(0.95f, 1.08f);
    Buffer s = Voiced(len, Glide(f * 1.12, f * 0.85, len), i % 2 ? kAh : kOh, kOo, 0.2, seed + i);
    Shape(s, [](double t) { return 0.6 + 0.4 * std::sin(kTwoPi * 32 * t); });
    Shape(s, Hump(len, len * 0.25));
    Mix(b, s, 1.0, at);
    at += len * 0.85;
  }
  return b;
}

Buffer Ouch(uint64_t seed) {
  // Cartoon bonk: a hollow knock whose pitch drops fast.
  Buffer b = Decayed(Osc(Wave::Sine, 0.3, Glide(900, 260, 0.06)), 0.0005, 0.06);
  Mix(b, Strike(520, 0.2, {{1, 0.6, 0.05}, {2.7, 0.3, 0.02}}), 0.5);
  Mix(b, Click(2200, 0.003, seed), 0.4);
  // Then "ow": "ah" closing to "oo" as the pitch falls.
  const double len = 0.38;
  Buffer ow = Voiced(len, Wobble(Glide(540, 330, len), 7, 0.5), kAh, kOo, 0.1, seed + 1);
  Shape(ow, Hump(len, 0.05));
  Mix(b, ow, 0.8, 0.08);
  return b;
}

// Pea whistle: the pea rattling in the chamber warbles the pitch and chops the tone.
Buffer Blast(double len, uint64_t seed) {
  Curve hz = [](double t) { return 2900 * (1 + 0.025 * std::sin(kTwoPi * 38 * t)); };
  Buffer b = Osc(Wave::Sine, len, hz);
  Mix(b, Osc(Wave::Sine, len, [&](double t) { return 2 * hz(t); }), 0.08);
  Shape(b, [](double t) { return 0.7 + 0.3 * std::sin(kTwoPi * 38 * t + 1); });
  Mix(b, Filtered(Noise(len, seed), Pass::Band, 2900, 3.0), 0.3);
  Adsr(b, 0.012, 0.05, 0.85, 0.04);
  return b;
}

Buffer Alarm() {
  const double len = 1.2, half = 0.2;
  Curve hz = [=](double t) { return std::fmod(t, 2 * half) < half ? 988.0 : 740.0; };
  Buffer b = Osc(Wave::Square, len, hz);  // phase runs on through each switch: no click
  LowPass(b, 3000);
  Mix(b, Osc(Wave::Sine, len, hz), 0.5);
  Adsr(b, 0.005, 0.05, 0.9, 0.03);
  return b;
}

Buffer OneClap(double hz, uint64_t seed) {
  // The palms meet at a few spots a hair apart: a flutter of bursts, then a short tail.
  Buffer b;
  for (int i = 0; i < 3; ++i) Mix(b, Click(hz, 0.004, seed + i, 0.9), 1.0 - 0.15 * i, 0.009 * i);
  Mix(b, Decayed(Filtered(Noise(0.2, seed + 5), Pass::Band, hz * 0.9, 0.7), 0.0005, 0.03), 0.45, 0.02);
  return b;
}

Buffer Claps(uint64_t seed) {
  Random rng(seed);
  Buffer b;
  for (int i = 0; i < 4; ++i) {
    // Drawn one by one: the order of a call's arguments differs between compilers.
    const float late = rng.Range(0.0f, 0.02f), gain = rng.Range(0.8f, 1.0f), hz = rng.Range(1000, 1400);
    Mix(b, OneClap(hz, seed + 10 * (i + 1)), gain, 0.21 * i + late);
  }
  return b;
}

Buffer Slap(uint64_t seed) {
  Buffer b = Decayed(Filtered(Noise(0.25, seed), Pass::Band, 1500, 0.5), 0.0003, 0.018);  // skin on skin
  Mix(b, Decayed(Filtered(Noise(0.1, seed + 1), Pass::High, 3000), 0.0002, 0.006), 0.7);  // the crack
  Mix(b, Decayed(Osc(Wave::Sine, 0.12, Glide(260, 150, 0.03)), 0.0005, 0.02), 0.5);      // the weight
  return b;
}

Buffer Balloon(uint64_t seed) {
  // Rubber squeak: stick-slip chatter whose pitch bends up as the skin stretches.
  const double squeak = 0.42;
  Curve hz = Wobble(Glide(520, 900, squeak), 23, 1.5);
  Buffer b = Osc(Wave::Saw, squeak, hz);
  Filter(b, Pass::Band, [&](double t) { return 2 * hz(t); }, 2.0);
  Shape(b, [](double t) { return 0.5 + 0.5 * std::abs(std::sin(kTwoPi * 9 * t)); });
  Adsr(b, 0.02, 0.05, 0.8, 0.06);
  Gain(b, 0.6);
  // The pop: a sharp crack and the rush of air.
  Buffer pop = Decayed(Filtered(Noise(0.3, seed), Pass::High, 700), 0.0002, 0.02);
  Mix(pop, Decayed(Osc(Wave::Sine, 0.1, Glide(420, 120, 0.03)), 0.0005, 0.02), 0.6);
  Mix(pop, Click(3000, 0.002, seed + 1, 0.6), 0.8);
  Mix(b, pop, 1.0, squeak + 0.03);
  return b;
}

// Slide whistle falling, with a breath of air following the pitch.
Buffer Falling(uint64_t seed) {
  const double len = 1.3;
  Curve hz = Wobble(Glide(2100, 380, len * 0.95), 6, 0.25);
  Buffer b = Osc(Wave::Sine, len, hz);
  Mix(b, Osc(Wave::Triangle, len, [&](double t) { return 2 * hz(t); }), 0.06);
  Buffer air = Noise(len, seed);
  Filter(air, Pass::Band, hz, 6);
  Mix(b, air, 0.3);
  Adsr(b, 0.03, 0.1, 0.9, 0.25);
  return b;
}

Stereo RocketFly(uint64_t seed) {
  const double len = 1.1;
  Curve hz = Wobble(Glide(900, 3200, len), 14, 0.2);
  Buffer b = Osc(Wave::Sine, len, hz);
  Mix(b, Filtered(Noise(len, seed), Pass::High, 4000), 0.3);  // the burning fuel
  Scatter(b, 14, 0.0, len, seed + 1, [&](Random& rng, int i) {
    return Click(rng.Range(2500, 6000), 0.002, seed + 10 + i, 1.5);
  });
  Adsr(b, 0.15, 0.1, 0.9, 0.15);
  Stereo s{b, b};  // climbs from the left towards the middle
  Shape(s.left, [=](double t) { return std::cos(std::numbers::pi / 4 * (0.3 + 0.7 * t / len)); });
  Shape(s.right, [=](double t) { return std::sin(std::numbers::pi / 4 * (0.3 + 0.7 * t / len)); });
  return s;
}

Stereo RocketBurst(uint64_t seed) {
  Stereo out;
  Mix(out, Boom(0.6, 110, 4000, 0.08, seed), 0.5, 0.0);  // the shell cracks open
  // Then its stars crackle: a dense spray of tiny pops that thins out.
  Scatter(out, 90, 0.03, 1.1, seed + 1, [&](Random& rng, int i) {
    const float width = rng.Range(0.0015f, 0.004f), hz = rng.Range(1500, 7000);
    return Click(hz, width, seed + 10 + i, 1.5);
  });
  for (int side = 0; side < 2; ++side) {
    Buffer fizz = Filtered(Noise(1.2, seed + 2 + side), Pass::High, 5000);
    Decay(fizz, 0.01, 0.35);
    Mix(out, fizz, 0.12, side ? 0.7 : -0.7);
  }
  return out;
}

// Sleigh bells: a cluster of little pellet bells shaken at once.
Buffer Shake(uint64_t seed) {
  Buffer b;
  Scatter(b, 9, 0.0, 0.04, seed, [](Random& rng, int) {
    return Strike(rng.Range(3800, 6800), 0.12, {{1, 1, 0.03}, {1.41, 0.6, 0.02}, {2.13, 0.3, 0.012}}, 0.0003);
  });
  Mix(b, Decayed(Filtered(Noise(0.1, seed + 1), Pass::High, 6000), 0.001, 0.02), 0.4);
  return b;
}

Stereo FestiveJingle(uint64_t seed) {
  Stereo s = Jingle(150, {Voice("E6 D6 C6 G5 A5 C6 E6 - G6 - - - - - - -", Bell, 0.45, 0.15),
                          Voice(". . . . C5+E5 - - - E5+G5+C6 - - - - - - -", Mallet, 0.35, -0.2),
                          Voice("C3 . . . F3 . . . C3 - - - - - - -", RoundBass, 0.45)});
  for (int i = 0; i < 9; ++i) Mix(s, Shake(seed + 10 * i), i == 8 ? 0.5 : 0.3, i % 2 ? 0.4 : -0.4, 0.2 * i);
  return s;
}

Stereo Respawn(uint64_t seed) {
  Stereo s;
  // A harp-like run up the pentatonic scale, left and right in turn.
  const int scale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28, 31};
  for (int i = 0; i < 14; ++i) Mix(s, Chime(Hz(72 + scale[i]), 0.6), 0.4, i % 2 ? 0.5 : -0.5, 0.045 * i);
  // Under it a chord that opens up and glitters (tremolo) as it rises.
  const double len = 1.0;
  Buffer pad;
  for (double hz : {523.25, 659.25, 783.99}) Mix(pad, Osc(Wave::Triangle, len, Glide(hz * 0.5, hz, 0.7)), 0.4);
  Filter(pad, Pass::Low, Glide(400, 6000, 0.8));
  Shape(pad, [](double t) { return 0.65 + 0.35 * std::sin(kTwoPi * 14 * t); });
  Adsr(pad, 0.25, 0.2, 0.7, 0.35);
  Mix(s, pad, 0.5, 0.0);
  Buffer air = Noise(len, seed);
  Filter(air, Pass::Band, Glide(600, 7000, 0.8), 2.0);
  Shape(air, Hump(len, 0.7));
  Mix(s, air, 0.15, 0.0);
  return s;
}

Stereo StarAppear(uint64_t seed) {
  Stereo s;
  Mix(s, Bloop(500, 1900, 0.09), 0.8, 0.0);  // the pop
  Mix(s, Click(4000, 0.002, seed, 1.0), 0.3, 0.0);
  Scatter(s, 10, 0.02, 0.35, seed + 1, [](Random& rng, int) { return Chime(rng.Range(2600, 5200), 0.25); });
  Buffer glitter = Filtered(Noise(0.4, seed + 2), Pass::High, 7000);
  Decay(glitter, 0.005, 0.08);
  Mix(s, glitter, 0.15, 0.0);
  return s;
}

Buffer StarFlyPop(uint64_t seed) {
  // Flies in with a rising swish, then pops with a little chord.
  const double fly = 0.32;
  Buffer b = Noise(fly, seed);
  Filter(b, Pass::Band, Glide(800, 4500, fly), 2.0);
  Mix(b, Osc(Wave::Sine, fly, Glide(700, 2200, fly)), 0.25);
  Shape(b, Hump(fly, fly * 0.9));
  Gain(b, 0.6);
  Mix(b, Bloop(1100, 320, 0.08), 0.9, fly - 0.01);
  Mix(b, Click(3000, 0.002, seed + 1, 0.8), 0.5, fly - 0.01);
  Mix(b, Chime(1318.51, 0.5), 0.3, fly + 0.02);
  Mix(b, Chime(1975.53, 0.45), 0.25, fly + 0.02);
  return b;
}

Stereo ChapterFanfare() {
  return Jingle(150, {Voice("C5 . C5 . C5 . G5 - - - E5 . G5 . C6 - - - - - - - - -", Brass, 0.45, 0.15),
                      Voice(". . . . . . C4+E4+G4 - - - . . C4+E4+G4 . E4+G4+C5 - - - - - - - - -", Brass, 0.22, -0.25),
                      Voice("C3 . . . . . C3 - - - . . G2 . C3 - - - - - - - - -", RoundBass, 0.5),
                      Voice(". . . . . . . . . . . . . . C7 G6 E7 G7 . . . . . .", Bell, 0.1, 0.4),
                      Drums("k . t . t . k . . . s . s . ko . . . . . . . . .", 0.45)});
}

Stereo BonusSting(uint64_t seed) {
  Stereo s = Jingle(160, {Voice("D5 E5 F#5 A5 B5 D6 E6 F#6 A6 - - - - - - - - - - -", Mallet, 0.45, 0.2),
                          Voice(". . . . . . . . G3+B3+D4 . A3+C#4+E4 . D4+F#4+A4 - - - - - - -", Brass, 0.3, -0.2),
                          Voice(". . . . . . . . G2 . A2 . D2 - - - - - - -", FunkBass, 0.45),
                          Voice(". . . . . . . . . . . . D7 A6 F#7 D7 A7 . . .", Bell, 0.1, 0.5),
                          Drums("m n m n m n m n ks . ks . ko . . . . . . .", 0.45)});
  // A riser under the run, so the hits land on a lift.
  const double rise = 0.8;
  Buffer riser = Noise(rise, seed);
  Filter(riser, Pass::Band, Glide(400, 6000, rise), 1.5);
  Shape(riser, [=](double t) { return std::pow(t / rise, 2) * (t < rise - 0.05 ? 1.0 : (rise - t) / 0.05); });
  Mix(s, riser, 0.2, 0.0);
  return s;
}

Stereo GotchaSting() {
  Stereo s = Jingle(170, {Voice("G4 B4 D5 . . . . . . . . .", Mallet, 0.5, 0.2),
                          Voice(". . . C4+E4+G4 . . C4+E4+G4+C5 - - - . .", Brass, 0.35),
                          Voice(". . . C3 . . C2 - - - . .", RoundBass, 0.5),
                          Drums(". . . s . . ks . . . . .", 0.5)});
  // A comic zip up into the last hit.
  Buffer zip = Osc(Wave::Sine, 0.16, Glide(600, 1800, 0.16));
  Shape(zip, Hump(0.16, 0.12));
  Mix(s, zip, 0.2, 0.3, 0.19);
  return s;
}

}  // namespace

std::vector<Recipe> Cues() {
  std::vector<Recipe> r;
  r.push_back(EffectStereo("jingle", 0.5, [] { return FestiveJingle(701); }));
  r.push_back(EffectStereo("respawn", 0.4, [] { return Respawn(711); }));
  r.push_back(EffectStereo("firework_fly", 0.35, [] { return RocketFly(721); }));
  r.push_back(EffectStereo("firework_active", 0.5, [] { return RocketBurst(731); }));
  r.push_back(EffectStereo("end_chapter", 0.55, [] { return ChapterFanfare(); }));
  r.push_back(EffectStereo("star_appear", 0.4, [] { return StarAppear(741); }));
  r.push_back(Effect("obj_v_obj", 0.5, [] {
    Buffer b = Tok(310, 751);
    Mix(b, Tok(415, 752), 0.7, 0.075);  // the second object answers, a touch higher
    return b;
  }));
  r.push_back(Effect("balloon", 0.5, [] { return Balloon(761); }));
  // Steady tones carry far more energy than a hit at the same peak: kept lower.
  r.push_back(Effect("alarm", 0.25, [] { return Alarm(); }));
  r.push_back(Effect("laugh", 0.45, [] { return Laugh(771); }));
  r.push_back(Effect("slap", 0.5, [] { return Slap(781); }));
  r.push_back(Effect("falling", 0.3, [] { return Falling(791); }));
  r.push_back(EffectStereo("bonus_level", 0.55, [] { return BonusSting(801); }));
  r.push_back(Effect("clap", 0.45, [] { return Claps(811); }));
  r.push_back(Effect("star_fly_pop", 0.4, [] { return StarFlyPop(821); }));
  r.push_back(EffectStereo("catched_thief", 0.5, [] { return GotchaSting(); }));
  r.push_back(Effect("stick_hurt", 0.45, [] { return Ouch(831); }));
  r.push_back(Effect("whistle", 0.35, [] {
    Buffer b = Blast(0.16, 841);
    Mix(b, Blast(0.55, 842), 1.0, 0.24);
    return b;
  }));
  // Three grumbles from low to high, so repeated anger does not sound like a loop.
  const double grumble[] = {140, 195, 270};
  for (int i = 0; i < 3; ++i)
    r.push_back(Effect("stick_angry_" + std::to_string(i + 1), 0.45, [=] { return Grumble(grumble[i], 2 + i % 2, 851 + 10 * i); }));
  return r;
}

}  // namespace eng::recipes
