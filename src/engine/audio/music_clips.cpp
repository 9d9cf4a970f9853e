// Music themes: a minute or more before they repeat. Each theme is a form of sections (the
// tune, the tune dressed up, a bridge over other chords, the tune again), and each voice says
// what it plays in every section, so the arrangement changes while the song stays itself.
#include <map>

#include "engine/audio/clip_recipes.hpp"
#include "engine/audio/instruments.hpp"

namespace eng::recipes {
using namespace synth;
namespace {

AudioClip FinishTheme(const std::string& name, const Song& song) {
  Stereo s = Sequence(song);
  // A gentle tanh glues the mix and tames the kick peaks before the final level.
  Normalize(s, 1.0);
  for (Buffer* ch : {&s.left, &s.right}) {
    HighPass(*ch, 25);
    Saturate(*ch, 1.4);
  }
  Normalize(s, kMusicPeak);
  // The loop point itself is continuous; the short fade keeps a one-shot play click-free too.
  Fade(s.left, 0.002, 0.002);
  Fade(s.right, 0.002, 0.002);
  return AudioClip::FromStereo(name, s.left, s.right, true);
}

Recipe Theme(std::string name, std::function<Song()> make) {
  // Finishing keeps the sequence's length, which the score alone gives.
  const double seconds = static_cast<double>(Frames(LengthSeconds(make()))) / AudioClip::kSampleRate;
  return {name, [name, make] { return FinishTheme(name, make()); }, seconds};
}

// One voice of a theme: its sound, and per section letter the pattern it plays there
// (repeated to fill the section); a letter it has no pattern for is a rest.
struct Part {
  Track track;
  std::map<char, std::string> patterns;
};

// `form` names the sections in order ("AABA"); every section lasts `beats` beats.
Song Suite(double bpm, std::string_view form, int beats, std::vector<Part> parts) {
  Song song{bpm, {}, true};
  for (Part& p : parts) {
    const size_t steps = static_cast<size_t>(beats * p.track.stepsPerBeat);
    std::string all;
    for (char section : form) {
      auto it = p.patterns.find(section);
      std::vector<std::string> tokens;
      if (it != p.patterns.end())
        for (std::string& w : Words(it->second))
          if (w != "|") tokens.push_back(std::move(w));
      for (size_t i = 0; i < steps; ++i) all += (tokens.empty() ? std::string(".") : tokens[i % tokens.size()]) + ' ';
    }
    p.track.steps = std::move(all);
    song.tracks.push_back(std::move(p.track));
  }
  return song;
}

// Waltz in F for the title: music box over oom-pah-pah; the bridge turns to D minor.
Song MenuOne() {
  const char* chords = "F Dm Gm C7 F Am Bb C7";
  const char* bridge = "Dm Bb Gm A7 Dm Bb C C7";
  const std::string melody =
      "A4 - C5 - F5 - | E5 - D5 - A4 - | Bb4 - D5 - G5 - | F5 - E5 - - . |"
      "A4 C5 F5 - A5 - | G5 - E5 - C5 - | D5 - F5 - D5 Bb4 | C5 - - . Bb4 -";
  return Suite(104, "AaBAb", 24,
               {{Voice("", Mallet, 0.55, 0.15, 2), {{'A', melody}, {'a', melody}}},
                {Voice("", Bell, 0.1, 0.4, 2), {{'a', Transpose(melody, 12)}, {'b', Transpose(melody, 12)}}},
                {Voice("", Flute, 0.42, -0.1, 2),
                 {{'B', Arrange(bridge, "5 - - 3 - . | 8 - 5 - 3 - | 1 - 3 - 5 - | 3 - - - - .", 5)},
                  {'b', melody}}},
                {Voice("", RoundBass, 0.75, 0, 2),
                 {{'A', Arrange(chords, "1 - - - - .", 2)}, {'a', Arrange(chords, "1 - - 5 - .", 2)},
                  {'B', Arrange(bridge, "1 - - - - .", 2)}, {'b', Arrange(chords, "1 - - 5 - .", 2)}}},
                {Voice("", EPiano, 0.16, -0.35, 2),
                 {{'A', Arrange(chords, ". . 3+5+8 . 3+5+8 .", 3)}, {'a', Arrange(chords, ". . 3+5+8 . 3+5+8 .", 3)},
                  {'b', Arrange(chords, ". . 3+5+8 . 3+5+8 .", 3)}}},
                {Voice("", Harp, 0.22, 0.35, 2), {{'B', Arrange(bridge, "1 3 5 8 5 3", 3)}}},
                {Drums("", 0.5, 2), {{'A', "k . t . t . | k . t . t m"}, {'a', "k . t . t . | k . t . t m"},
                                     {'b', "k . t . t m | k . t m t m"}}},
                {Drums("", 0.35, 4), {{'A', "n n m n n n m n n n m n"}, {'a', "n n m n n n m n n n m n"},
                                      {'B', ". . m . . . m . . . m ."}, {'b', "n n m n n n m n n n m n"}}}});
}

// Easy groove in G: breathy flute, harp arpeggios; the bridge leans on E minor.
Song MenuTwo() {
  const char* chords = "G Em C D G Bm C D";
  const char* bridge = "Em C G D Em C Am D";
  const std::string melody =
      "B4 - D5 - - - G5 - | F#5 - E5 - D5 - B4 - | C5 - E5 - G5 - E5 - | F#5 - - - A5 - - . |"
      "G5 - F#5 G5 D5 - B4 - | D5 - B4 - F#4 - B4 - | E5 - D5 - C5 - E5 - | D5 - - - - . . .";
  return Suite(120, "AaBA", 32,
               {{Voice("", Flute, 0.5, 0.1, 2), {{'A', melody}}},
                {Voice("", Mallet, 0.45, 0.2, 2), {{'a', melody}}},
                {Voice("", Ocarina, 0.4, -0.1, 2),
                 {{'B', Arrange(bridge, "5 - - - 3 - 1 - | 8 - 5 - - - 3 -", 4)}}},
                {Voice("", Harp, 0.28, -0.4, 2),
                 {{'A', Arrange(chords, "1 5 8 5 3 5 8 5", 3)}, {'a', Arrange(chords, "1 5 8 5 3 5 8 5", 4)},
                  {'B', Arrange(bridge, "1 5 8 5 3 5 8 5", 3)}}},
                {Voice("", PluckBass, 0.7, 0, 2),
                 {{'A', Arrange(chords, "1 - . 1 - . 5 .", 2)}, {'a', Arrange(chords, "1 - . 1 - . 5 .", 2)},
                  {'B', Arrange(bridge, "1 - - - 5 - - .", 2)}}},
                {Voice("", SoftPad, 0.12, 0.3, 2),
                 {{'A', Arrange(chords, "1+3+5 - - - - - - .", 3)}, {'B', Arrange(bridge, "1+3+5 - - - - - - .", 3)}}},
                {Drums("", 0.5), {{'A', "k . h . t . h . k . h k t . h h"}, {'a', "k . h h t . h . k . h k t . h h"},
                                  {'B', "k . . . t . . . k . . . t . . ."}}}});
}

// Bouncy play theme in C: soft square lead, octave bass; the bridge sits on A minor.
Song GameOne() {
  const char* chords = "C G Am F C G F G";
  const char* bridge = "Am F C G Am F Dm G";
  const std::string melody =
      "E5 . E5 G5 - . E5 C5 | D5 - B4 - G4 - . . | C5 . C5 E5 - . C5 A4 | F5 - E5 - C5 - . . |"
      "G5 . G5 A5 G5 - E5 C5 | D5 - G5 - B4 - D5 - | C5 - A4 - F5 - E5 D5 | D5 - - - B4 - G4 .";
  return Suite(128, "AaBAb", 32,
               {{Voice("", SquareLead, 0.32, 0.1, 2), {{'A', melody}, {'b', melody}}},
                {Voice("", Mallet, 0.5, 0.15, 2), {{'a', melody}}},
                {Voice("", Bell, 0.1, 0.4, 2), {{'b', Transpose(melody, 12)}}},
                {Voice("", EPiano, 0.3, -0.1, 2),
                 {{'B', Arrange(bridge, "5 . 5 3 - . 1 . | 3 - 5 - 8 - . .", 4)}}},
                {Voice("", FunkBass, 0.5, 0, 2),
                 {{'A', Arrange(chords, "1 8 1 8 1 8 1 8", 2)}, {'a', Arrange(chords, "1 8 1 8 1 8 1 8", 2)},
                  {'B', Arrange(bridge, "1 . . 1 . . 5 .", 2)}, {'b', Arrange(chords, "1 8 1 8 1 8 1 8", 2)}}},
                {Voice("", SoftPad, 0.14, -0.3, 2),
                 {{'A', Arrange(chords, "3+5+8 - - - - - - .", 3)}, {'B', Arrange(bridge, "1+3+5 - - - - - - .", 3)},
                  {'b', Arrange(chords, "3+5+8 - - - - - - .", 3)}}},
                {Voice("", EPiano, 0.12, 0.35, 2),
                 {{'A', Arrange(chords, ". . 3+5 . . . 3+5 . | . . 3+5 . . 3+5 . .", 4)},
                  {'a', Arrange(chords, ". . 3+5 . . . 3+5 . | . . 3+5 . . 3+5 . .", 4)},
                  {'b', Arrange(chords, ". . 3+5 . . . 3+5 . | . . 3+5 . . 3+5 . .", 4)}}},
                {Drums("", 0.55), {{'A', "k . h . s . h . k . h . s . h k"}, {'a', "k . h h s . h . k . h h s . h k"},
                                   {'B', "k . . . s . . . k . . . s . . ."}, {'b', "k . h h s . h h k . h h s . o k"}}}});
}

// Playful minor tune: marimba line, funky bass, off-beat keys; the bridge lifts to C.
Song GameTwo() {
  const char* chords = "Am F C G Am F G E";
  const char* bridge = "F G C Am F G E E";
  const std::string melody =
      "A4 . C5 . E5 - D5 C5 | A4 - - . F4 - A4 - | G4 . C5 . E5 - D5 C5 | B4 - - . G4 - B4 - |"
      "C5 . E5 . A5 - G5 E5 | F5 - E5 - C5 - A4 - | B4 - D5 - G5 - F5 D5 | E5 - G#4 - B4 - - .";
  return Suite(124, "AaBA", 32,
               {{Voice("", Mallet, 0.6, 0.15, 2), {{'A', melody}}},
                {Voice("", SquareLead, 0.28, 0.1, 2), {{'a', melody}}},
                {Voice("", Flute, 0.45, -0.1, 2),
                 {{'B', Arrange(bridge, "3 - 5 - 8 - - . | 5 - 3 - 1 - - .", 5)}}},
                {Voice("", FunkBass, 0.55, 0, 2),
                 {{'A', Arrange(chords, "1 . 1 8 . 1 5 .", 2)}, {'a', Arrange(chords, "1 . 1 8 . 1 5 .", 2)},
                  {'B', Arrange(bridge, "1 - . 1 - . 5 .", 2)}}},
                {Voice("", EPiano, 0.13, -0.35, 2),
                 {{'A', Arrange(chords, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 3)},
                  {'a', Arrange(chords, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 3)}}},
                {Voice("", Harp, 0.2, 0.4, 2), {{'B', Arrange(bridge, "1 3 5 8 5 3 1 3", 3)}}},
                {Drums("", 0.55), {{'A', "k . h . c . h h k . h k c . h ."}, {'a', "k . h h c . h h k . h k c . h o"},
                                   {'B', "k . . . c . . . k . . . c . . h"}}}});
}

// Bonus levels: fast and sparkly in D, bells doubling the keys; a bridge on B minor.
Song Bonus() {
  const char* chords = "D A Bm G D A G A";
  const char* bridge = "Bm G D A Bm G E A";
  const std::string melody =
      "F#4 - A4 - D5 - A4 - | C#5 - B4 - A4 - E4 - | D5 - C#5 - B4 - F#4 - | G4 - B4 - D5 - - . |"
      "A4 - F#4 A4 D5 - F#5 - | E5 - C#5 - A4 - C#5 - | B4 - D5 - G4 - B4 - | A4 - - - C#5 - E5 .";
  return Suite(140, "AaBAb", 32,
               {{Voice("", EPiano, 0.45, 0.1, 2), {{'A', melody}, {'a', melody}, {'b', melody}}},
                {Voice("", Bell, 0.14, 0.3, 2), {{'a', Transpose(melody, 12)}, {'b', Transpose(melody, 12)}}},
                {Voice("", Mallet, 0.5, -0.1, 2),
                 {{'B', Arrange(bridge, "8 - 5 - 3 - 5 - | 1 - 3 - 5 - - .", 4)}}},
                {Voice("", Harp, 0.16, -0.45, 4),
                 {{'A', Arrange(chords, "1 3 5 8 5 3 1 3 5 8 5 3 1 3 5 8", 4)},
                  {'B', Arrange(bridge, "1 3 5 8 5 3 1 3 5 8 5 3 1 3 5 8", 4)},
                  {'b', Arrange(chords, "1 3 5 8 5 3 1 3 5 8 5 3 1 3 5 8", 4)}}},
                {Voice("", PluckBass, 0.7, 0, 2),
                 {{'A', Arrange(chords, "1 . 8 . 1 . 8 .", 2)}, {'a', Arrange(chords, "1 . 8 . 1 . 8 .", 2)},
                  {'B', Arrange(bridge, "1 - - . 1 - 5 .", 2)}, {'b', Arrange(chords, "1 . 8 . 1 . 8 .", 2)}}},
                {Drums("", 0.55), {{'A', "k . h . ks . h . k . h . ks . h o"}, {'a', "k h h . ks . h h k . h h ks . h o"},
                                   {'B', "k . . . ks . . . k . . . ks . . ."}, {'b', "k h h . ks . h h k . h h ks h o o"}}}});
}

// Dance break: four on the floor, off-beat hats and keys, a bouncing octave bass; the
// middle drops to hats and pads before the beat comes back.
Song Dance() {
  const char* chords = "C Am F G F G";  // ends on G so the loop falls home to C
  const char* drop = "Am F C G F G";
  const std::string melody =
      "E5 . G5 E5 C5 . D5 E5 | C5 . A4 . C5 E5 - . | F5 . E5 F5 A5 - F5 . |"
      "G5 - D5 . B4 . D5 . | A5 . G5 F5 C5 . F5 A5 | G5 - F5 . D5 . B4 .";
  return Suite(132, "AaBbAa", 24,
               {{Voice("", SquareLead, 0.3, 0.1, 2), {{'A', melody}, {'a', melody}}},
                {Voice("", Bell, 0.1, 0.35, 2), {{'a', Transpose(melody, 12)}}},
                {Voice("", Flute, 0.4, -0.15, 2),
                 {{'b', Arrange(drop, "5 - 3 - 1 - 3 - | 8 - - - 5 - - .", 5)}}},
                {Voice("", FunkBass, 0.55, 0, 2),
                 {{'A', Arrange(chords, "1 . 8 1 . 1 8 .", 2)}, {'a', Arrange(chords, "1 . 8 1 . 1 8 .", 2)},
                  {'b', Arrange(drop, "1 . 8 1 . 1 8 .", 2)}}},
                {Voice("", EPiano, 0.1, -0.35, 2),
                 {{'A', Arrange(chords, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 4)},
                  {'a', Arrange(chords, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 4)},
                  {'b', Arrange(drop, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 4)}}},
                {Voice("", SoftPad, 0.14, 0.3, 2),
                 {{'A', Arrange(chords, "1+3+5 - - - - - - .", 3)}, {'B', Arrange(drop, "1+3+5 - - - - - - .", 3)},
                  {'b', Arrange(drop, "1+3+5 - - - - - - .", 3)}}},
                {Drums("", 0.55), {{'A', "k . o . kc . o . k . o . kc . o h"}, {'a', "k . o . kc . o . k . o . kc . o h"},
                                   {'B', ". . h . . . h . . . h . . . h h"}, {'b', "k . o . c . o . k . o . c . o h"}}}});
}

}  // namespace

std::vector<Recipe> Themes() {
  return {Theme("theme_menu_1", MenuOne), Theme("theme_menu_2", MenuTwo), Theme("theme_game_1", GameOne),
          Theme("theme_game_2", GameTwo), Theme("theme_bonus", Bonus),
          Theme("dance", Dance)};
}

}  // namespace eng::recipes
