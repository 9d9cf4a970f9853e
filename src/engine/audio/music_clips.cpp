// Music themes: short loops, a melody over bass, harmony and a beat.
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

// Waltz in F for the title: music box over oom-pah-pah.
Song MenuOne() {
  const char* chords = "F Dm Gm C7 F Am Bb C7";
  return {104,
          {Voice("A4 - C5 - F5 - | E5 - D5 - A4 - | Bb4 - D5 - G5 - | F5 - E5 - - . |"
                 "A4 C5 F5 - A5 - | G5 - E5 - C5 - | D5 - F5 - D5 Bb4 | C5 - - . Bb4 -",
                 Mallet, 0.55, 0.15, 2),
           Voice(Transpose("A4 - C5 - F5 - | E5 - D5 - A4 - | Bb4 - D5 - G5 - | F5 - E5 - - . |"
                           "A4 C5 F5 - A5 - | G5 - E5 - C5 - | D5 - F5 - D5 Bb4 | C5 - - . Bb4 -", 12),
                 Bell, 0.08, 0.4, 2),
           Voice(Arrange(chords, "1 - - - - .", 2), RoundBass, 0.75, 0, 2),
           Voice(Arrange(chords, ". . 3+5+8 . 3+5+8 .", 3), EPiano, 0.16, -0.35, 2),
           Drums("k . t . t . | k . t . t m", 0.5, 2),
           Drums("n n m n n n m n n n m n", 0.35, 4)}};
}

// Easy groove in G: breathy flute, harp arpeggios.
Song MenuTwo() {
  const char* chords = "G Em C D G Bm C D";
  return {120,
          {Voice("B4 - D5 - - - G5 - | F#5 - E5 - D5 - B4 - | C5 - E5 - G5 - E5 - | F#5 - - - A5 - - . |"
                 "G5 - F#5 G5 D5 - B4 - | D5 - B4 - F#4 - B4 - | E5 - D5 - C5 - E5 - | D5 - - - - . . .",
                 Flute, 0.5, 0.1, 2),
           Voice(Arrange(chords, "1 5 8 5 3 5 8 5", 3), Harp, 0.28, -0.4, 2),
           Voice(Arrange(chords, "1 - . 1 - . 5 .", 2), PluckBass, 0.7, 0, 2),
           Voice(Arrange(chords, "1+3+5 - - - - - - .", 3), SoftPad, 0.12, 0.3, 2),
           Drums("k . h . t . h . k . h k t . h h", 0.5)}};
}

// Bouncy play theme in C: soft square lead, octave bass.
Song GameOne() {
  const char* chords = "C G Am F C G F G";
  return {128,
          {Voice("E5 . E5 G5 - . E5 C5 | D5 - B4 - G4 - . . | C5 . C5 E5 - . C5 A4 | F5 - E5 - C5 - . . |"
                 "G5 . G5 A5 G5 - E5 C5 | D5 - G5 - B4 - D5 - | C5 - A4 - F5 - E5 D5 | D5 - - - B4 - G4 .",
                 SquareLead, 0.32, 0.1, 2),
           Voice(Arrange(chords, "1 8 1 8 1 8 1 8", 2), FunkBass, 0.5, 0, 2),
           Voice(Arrange(chords, "3+5+8 - - - - - - .", 3), SoftPad, 0.14, -0.3, 2),
           Voice(Arrange(chords, ". . 3+5 . . . 3+5 . | . . 3+5 . . 3+5 . .", 4), EPiano, 0.12, 0.35, 2),
           Drums("k . h . s . h . k . h . s . h k", 0.55)}};
}

// Playful minor tune: marimba line, funky bass, off-beat keys.
Song GameTwo() {
  const char* chords = "Am F C G Am F G E";
  return {124,
          {Voice("A4 . C5 . E5 - D5 C5 | A4 - - . F4 - A4 - | G4 . C5 . E5 - D5 C5 | B4 - - . G4 - B4 - |"
                 "C5 . E5 . A5 - G5 E5 | F5 - E5 - C5 - A4 - | B4 - D5 - G5 - F5 D5 | E5 - G#4 - B4 - - .",
                 Mallet, 0.6, 0.15, 2),
           Voice(Arrange(chords, "1 . 1 8 . 1 5 .", 2), FunkBass, 0.55, 0, 2),
           Voice(Arrange(chords, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 3), EPiano, 0.13, -0.35, 2),
           Drums("k . h . c . h h k . h k c . h .", 0.55)}};
}

// Bonus levels: fast and sparkly in D, bells doubling the keys.
Song Bonus() {
  const char* chords = "D A Bm G D A G A";
  const char* melody =
      "F#4 - A4 - D5 - A4 - | C#5 - B4 - A4 - E4 - | D5 - C#5 - B4 - F#4 - | G4 - B4 - D5 - - . |"
      "A4 - F#4 A4 D5 - F#5 - | E5 - C#5 - A4 - C#5 - | B4 - D5 - G4 - B4 - | A4 - - - C#5 - E5 .";
  return {140,
          {Voice(melody, EPiano, 0.45, 0.1, 2),
           Voice(Transpose(melody, 12), Bell, 0.14, 0.3, 2),
           Voice(Arrange(chords, "1 3 5 8 5 3 1 3 5 8 5 3 1 3 5 8", 4), Harp, 0.16, -0.45, 4),
           Voice(Arrange(chords, "1 . 8 . 1 . 8 .", 2), PluckBass, 0.7, 0, 2),
           Drums("k . h . ks . h . k . h . ks . h o", 0.55)}};
}

// Dance break: four on the floor, off-beat hats and keys, a bouncing octave bass.
Song Dance() {
  const char* chords = "C Am F G F G";  // ends on G so the loop falls home to C
  return {132,
          {Voice("E5 . G5 E5 C5 . D5 E5 | C5 . A4 . C5 E5 - . | F5 . E5 F5 A5 - F5 . |"
                 "G5 - D5 . B4 . D5 . | A5 . G5 F5 C5 . F5 A5 | G5 - F5 . D5 . B4 .",
                 SquareLead, 0.3, 0.1, 2),
           Voice(Arrange(chords, "1 . 8 1 . 1 8 .", 2), FunkBass, 0.55, 0, 2),
           Voice(Arrange(chords, ". 3+5+8 . 3+5+8 . 3+5+8 . 3+5+8", 4), EPiano, 0.1, -0.35, 2),
           Voice(Arrange(chords, "1+3+5 - - - - - - .", 3), SoftPad, 0.1, 0.3, 2),
           Drums("k . o . kc . o . k . o . kc . o h", 0.55)}};
}

}  // namespace

std::vector<Recipe> Themes() {
  return {Theme("theme_menu_1", MenuOne), Theme("theme_menu_2", MenuTwo), Theme("theme_game_1", GameOne),
          Theme("theme_game_2", GameTwo), Theme("theme_bonus", Bonus),
          Theme("dance", Dance)};
}

}  // namespace eng::recipes
