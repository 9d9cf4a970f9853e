/*
 * Tests the audio engine from the bottom up: clip conversion, synthesis blocks, the sequencer, the
 * library of named clips, then the back ends and the facade in front of them. The helpers measure
 * pitch, level and single channels, so that later tests can judge a synthesized sound by numbers
 * instead of by ear. Library tests build their own ClipLibrary because rendering happens on first
 * use and must start from nothing. Facade tests share one global Audio, which their fixture
 * resets, and the mixer tests run on SDL's dummy driver.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/audio/audio.hpp"
#include "engine/audio/clip_library.hpp"
#include "engine/audio/clip_recipes.hpp"
#include "engine/audio/sdl_mixer_backend.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/audio/synth.hpp"
#include "engine/audio/wav_file.hpp"

namespace {

using namespace eng;
using namespace eng::synth;

// Frequency from rising zero crossings over [from, to) seconds.
double PitchOf(const std::vector<float>& b, double from = 0, double to = 1e9) {
  // The end is clamped to the buffer, but the start must lie before it, as the unsigned difference
  // below would wrap or be zero.
  size_t a = Frames(from), z = std::min(b.size(), Frames(to));
  int crossings = 0;
  // A steady tone gives one rising crossing per period, so a second of 440 Hz counts 439 or 440.
  // Noise near zero adds false ones; PeriodPitch serves such sounds.
  for (size_t i = a + 1; i < z; ++i) crossings += b[i - 1] < 0 && b[i] >= 0;
  return crossings / (static_cast<double>(z - a) / kRate);
}

// Frequency from the strongest autocorrelation lag within [loHz, hiHz]: robust to overtones.
double PeriodPitch(const std::vector<float>& b, double from, double to, double loHz, double hiHz) {
  size_t a = Frames(from), z = std::min(b.size(), Frames(to));
  // Dividing by the number of pairs keeps long lags comparable with short ones, which sum more
  // products. The lag must stay below the window's length.
  auto corr = [&](size_t lag) {
    double sum = 0;
    for (size_t i = a; i + lag < z; ++i) sum += b[i] * b[i + lag];
    return sum / (z - a - lag);
  };
  size_t best = 0;
  double bestCorr = -1e9;
  // High frequencies mean short lags, so the search starts from hiHz. For 440 Hz within 293 to 660
  // it tries lags 66 to 150, which includes the true period of about 100 samples and leaves out
  // its double at 200, where the correlation peaks again.
  for (size_t lag = static_cast<size_t>(kRate / hiHz); lag <= static_cast<size_t>(kRate / loHz); ++lag)
    if (double c = corr(lag); c > bestCorr) bestCorr = c, best = lag;
  // Whole lags are too coarse for high notes: 1318.5 Hz has a period of 33.45 samples, and
  // rounding it to 33 would read 1336 Hz, 1.4% off.
  double l = corr(best - 1), r = corr(best + 1);  // parabola through the peak
  // This is the vertex of the parabola through the three points. Equal neighbours give no shift; a
  // higher right neighbour moves the peak to the right.
  double shift = 0.5 * (l - r) / (l - 2 * bestCorr + r);
  return kRate / (best + shift);
}

// The defaults cover the whole buffer. The divisor is at least 1, so an empty buffer yields 0
// instead of a division by zero.
double Rms(const Buffer& b, size_t from = 0, size_t to = std::numeric_limits<size_t>::max()) {
  to = std::min(to, b.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += b[i] * b[i];
  return std::sqrt(sum / std::max<size_t>(to - from, 1));
}

// Dividing by 32767 undoes the scale of the float conversion, so full level reads as 1 again.
std::vector<float> Channel(const AudioClip& clip, int channel) {
  std::vector<float> out(clip.FrameCount());
  for (size_t i = 0; i < out.size(); ++i) out[i] = clip.Sample(i, channel) / 32767.0f;
  return out;
}

// A mono sine at half level, far from clamping, for tests where only the length and identity of a
// clip matter.
AudioClip Tone(const std::string& name, double seconds, double hz = 440) {
  Buffer b = Osc(Wave::Sine, seconds, hz);
  Gain(b, 0.5);
  return AudioClip::FromMono(name, b);
}

// ---------------------------------------------------------------- clip

TEST(AudioClipTest, ConvertsFloatsClampedAndInterleavesStereo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AudioClip mono = AudioClip::FromMono("m", std::vector<float>{0.0f, 0.5f, -1.0f, 2.0f, -3.0f, nan});
  // The scale is 32767 with rounding: 0.5 gives 16383.5 and so 16384. Values beyond 1 clamp to the
  // same limit on both sides, so -3 gives -32767, and NaN becomes silence.
  EXPECT_EQ(std::vector<int16_t>(mono.Samples().begin(), mono.Samples().end()),
            (std::vector<int16_t>{0, 16384, -32767, 32767, -32767, 0}));
  EXPECT_EQ(mono.Channels(), 1);
  EXPECT_EQ(mono.FrameCount(), 6u);

  // The shorter side is padded with silence.
  AudioClip stereo = AudioClip::FromStereo("s", std::vector<float>{0.25f, 0.5f}, std::vector<float>{-0.25f});
  // Samples alternate left and right: 0.25 becomes 8191.75, rounded to 8192, and the missing
  // second right sample is 0.
  EXPECT_EQ(std::vector<int16_t>(stereo.Samples().begin(), stereo.Samples().end()),
            (std::vector<int16_t>{8192, -8192, 16384, 0}));
  EXPECT_EQ(stereo.FrameCount(), 2u);
  EXPECT_EQ(stereo.Sample(1, 0), 16384);

  AudioClip second = AudioClip::FromMono("one", std::vector<float>(44100, 0.0f));
  EXPECT_DOUBLE_EQ(second.LengthSeconds(), 1.0);
  EXPECT_NE(second.Id(), mono.Id());

  // Three channels are refused, and so are five samples in stereo, which would leave half a frame.
  EXPECT_THROW(AudioClip("bad", 3, std::vector<int16_t>(6)), std::invalid_argument);
  EXPECT_THROW(AudioClip("bad", 2, std::vector<int16_t>(5)), std::invalid_argument);
}

TEST(AudioClipTest, DeferredClipRendersOnceOnFirstUse) {
  // The counter is atomic because the recipe may run on any of the threads started below.
  std::atomic<int> renders{0};
  AudioClip clip = AudioClip::Deferred("later", [&] {
    ++renders;
    return AudioClip::FromStereo("inner name", std::vector<float>(441, 0.5f), std::vector<float>(441, -0.5f), true);
  });
  EXPECT_EQ(clip.Name(), "later");
  EXPECT_FALSE(clip.IsRendered());
  EXPECT_EQ(renders, 0);

  AudioClip copy = clip;  // shares the render
  std::vector<std::thread> users;
  // Four threads race for the first use of a copy. A count of 1 afterwards shows that one rendered
  // while the rest waited for the result, and that the original sees the same render.
  for (int i = 0; i < 4; ++i) users.emplace_back([&] { EXPECT_EQ(copy.FrameCount(), 441u); });
  for (auto& t : users) t.join();
  EXPECT_EQ(renders, 1);
  EXPECT_TRUE(clip.IsRendered());
  // The channel count and loop flag come from the clip the recipe returned, while the name stayed
  // the outer one.
  EXPECT_EQ(clip.Channels(), 2);
  EXPECT_TRUE(clip.Loopable());
  EXPECT_EQ(clip.Sample(440, 1), -16384);
  EXPECT_EQ(clip.Id(), copy.Id());
}

// ---------------------------------------------------------------- synth blocks

TEST(SynthTest, OscillatorsHoldPitchAndLevel) {
  for (Wave wave : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw}) {
    SCOPED_TRACE(static_cast<int>(wave));
    Buffer b = Osc(wave, 1.0, 440);
    ASSERT_EQ(b.size(), 44100u);
    EXPECT_NEAR(PitchOf(b), 440, 2);
    EXPECT_GT(Peak(b), 0.9f);
    EXPECT_LT(Peak(b), 1.15f);  // band-limiting ripples a little, never blows up
  }
  // The glide reaches 800 Hz at 0.5 s, so the window from 0.6 s hears a steady tone. In the first
  // tenth of a second one crossing weighs 10 Hz, hence only a loose upper bound.
  Buffer glide = Osc(Wave::Sine, 1.0, Glide(200, 800, 0.5));
  EXPECT_NEAR(PitchOf(glide, 0.6, 1.0), 800, 10);
  EXPECT_LT(PitchOf(glide, 0.0, 0.1), 260);

  // Karplus-Strong needs its fractional delay to stay in tune on high notes.
  for (double hz : {110.0, 440.0, 1318.5})
    EXPECT_NEAR(PeriodPitch(Pluck(hz, 0.5, 1.0, 1), 0.05, 0.3, hz / 1.5, hz * 1.5) / hz, 1.0, 0.004) << hz;
}

TEST(SynthTest, NoiseIsSeededAndCentred) {
  // Equal seeds must give the same samples, since the clips built from noise have to come out the
  // same in every run.
  Buffer a = Noise(0.5, 7), b = Noise(0.5, 7), c = Noise(0.5, 8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  double mean = 0;
  for (float s : a) mean += s;
  // Over 22050 samples the mean of such noise strays by about 0.004, so 0.02 is roughly five times
  // the expected spread.
  EXPECT_NEAR(mean / a.size(), 0.0, 0.02);
  EXPECT_LE(Peak(a), 1.0f);
  EXPECT_NEAR(Rms(a), 1.0 / std::sqrt(3.0), 0.02);  // uniform on [-1, 1]
}

TEST(SynthTest, FiltersPassTheirBandAndCutTheOther) {
  struct Case {
    Pass pass;
    double hz, q;
    bool passes;
  };
  // The corner stays at 1000 Hz throughout, so each test tone lies well inside or well outside the
  // band; the two 1000 Hz cases check the centre of the band-pass at two widths.
  for (Case c : {Case{Pass::Low, 150, 0.7, true}, Case{Pass::Low, 9000, 0.7, false},
                 Case{Pass::High, 9000, 0.7, true}, Case{Pass::High, 150, 0.7, false},
                 Case{Pass::Band, 1000, 0.7, true}, Case{Pass::Band, 1000, 3, true},
                 Case{Pass::Band, 9000, 2, false}, Case{Pass::Band, 110, 2, false}}) {
    Buffer b = Osc(Wave::Sine, 0.5, c.hz);
    Filter(b, c.pass, [](double) { return 1000.0; }, c.q);
    // The first 0.1 s is skipped while the filter settles. A full-level sine has an RMS of 0.707,
    // so dividing by it makes 1 mean an unchanged tone.
    double gain = Rms(b, Frames(0.1)) / (1 / std::sqrt(2.0));
    if (c.passes) {
      EXPECT_GT(gain, 0.85) << c.hz;
    } else {
      EXPECT_LT(gain, 0.12) << c.hz;
    }
  }
}

TEST(SynthTest, EnvelopesFollowTheirShape) {
  Buffer flat(Frames(1.0), 1.0f);
  Buffer adsr = flat;
  // Attack 0.1 s, decay 0.1 s, sustain at half level, release 0.2 s: on a buffer of ones the
  // result is the envelope itself, and the release fills the last 0.2 s.
  Adsr(adsr, 0.1, 0.1, 0.5, 0.2);
  EXPECT_NEAR(adsr[Frames(0.05)], 0.5, 0.01);  // half-way up the attack
  EXPECT_NEAR(adsr[Frames(0.1)], 1.0, 0.01);
  EXPECT_NEAR(adsr[Frames(0.5)], 0.5, 0.01);  // sustain
  EXPECT_LT(adsr.back(), 0.001);
  // Half-way through the release a straight line would still stand at 0.25; the limit of 0.15
  // demands a faster fall.
  EXPECT_LT(adsr[Frames(0.9)], 0.5 * 0.3);  // releasing

  Buffer decay = flat;
  Decay(decay, 0.0, 0.2);
  // The second argument of time is the constant of the decay: after 0.2 s the level is 1/e, about
  // 0.37.
  EXPECT_NEAR(decay[Frames(0.2)], std::exp(-1.0), 0.01);
  // Five time constants alone would leave about 0.007, an audible step at the end, so the envelope
  // must close at exactly zero.
  EXPECT_EQ(decay.back(), 0.0f);

  Buffer fade = flat;
  Fade(fade, 0.01, 0.01);
  EXPECT_EQ(fade.front(), 0.0f);
  EXPECT_LT(fade.back(), 0.001f);
  // Away from both ends the signal must pass through untouched, hence the exact comparison.
  EXPECT_EQ(fade[Frames(0.5)], 1.0f);
}

TEST(SynthTest, NoteNamesMapToMidiAndHz) {
  struct Case {
    const char* name;
    int midi;
  };
  // C4 is 60 and an octave adds 12, so C#5 is 60 + 12 + 1 = 73. The -1 cases are an unknown
  // letter, a missing octave with and without a sharp, a two-digit octave and a lower-case name.
  for (Case c : {Case{"A4", 69}, Case{"C4", 60}, Case{"C#5", 73}, Case{"Bb3", 58}, Case{"E2", 40},
                 Case{"H4", -1}, Case{"C", -1}, Case{"C#", -1}, Case{"A44", -1}, Case{"a4", -1}})
    EXPECT_EQ(Midi(c.name), c.midi) << c.name;
  EXPECT_DOUBLE_EQ(Hz("A4"), 440.0);
  EXPECT_NEAR(Hz("A5") / Hz("A4"), 2.0, 1e-12);
  // Where Midi reports a bad name by -1, Hz throws.
  EXPECT_THROW(Hz("X1"), std::invalid_argument);
}

TEST(SynthTest, SequencerPlacesHoldsChordsAndHits) {
  std::vector<std::pair<double, double>> notes;  // hz, hold
  // Records what the sequencer asks for. The single sample it returns marks the start of each
  // note, so overlapping notes can be counted by adding up.
  Instrument spy = [&](double hz, double hold) {
    notes.emplace_back(hz, hold);
    return Buffer(1, 1.0f);  // one-sample impulse: where the note starts
  };
  Track melody;
  // A dash holds the note, a dot rests, a plus joins a chord and the bar line takes no time, which
  // makes eight steps.
  melody.steps = "A4 - - . | A4+C5 . . .";
  melody.voice = spy;
  Track beat;
  beat.steps = "k . h .";  // one bar of 8 repeats to fill two
  beat.hit = [](char c) { return Buffer(1, c == 'k' ? 0.5f : 0.25f); };
  Song song{120, {melody, beat}};
  // At 120 beats a minute a beat lasts 0.5 s, and four steps share it.
  const double step = 0.125;
  EXPECT_DOUBLE_EQ(LengthSeconds(song), 8 * step);

  Stereo s = Sequence(song);
  ASSERT_EQ(s.left.size(), Frames(8 * step));
  EXPECT_EQ(s.left, s.right);  // centred
  // Sorting makes the checks independent of the order in which voices are called: first both A4
  // notes, the short one leading, then C5.
  std::sort(notes.begin(), notes.end());
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NEAR(notes[0].first, 440.0, 1e-9);
  EXPECT_NEAR(notes[0].second, step, 1e-9);  // the chord's A4: one step
  EXPECT_NEAR(notes[1].second, 3 * step, 1e-9);  // "A4 - -": three steps
  EXPECT_NEAR(notes[2].first, Hz("C5"), 1e-9);

  auto at = [&](double t) { return s.left[Frames(t)]; };
  EXPECT_FLOAT_EQ(at(0), 1.5f);          // note + kick
  EXPECT_FLOAT_EQ(at(2 * step), 0.25f);  // hat
  // Two chord notes of 1 and a kick of 0.5 fall on one sample. The kick here and the hat at step 6
  // come from the second pass of the four-step beat.
  EXPECT_FLOAT_EQ(at(4 * step), 2.5f);   // chord of two + kick
  EXPECT_FLOAT_EQ(at(6 * step), 0.25f);
  EXPECT_FLOAT_EQ(at(step), 0.0f);
}

TEST(SynthTest, LoopFoldsRingOutOntoTheStart) {
  Track pad;
  pad.steps = "A4 . . .";
  // Ignores pitch and hold and returns a full second at level 0.1, so half of it rings past the
  // 0.5 s song.
  pad.voice = [](double, double) { return Buffer(Frames(1.0), 0.1f); };  // rings twice the song
  Song song{120, {pad}};  // four steps of 0.125 s
  Stereo looped = Sequence(song);
  ASSERT_EQ(looped.left.size(), Frames(0.5));
  // The overhanging half second is added to the start: 0.1 + 0.1 = 0.2 throughout the loop.
  EXPECT_NEAR(looped.left.front(), 0.2f, 1e-6);
  EXPECT_NEAR(looped.left.back(), 0.2f, 1e-6);  // same level across the seam
  song.loop = false;
  Stereo once = Sequence(song);
  // Without looping, the ring-out extends the result to a full second instead, and its end holds
  // the bare 0.1.
  EXPECT_EQ(once.left.size(), Frames(1.0));
  EXPECT_NEAR(once.left.back(), 0.1f, 1e-6);
}

// ---------------------------------------------------------------- library and clip quality

const std::vector<std::string> kEffects = {
    "pin_knock_1", "pin_knock_2", "pin_knock_3", "pin_knock_4", "impact_1", "impact_2", "impact_3",
    "destroy_1", "destroy_2", "slice_ready_1", "slice_ready_2", "slice_1", "slice_2", "slice_3",
    "rope_cut", "coin", "star_1", "star_2", "star_3", "firework", "bomb", "spring", "button", "win",
    "win_bonus", "game_over", "bubble_pop", "unlock", "whoosh", "cannon", "cannon_charge", "punch", "gear", "glass_break", "laser", "saw",
    "splash", "pump", "door", "teleport", "fuse", "gift", "reward", "jingle", "respawn", "firework_fly",
    "firework_active", "end_chapter", "star_appear", "obj_v_obj", "balloon", "alarm", "laugh", "slap", "falling",
    "bonus_level", "clap", "star_fly_pop", "catched_thief", "stick_hurt", "whistle", "stick_angry_1",
    "stick_angry_2", "stick_angry_3"};
// Music: looping themes, held to the music's level.
const std::vector<std::string> kThemes = {"theme_menu_1", "theme_menu_2", "theme_game_1", "theme_game_2",
                                          "theme_bonus", "dance"};

TEST(AudioLibraryTest, NamesEveryClipAndSynthesizesOnlyOnDemand) {
  ClipLibrary library;
  // Names are compared as a sorted list, so a clip added to or dropped from the library without
  // updating the lists above fails here.
  std::vector<std::string> expected = kEffects;
  expected.insert(expected.end(), kThemes.begin(), kThemes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(library.Names(), expected);
  for (const std::string& name : expected) EXPECT_FALSE(library.IsSynthesized(name)) << name;

  // Looking clips up (as the game does for all of them at start-up) synthesizes nothing.
  const AudioClip* coin = library.Find("coin");
  const AudioClip* theme = library.Find("theme_menu_1");
  ASSERT_NE(coin, nullptr);
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(coin->Name(), "coin");
  EXPECT_FALSE(library.IsSynthesized("coin"));
  EXPECT_GT(coin->LengthSeconds(), 0.1);  // known from its description
  EXPECT_FALSE(library.IsSynthesized("coin"));
  EXPECT_GT(coin->FrameCount(), 0u);  // first use of the sound renders it
  EXPECT_TRUE(library.IsSynthesized("coin"));
  EXPECT_FALSE(library.IsSynthesized("theme_menu_1"));
  // The pointer must survive rendering, because callers look clips up once and hold on to them.
  EXPECT_EQ(library.Find("coin"), coin);  // same clip, kept
  EXPECT_EQ(library.Find("no_such_clip"), nullptr);
  EXPECT_FALSE(library.Has("no_such_clip"));
  EXPECT_EQ(ClipLibrary::ListNames(), expected);
}

TEST(AudioLibraryTest, EveryLengthIsDescribedNeedsNoSynthesisAndMatchesTheSound) {
  ClipLibrary library;
  for (const std::string& name : library.Names()) {
    const AudioClip* clip = library.Find(name);
    EXPECT_TRUE(clip->LengthDescribed()) << name;
    // The length has to be read before FrameCount, which renders the clip; the check between them
    // shows that asking cost no synthesis.
    const double said = clip->LengthSeconds();
    EXPECT_FALSE(library.IsSynthesized(name)) << name;
    EXPECT_DOUBLE_EQ(said, static_cast<double>(clip->FrameCount()) / AudioClip::kSampleRate) << name;
  }
}

// The library holds a clip to its listed length; a recipe changed without its entry would be
// cut or padded silently, so each one is rendered bare here.
TEST(AudioLibraryTest, EachEffectRecipeRendersExactlyItsListedLength) {
  // The unary plus turns both lambdas into plain function pointers, giving the list a single
  // element type.
  for (auto* list : {+[] { return recipes::Effects(); }, +[] { return recipes::Cues(); }})
    for (recipes::Recipe& r : list()) {
      const long listed = recipes::DescribedEffectFrames(r.name);
      ASSERT_GE(listed, 0) << r.name << " has no listed length";
      EXPECT_EQ(static_cast<long>(r.make().FrameCount()), listed) << r.name;
    }
  // The marker for an unlisted name is -1, which the assertion above relies on to tell it from a
  // length.
  EXPECT_EQ(recipes::DescribedEffectFrames("no_such_clip"), -1);
}

TEST(AudioLibraryTest, TheWorkerRendersEveryClipAhead) {
  ClipLibrary library;
  library.PrepareInBackground();
  library.PrepareInBackground();  // once is enough
  // Asking meanwhile is safe: whoever comes first renders, the other waits.
  EXPECT_GT(library.Find("theme_game_1")->FrameCount(), 0u);
  // Polls for up to 6000 waits of 10 ms, about a minute, so a stuck worker fails the test instead
  // of hanging it.
  for (int i = 0; i < 6000; ++i) {
    bool all = true;
    for (const std::string& name : library.Names()) all = all && library.IsSynthesized(name);
    if (all) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the worker did not render every clip";
}

TEST(AudioLibraryTest, SynthesisIsDeterministic) {
  // Two separate libraries each render for themselves; within one, the second look-up would just
  // return the kept clip.
  ClipLibrary a, b;
  for (const char* name : {"bomb", "glass_break", "theme_game_2"}) {
    auto x = a.Find(name)->Samples(), y = b.Find(name)->Samples();
    EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end())) << name;
  }
}

// The zeros double as the failure value: a rejected file keeps format 0, which the caller's check
// for 1 catches.
struct WavData {
  int channels = 0, rate = 0, bits = 0, format = 0;
  std::vector<int16_t> samples;
};

// Reads only the plain layout with a 44-byte header, so an extra chunk counts as a failure.
WavData ReadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // WAV numbers are stored low byte first: the bytes 0x44 0xAC give 0xAC44, which is 44100.
  auto u16 = [&](size_t at) { return d[at] | d[at + 1] << 8; };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  WavData w;
  // The size test must come first, since the others index into the header. The RIFF length leaves
  // out its first 8 bytes and the data length the 44 of the header.
  if (d.size() < 44 || std::string(d.begin(), d.begin() + 4) != "RIFF" ||
      std::string(d.begin() + 8, d.begin() + 16) != "WAVEfmt " || u32(4) != d.size() - 8 ||
      std::string(d.begin() + 36, d.begin() + 40) != "data" || u32(40) != d.size() - 44)
    return w;
  w.format = u16(20);
  w.channels = u16(22);
  w.rate = static_cast<int>(u32(24));
  w.bits = u16(34);
  // The derived fields must agree: 16-bit stereo at 44100 needs 4 bytes a frame and 176400 a
  // second.
  if (u32(28) != static_cast<uint32_t>(w.rate * w.channels * 2) || u16(32) != w.channels * 2) return {};
  for (size_t at = 44; at + 1 < d.size(); at += 2) w.samples.push_back(static_cast<int16_t>(u16(at)));
  return w;
}

// Writes every clip (kept in $SF_AUDIO_DUMP_DIR if set, for listening) and checks what a player
// would hear as a fault: clipping, clicks, silence, effects drowning the music, look-alike clips.
TEST(AudioLibraryTest, EveryClipIsCleanAndLevelled) {
  const char* keep = std::getenv("SF_AUDIO_DUMP_DIR");
  // The process number keeps test runs at the same time from writing into each other's files.
  std::filesystem::path dir = keep ? std::filesystem::path(keep)
                                   : std::filesystem::temp_directory_path() / ("sf_audio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  ClipLibrary library;
  float quietestThemePeak = 1, loudestEffectPeak = 0;
  std::vector<const AudioClip*> clips;
  for (const std::string& name : library.Names()) {
    SCOPED_TRACE(name);
    const AudioClip* clip = library.Find(name);
    ASSERT_NE(clip, nullptr);
    clips.push_back(clip);
    bool theme = std::find(kThemes.begin(), kThemes.end(), name) != kThemes.end();

    std::filesystem::path file = dir / (name + ".wav");
    ASSERT_TRUE(WriteWav(*clip, file));
    WavData wav = ReadWav(file);
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, clip->Channels());
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    // The four-iterator form compares lengths too, so a file cut short fails as well as a changed
    // sample.
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), clip->Samples().begin(), clip->Samples().end()));

    double seconds = clip->LengthSeconds();
    if (theme) {
      EXPECT_GE(seconds, 60.0) << "a theme a player hears repeat within a minute";
      EXPECT_LE(seconds, 90.0);
      EXPECT_EQ(clip->Channels(), 2);
      EXPECT_TRUE(clip->Loopable());
    } else {
      EXPECT_GE(seconds, 0.05);
      EXPECT_LE(seconds, 3.5);
    }

    float peak = 0;
    for (int ch = 0; ch < clip->Channels(); ++ch) {
      std::vector<float> s = Channel(*clip, ch);
      peak = std::max(peak, Peak(s));
      // Measured per channel, so that a silent side cannot hide behind a loud one.
      EXPECT_GT(Rms(s), 0.02) << "silent channel " << ch;
      if (clip->Loopable()) {
        // The jump across the loop point must be no bigger than the signal's own steps.
        double diffs = 0;
        for (size_t i = 1; i < s.size(); ++i) diffs += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        // The RMS of the steps between neighbouring samples. A pure sine's largest step is 1.41
        // times this, so the factor of four below passes ordinary motion and catches a jump.
        double typical = std::sqrt(diffs / (s.size() - 1));
        EXPECT_LE(std::abs(s.back() - s.front()), 4 * typical + 1e-3) << "seam click";
      }
      if (!clip->Loopable()) {
        // The last 2 ms, about 88 samples, are checked rather than one, which might just happen to
        // cross zero.
        float tail = Peak(Buffer(s.end() - Frames(0.002), s.end()));
        EXPECT_LT(tail, 0.01f) << "click at the end";
      }
      if (theme) {
        EXPECT_LT(std::abs(s.back()), 0.01f) << "click when played once";
      }
      // A looping effect is exempt, as its start only has to join up with its own end.
      if (!clip->Loopable() || theme) {
        EXPECT_LT(std::abs(s.front()), 0.01f) << "click at the start";
      }
    }
    EXPECT_LT(peak, 0.9f) << "too close to full scale";
    if (theme) {
      quietestThemePeak = std::min(quietestThemePeak, peak);
    } else {
      loudestEffectPeak = std::max(loudestEffectPeak, peak);
    }
  }
  // Compares the extremes, so it holds for each pair: if the quietest theme peaked at 0.5, no
  // effect could reach 0.4.
  EXPECT_LT(loudestEffectPeak, quietestThemePeak * 0.8f);

  // Starting the inner index after the outer one compares each pair once and never a clip with
  // itself.
  for (size_t i = 0; i < clips.size(); ++i)
    for (size_t j = i + 1; j < clips.size(); ++j) {
      auto a = clips[i]->Samples(), b = clips[j]->Samples();
      EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << clips[i]->Name() << " = " << clips[j]->Name();
    }
  // A folder named by the user is kept for listening; only the temporary one is deleted.
  if (!keep) std::filesystem::remove_all(dir);
}

// A minute of music is no use if it is one short loop written out several times: shifted by
// a half, a third ... a sixth of its length, a theme differs from itself by a good share of
// its energy (a verse may come back; the whole may not be a repeat).
TEST(AudioLibraryTest, ThemesAreNoShortLoopWrittenOut) {
  ClipLibrary library;
  for (const std::string& name : kThemes) {
    SCOPED_TRACE(name);
    std::vector<float> s = Channel(*library.Find(name), 0);
    for (size_t parts = 2; parts <= 6; ++parts) {
      // Each divisor needs its own pass: three copies in a row line up at a third of the length
      // but not at a half.
      const size_t shift = s.size() / parts;
      double diff = 0, energy = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        // The shifted index wraps round, so every frame has a partner and the comparison is
        // circular.
        const double x = s[i], y = s[(i + shift) % s.size()];
        diff += (x - y) * (x - y);
        energy += x * x + y * y;
      }
      // The ratio is 0 for an exact repeat and about 1 for unrelated signals, so 0.2 still allows
      // a verse to return.
      EXPECT_GT(diff / energy, 0.2) << "repeats every 1/" << parts << " of its length: " << diff / energy;
    }
  }
}

// The families a player tells apart: pitch steps for knocks and stars, weight for impacts.
TEST(AudioLibraryTest, ClipFamiliesStepAsTheGameUsesThem) {
  ClipLibrary library;
  auto pitch = [&](const char* name, double from, double to) { return PitchOf(Channel(*library.Find(name), 0), from, to); };
  auto energy = [&](const char* name) {
    std::vector<float> s = Channel(*library.Find(name), 0);
    // RMS squared times the count is the sum of squares, so a longer sound weighs more at equal
    // loudness.
    return Rms(s) * Rms(s) * s.size();
  };
  // The window covers just the struck part of the knock. At 70 ms one crossing weighs about 14 Hz,
  // so the test asks for order and an overall rise of 30%, not exact pitches.
  double knocks[] = {pitch("pin_knock_1", 0.01, 0.08), pitch("pin_knock_2", 0.01, 0.08),
                     pitch("pin_knock_3", 0.01, 0.08), pitch("pin_knock_4", 0.01, 0.08)};
  EXPECT_TRUE(std::is_sorted(std::begin(knocks), std::end(knocks)));
  EXPECT_GT(knocks[3] / knocks[0], 1.3);
  // The ring after the grace note sounds the star's own pitch: C6, E6, G6.
  EXPECT_NEAR(pitch("star_1", 0.4, 0.8), 1046.5, 15);
  EXPECT_NEAR(pitch("star_2", 0.4, 0.8), 1318.5, 15);
  EXPECT_NEAR(pitch("star_3", 0.4, 0.8), 1568.0, 15);
  EXPECT_LT(energy("impact_1"), energy("impact_2"));
  EXPECT_LT(energy("impact_2"), energy("impact_3"));
  // Game over falls: its first notes sit above its last ones.
  EXPECT_GT(pitch("game_over", 0.02, 0.3), 1.3 * pitch("game_over", 1.1, 1.4));
  // The rocket climbs, the fall drops, the alarm swaps between its two tones.
  std::vector<float> rocket = Channel(*library.Find("firework_fly"), 0);  // its hiss fools zero crossings
  // The search bands follow the climb, 500 to 2000 Hz early and 2000 to 5000 Hz late, since a
  // fixed wide band could lock on to a multiple of the period.
  EXPECT_GT(PeriodPitch(rocket, 0.85, 1.0, 2000, 5000), 2 * PeriodPitch(rocket, 0.05, 0.2, 500, 2000));
  EXPECT_LT(pitch("falling", 0.9, 1.1), 0.5 * pitch("falling", 0.05, 0.2));
  // The two windows lie on either side of 0.2 s, and the second tone sounds at three quarters of
  // the first one's frequency.
  EXPECT_NEAR(pitch("alarm", 0.22, 0.38) / pitch("alarm", 0.02, 0.18), 0.75, 0.05);
  // The three grumbles are told apart by pitch, lowest first.
  auto voice = [&](const char* name) { return PeriodPitch(Channel(*library.Find(name), 0), 0.02, 0.1, 90, 450); };
  // Each voice must lie more than a fifth above the one before, a gap wide enough to hear.
  EXPECT_LT(voice("stick_angry_1") * 1.2, voice("stick_angry_2"));
  EXPECT_LT(voice("stick_angry_2") * 1.2, voice("stick_angry_3"));
}

// ---------------------------------------------------------------- silent back end

TEST(SilentAudioTest, MusicPausesResumesLoopsAndEnds) {
  AudioClip theme = Tone("theme", 2.0), jingle = Tone("jingle", 1.0);
  SilentBackend audio;
  EXPECT_FALSE(audio.IsMusicPlaying());
  // Pausing with no music must not leave a paused state behind.
  audio.PauseMusic();  // nothing to pause
  EXPECT_FALSE(audio.IsMusicPaused());

  audio.PlayMusic(theme, true);
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_EQ(audio.CurrentMusic(), &theme);
  audio.Update(0.5);
  audio.PauseMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_TRUE(audio.IsMusicPaused());
  audio.Update(3.3);  // paused time does not count
  EXPECT_DOUBLE_EQ(audio.MusicPosition(), 0.5);
  audio.ResumeMusic();
  EXPECT_TRUE(audio.IsMusicPlaying());
  // 0.5 + 2.0 = 2.5 s on a 2 s clip wraps to 0.5.
  audio.Update(2.0);  // past the end: wraps
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_NEAR(audio.MusicPosition(), 0.5, 1e-9);

  audio.PlayMusic(jingle, false);  // replaces, from the start
  EXPECT_EQ(audio.CurrentMusic(), &jingle);
  EXPECT_DOUBLE_EQ(audio.MusicPosition(), 0.0);
  audio.Update(0.9);
  EXPECT_TRUE(audio.IsMusicPlaying());
  // 0.9 + 0.2 passes the 1 s length; without looping the music ends by itself and CurrentMusic
  // becomes null.
  audio.Update(0.2);
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_EQ(audio.CurrentMusic(), nullptr);

  audio.PlayMusic(theme, true);
  audio.PauseMusic();
  // Stopping from the paused state must clear the pause as well.
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_FALSE(audio.IsMusicPaused());
  EXPECT_EQ(audio.CurrentMusic(), nullptr);
}

TEST(SilentAudioTest, VolumesClampAndEffectsAreLogged) {
  SilentBackend audio;
  struct Case {
    float in, out;
  };
  // Volumes are held within 0 to 1, and NaN counts as 0.
  for (Case c : {Case{0.3f, 0.3f}, Case{-1.0f, 0.0f}, Case{2.0f, 1.0f},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    audio.SetMusicVolume(c.in);
    audio.SetEffectsVolume(c.in);
    EXPECT_FLOAT_EQ(audio.MusicVolume(), c.out) << c.in;
    EXPECT_FLOAT_EQ(audio.EffectsVolume(), c.out) << c.in;
  }

  AudioClip shortClip = Tone("tick", 0.1), longClip = Tone("boom", 1.0);
  audio.SetEffectsVolume(0.5f);
  audio.PlayEffect(shortClip, 1.0f);
  audio.PlayEffect(longClip, 0.4f);
  audio.PlayEffect(longClip, 3.0f);
  EXPECT_EQ(audio.PlayingEffects(), 3);  // overlapping
  ASSERT_EQ(audio.EffectLog().size(), 3u);
  EXPECT_EQ(audio.EffectLog()[1].clip, "boom");
  EXPECT_FLOAT_EQ(audio.EffectLog()[1].volumeScale, 0.4f);
  // The logged volume is the effects volume times the clamped scale: 0.5 * 0.4 = 0.2.
  EXPECT_FLOAT_EQ(audio.EffectLog()[1].volume, 0.2f);
  EXPECT_FLOAT_EQ(audio.EffectLog()[2].volume, 0.5f);  // scale clamps to 1

  audio.Update(0.2);
  EXPECT_EQ(audio.PlayingEffects(), 2);  // the tick has ended
  audio.StopAllEffects();
  EXPECT_EQ(audio.PlayingEffects(), 0);
  EXPECT_EQ(audio.EffectLog().size(), 3u);  // history stays
}

// ---------------------------------------------------------------- facade

struct AudioFacadeTest : ::testing::Test {
  // Audio is global, so each test has to remove the back end it installed before the next one
  // runs.
  void TearDown() override { Audio::Install(nullptr); }
};

TEST_F(AudioFacadeTest, DefaultsToSilentAndForwardsToTheInstalledBackEnd) {
  Audio::Install(nullptr);
  EXPECT_EQ(Audio::Get().Backend().Name(), "silent");

  Audio::Get().SetMusicVolume(0.4f);
  Audio::Get().SetEffectsVolume(0.6f);
  auto fresh = std::make_unique<SilentBackend>();
  // The facade takes ownership below, so this pointer is good only until the next Install.
  SilentBackend* backend = fresh.get();
  Audio::Install(std::move(fresh));
  EXPECT_FLOAT_EQ(backend->MusicVolume(), 0.4f);  // carried over
  EXPECT_FLOAT_EQ(backend->EffectsVolume(), 0.6f);

  Audio& audio = Audio::Get();
  audio.PlayMusic("theme_menu_1");
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_TRUE(backend->MusicLoops());
  ASSERT_NE(backend->CurrentMusic(), nullptr);
  EXPECT_EQ(backend->CurrentMusic()->Name(), "theme_menu_1");
  audio.PauseMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
  audio.ResumeMusic();
  EXPECT_TRUE(audio.IsMusicPlaying());

  audio.PlayEffect("coin", 0.5f);
  audio.PlayEffect(ClipLibrary::Get("star_1"));
  audio.PlayEffect(static_cast<const AudioClip*>(nullptr));  // ignored
  audio.PlayEffect("no_such_clip");
  // A null clip must leave the running theme alone rather than stop it.
  audio.PlayMusic(static_cast<const AudioClip*>(nullptr));
  EXPECT_EQ(backend->CurrentMusic()->Name(), "theme_menu_1");
  // Only two of the four calls count: the null clip and the unknown name leave no entry.
  ASSERT_EQ(backend->EffectLog().size(), 2u);
  EXPECT_EQ(backend->EffectLog()[0].clip, "coin");
  // The effects volume carried over from before the install applies: 0.6 * 0.5 = 0.3.
  EXPECT_FLOAT_EQ(backend->EffectLog()[0].volume, 0.3f);
  EXPECT_EQ(backend->EffectLog()[1].clip, "star_1");

  audio.Update(100.0);  // a looping theme plays on
  EXPECT_TRUE(audio.IsMusicPlaying());
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());

  Audio::Install(nullptr);
  EXPECT_EQ(Audio::Get().Backend().Name(), "silent");
  // The volume set before the first back end outlives both replacements, so the facade keeps the
  // settings itself.
  EXPECT_FLOAT_EQ(Audio::Get().MusicVolume(), 0.4f);
}

TEST_F(AudioFacadeTest, FallsBackToSilentWithoutADevice) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::unique_ptr<AudioBackend> backend = MakeSdlMixerBackendOrSilent();
  // Restored before the check, so that a failure cannot leave the bogus driver set for later
  // tests.
  if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(backend->Name(), "silent");
}

// ---------------------------------------------------------------- SDL2_mixer on the dummy driver

struct SdlAudioTest : ::testing::Test {
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio = SdlMixerBackend::Open();
    // Skipping here also skips the test body, which would otherwise use a null back end. TearDown
    // still runs and copes with null.
    if (!audio) GTEST_SKIP() << "SDL dummy audio driver unavailable";
    // The mixer stamps a pause with the tick count, and a stamp of 0 reads as not paused.
    SDL_Delay(2);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, which would free the clips before the mixer. Closing
    // it here ends playback while the clips still exist.
    audio.reset();
    unsetenv("SDL_AUDIODRIVER");
  }
  std::unique_ptr<SdlMixerBackend> audio;
  // Long enough that nothing finishes while a test runs.
  AudioClip music = Tone("music", 30.0), effect = Tone("effect", 30.0, 880);
  AudioClip stereo = AudioClip::FromStereo("stereo", Osc(Wave::Sine, 30.0, 220), Osc(Wave::Sine, 30.0, 330));
};

TEST_F(SdlAudioTest, MusicChannelStateMachine) {
  audio->SetMusicVolume(0.25f);
  audio->PlayMusic(stereo, true);
  EXPECT_TRUE(audio->IsMusicPlaying());
  EXPECT_EQ(audio->CurrentMusic(), &stereo);
  EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.25f);
  audio->PauseMusic();
  EXPECT_FALSE(audio->IsMusicPlaying());
  EXPECT_TRUE(audio->IsMusicPaused());
  audio->ResumeMusic();
  EXPECT_TRUE(audio->IsMusicPlaying());
  // Paused on purpose, so that the next PlayMusic has a pause to clear.
  audio->PauseMusic();
  audio->PlayMusic(music, false);  // a new theme starts unpaused
  EXPECT_TRUE(audio->IsMusicPlaying());
  EXPECT_EQ(audio->CurrentMusic(), &music);
  audio->StopMusic();
  EXPECT_FALSE(audio->IsMusicPlaying());
  EXPECT_FALSE(audio->IsMusicPaused());
  EXPECT_EQ(audio->CurrentMusic(), nullptr);
}

TEST_F(SdlAudioTest, EffectsOverlapAndNeverTakeTheMusicChannel) {
  audio->PlayMusic(music, true);
  SDL_Delay(3);  // the mixer stamps starts in milliseconds: make the music the oldest sound
  audio->PlayEffect(effect, 1.0f);
  audio->PlayEffect(effect, 0.5f);
  EXPECT_EQ(audio->PlayingEffects(), 2);
  // Asks for twice as many effects as there are channels, to force the mixer to reuse some.
  for (int i = 0; i < SdlMixerBackend::kChannels * 2; ++i) audio->PlayEffect(effect, 1.0f);
  // One channel is kept for music, so effects fill at most the rest, and the theme must survive
  // although it is the oldest sound.
  EXPECT_EQ(audio->PlayingEffects(), SdlMixerBackend::kChannels - 1);  // oldest give way
  EXPECT_TRUE(audio->IsMusicPlaying());
  EXPECT_EQ(audio->CurrentMusic(), &music);
  audio->StopAllEffects();
  EXPECT_EQ(audio->PlayingEffects(), 0);
  EXPECT_TRUE(audio->IsMusicPlaying());
}

}  // namespace
