// The sound component against the silent audio back end, which records what it was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/audio/clip_library.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

using namespace game;

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrefs(&store);
    // Installing null puts the silent back end in place with an empty log, so no effect from an
    // earlier test is counted.
    eng::Audio::Install(nullptr);
  }
  void TearDown() override {
    eng::Audio::Install(nullptr);
    SetPrefs(nullptr);
  }
  // Switches are stored before the component starts, as on a real launch.
  SoundManager& Make(int sound = 1, int sfx = 1) {
    PrefInfo1::Get().SaveSound(sound);
    PrefInfo1::Get().SaveSfx(sfx);
    sm = rt.scene.CreateObject("SoundManager")->AddComponent<SoundManager>();
    // The component starts with the first frame, and only then has it taken over the stored
    // switches.
    rt.Frame(kDt);
    return *sm;
  }
  // Frames, with the silent back end's clock kept in step (the app drives a device's own).
  void Run(float seconds) {
    // The small allowance keeps rounding in the summed steps from adding one frame too many.
    for (float t = 0; t < seconds - 1e-4f; t += kDt) {
      rt.Frame(kDt);
      audio().Update(kDt);
    }
  }
  eng::Audio& audio() { return eng::Audio::Get(); }
  // The cast to a reference throws if another back end is installed, so a wrong setup stops the
  // test instead of giving false results.
  eng::SilentBackend& silent() { return dynamic_cast<eng::SilentBackend&>(audio().Backend()); }
  // The log must not be empty here: call this only after something has played.
  const eng::SilentBackend::PlayedEffect& Last() { return silent().EffectLog().back(); }
  static bool In(const std::vector<Clip>& list, Clip c) { return std::find(list.begin(), list.end(), c) != list.end(); }

  static constexpr float kDt = 1.0f / 60;
  eng::KeyValueStore store;
  eng::Runtime rt;
  SoundManager* sm = nullptr;
};

TEST_F(SoundTest, SwitchesDriveBothChannels) {
  struct Case { int sound, sfx; };
  for (auto c : {Case{1, 1}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << " sfx " << c.sfx);
    // All four cases run in one test, so the setup is repeated to give each a fresh audio system.
    // The matching DestroyImmediate at the end removes the manager before the next one is made.
    SetUp();
    auto& s = Make(c.sound, c.sfx);
    EXPECT_FLOAT_EQ(audio().MusicVolume(), static_cast<float>(c.sound));
    EXPECT_FLOAT_EQ(audio().EffectsVolume(), static_cast<float>(c.sfx));

    // Generic effects are dropped when the switch is off, so the log stays empty. Named ones below
    // are logged with volume 0.
    s.PlaySFX(s.coin, 1);
    EXPECT_EQ(silent().EffectLog().size(), c.sfx == 1 ? 1u : 0u);
    // Named effects fire anyway, silent on a muted channel, and leave the mute alone.
    s.EndChapter();
    EXPECT_EQ(Last().clip, "end_chapter");
    EXPECT_FLOAT_EQ(Last().volume, c.sfx == 1 ? 0.7f : 0.0f);

    // With music off no track is started at all, instead of one playing silently.
    for (auto theme : {&SoundManager::PlayMenuTheme, &SoundManager::PlayBonusTheme}) {
      (s.*theme)();
      EXPECT_EQ(audio().CurrentMusic() != nullptr, c.sound == 1);
      EXPECT_FLOAT_EQ(audio().MusicVolume(), c.sound == 1 ? 0.6f : 0.0f);
    }
    s.PlayGameTheme(true);
    s.PauseGameTheme();
    EXPECT_FLOAT_EQ(audio().MusicVolume(), c.sound == 1 ? 0.2f : 0.0f);
    // With music off, pausing is not noted either, so there is nothing to resume later.
    EXPECT_EQ(s.isPause, c.sound == 1);

    // Switching music on afterwards sets the volume but starts nothing.
    audio().StopMusic();
    PrefInfo1::Get().SaveSound(1);
    PrefInfo1::Get().SaveSfx(1);
    // UpdatePitch reads both switches again and sets the two channel volumes to 0 or 1.
    s.UpdatePitch();
    EXPECT_FLOAT_EQ(audio().MusicVolume(), 1);
    EXPECT_FLOAT_EQ(audio().EffectsVolume(), 1);
    EXPECT_EQ(audio().CurrentMusic(), nullptr);
    rt.scene.DestroyImmediate(sm->gameObject());
  }
}

TEST_F(SoundTest, NamedEffectsSetTheirLevelOnlyWhenNotMuted) {
  struct Case { void (SoundManager::*op)(); const char* clip; float level; };
  const Case cases[] = {
      {&SoundManager::ButtonSfx, "button", 1},     {&SoundManager::OpenGame, "unlock", 1},
      {&SoundManager::GameOver, "game_over", 1},   {&SoundManager::EndChapter, "end_chapter", 0.7f},
      {&SoundManager::StarAppear, "star_appear", 0.8f}, {&SoundManager::Alarm, "alarm", 0.5f},
      {&SoundManager::WaterDrop, "splash", 1},     {&SoundManager::Boom, "bomb", 1},
      {&SoundManager::CatchedThief, "catched_thief", 1}, {&SoundManager::Laugh, "laugh", 1},
  };
  auto& s = Make();
  // Starting at 0.3 shows that each effect sets its own level. Starting at 0 shows that a muted
  // channel is not turned up by it.
  for (float start : {0.3f, 0.0f}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.clip << " from " << start);
      audio().SetEffectsVolume(start);
      (s.*c.op)();
      EXPECT_EQ(Last().clip, c.clip);
      EXPECT_FLOAT_EQ(Last().volumeScale, 1);
      float level = start == 0 ? 0 : c.level;
      EXPECT_FLOAT_EQ(audio().EffectsVolume(), level);
      EXPECT_FLOAT_EQ(Last().volume, level);
    }
  }
  // The level sticks for later generic effects until something resets it.
  audio().SetEffectsVolume(1);
  s.StarAppear();
  s.PlaySFX(s.starFlyPop, 0.5f);
  // StarAppear left the channel at 0.8, so an effect at half scale sounds at 0.8 * 0.5 = 0.4.
  // UpdatePitch brings the channel back to 1, and the same call then gives 0.5.
  EXPECT_FLOAT_EQ(Last().volume, 0.4f);
  s.UpdatePitch();
  s.PlaySFX(s.starFlyPop, 0.5f);
  EXPECT_FLOAT_EQ(Last().volume, 0.5f);
}

TEST_F(SoundTest, SomeEffectsCutWhatIsSoundingAndOthersMix) {
  auto& s = Make();
  struct Case { void (SoundManager::*op)(); bool cuts; };
  for (auto c : {Case{&SoundManager::Slap, true}, Case{&SoundManager::GirlLaugh, true},
                 Case{&SoundManager::FireWorkFly, true}, Case{&SoundManager::CatchedThief, true},
                 Case{&SoundManager::Spring, false}, Case{&SoundManager::StickHurt, false}}) {
    audio().StopAllEffects();
    // Two coins are already sounding. An effect that cuts leaves only itself, one that mixes makes
    // three.
    s.Coin();
    s.Coin();
    (s.*c.op)();
    EXPECT_EQ(silent().PlayingEffects(), c.cuts ? 1 : 3);
  }
}

TEST_F(SoundTest, WhistleIsLoudEveryThirdCall) {
  auto& s = Make();
  std::vector<float> levels;
  for (int i = 0; i < 7; ++i) {
    s.Whistle();
    EXPECT_EQ(Last().clip, "whistle");
    levels.push_back(audio().EffectsVolume());
  }
  // Calls 1, 4 and 7 are loud and the two after each are quiet, so many whistles in a row do not
  // drown the rest.
  EXPECT_EQ(levels, (std::vector<float>{0.8f, 0.1f, 0.1f, 0.8f, 0.1f, 0.1f, 0.8f}));
  // Muted, the count still advances.
  audio().SetEffectsVolume(0);
  s.Whistle();
  // Seven calls above and this one make eight. The count going on while muted means the pattern
  // does not restart when sound returns.
  EXPECT_EQ(s.whistleRan, 8);
  EXPECT_FLOAT_EQ(audio().EffectsVolume(), 0);
}

TEST_F(SoundTest, StickNeverRepeatsTheLastAngryClip) {
  auto& s = Make();
  std::set<std::string> seen;
  std::string prev;
  for (int i = 0; i < 120; ++i) {
    s.Stick();
    const std::string& now = Last().clip;
    EXPECT_NE(now, prev) << "call " << i;
    ASSERT_GE(s.temp, 0);
    ASSERT_LT(s.temp, 3);
    // The index runs from 0 to 2 while the clip names run from 1 to 3.
    EXPECT_EQ(now, "stick_angry_" + std::to_string(s.temp + 1));
    seen.insert(now);
    prev = now;
  }
  // All three clips must turn up, or simply switching between two of them would pass the check
  // against repeats.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SoundTest, FuseSoundsAtMostOncePerSecond) {
  auto& s = Make();
  auto fuses = [&] {
    return std::count_if(silent().EffectLog().begin(), silent().EffectLog().end(),
                         [](auto& e) { return e.clip == "fuse"; });
  };
  s.FuseSFX();
  s.FuseSFX();
  EXPECT_EQ(fuses(), 1);
  EXPECT_FLOAT_EQ(Last().volumeScale, 0.5f);
  // At 0.9 seconds the fuse is still held back. The further 0.15 brings the time to 1.05, just
  // past the second.
  Run(0.9f);
  s.FuseSFX();
  EXPECT_EQ(fuses(), 1);
  Run(0.15f);
  EXPECT_TRUE(s.canPlayFUseSFX);
  s.FuseSFX();
  EXPECT_EQ(fuses(), 2);
}

TEST_F(SoundTest, DimmedThemeResumesUnlessOverwritten) {
  auto& s = Make();
  s.PlayGameTheme(true);
  EXPECT_FALSE(silent().MusicLoops());
  // Only the audio clock moves here and no frame runs, so the manager cannot step in and the
  // position is exactly 0.5.
  audio().Update(0.5);
  Clip track = audio().CurrentMusic();
  s.PauseGameTheme();
  EXPECT_EQ(audio().CurrentMusic(), track);
  EXPECT_TRUE(audio().IsMusicPlaying());

  s.PlayGameTheme(false);  // resume: same track, same place, still dim
  EXPECT_FALSE(s.isPause);
  EXPECT_EQ(audio().CurrentMusic(), track);
  EXPECT_DOUBLE_EQ(silent().MusicPosition(), 0.5);
  // Resuming does not restore the level: the track goes on at the dimmed 0.2, and only a fresh
  // start sets 0.6.
  EXPECT_FLOAT_EQ(audio().MusicVolume(), 0.2f);

  s.PauseGameTheme();
  s.PlayGameTheme(true);  // fresh track at the theme level
  EXPECT_DOUBLE_EQ(silent().MusicPosition(), 0);
  EXPECT_FLOAT_EQ(audio().MusicVolume(), 0.6f);

  s.PauseGameTheme();
  // While the pause flag is set, asking for the bonus theme continues the game theme.
  // UnPauseGameTheme clears the flag, which is why the second request below gets a real bonus
  // theme.
  s.PlayBonusTheme();  // resumes the dimmed game theme
  EXPECT_TRUE(In(s.gameThemes, audio().CurrentMusic()));
  s.PauseGameTheme();
  s.UnPauseGameTheme();
  s.PlayBonusTheme();  // coin level start: always a fresh bonus theme
  EXPECT_TRUE(In(s.bonusLevelThemes, audio().CurrentMusic()));
  EXPECT_TRUE(silent().MusicLoops());
  EXPECT_FLOAT_EQ(audio().MusicVolume(), 0.6f);
}

TEST_F(SoundTest, PausePanelFreezesMusicAndClicks) {
  auto& s = Make();
  s.PlayMenuTheme();
  // EndChapter leaves the effects channel at 0.7 with its clip still sounding. The pause must then
  // cut that clip, bring the channel back to 1 and play the button alone.
  s.EndChapter();
  s.PauseSound();
  EXPECT_EQ(Last().clip, "button");
  EXPECT_FLOAT_EQ(audio().EffectsVolume(), 1);
  EXPECT_EQ(silent().PlayingEffects(), 1);
  EXPECT_TRUE(audio().IsMusicPaused());
  s.ContinueSound();
  EXPECT_TRUE(audio().IsMusicPlaying());
}

TEST_F(SoundTest, GameThemesFollowEachOtherUntilTheMenuTheme) {
  auto& s = Make();
  s.PlayGameTheme(true);
  Clip track = audio().CurrentMusic();
  Run(2.5f);  // still playing: left alone
  EXPECT_EQ(audio().CurrentMusic(), track);
  // A position near 2.5 shows that the track ran through; a restart would have put it back near 0.
  EXPECT_NEAR(silent().MusicPosition(), 2.5, 0.05);
  audio().StopMusic();  // the track ran out
  // The manager looks for a finished track about once a second, so slightly more than a second is
  // enough for it to start the next one.
  Run(1.05f);
  EXPECT_TRUE(In(s.gameThemes, audio().CurrentMusic()));
  EXPECT_LT(silent().MusicPosition(), 1.05);
  audio().StopMusic();  // and the new one is followed as well
  Run(1.05f);
  EXPECT_TRUE(In(s.gameThemes, audio().CurrentMusic()));

  s.PlayMenuTheme();
  EXPECT_TRUE(In(s.menuThemes, audio().CurrentMusic()));
  EXPECT_TRUE(silent().MusicLoops());
  // Menu themes loop and are not followed. Three seconds are several of those checks, and none of
  // them may start a game theme.
  audio().StopMusic();
  Run(3);
  EXPECT_EQ(audio().CurrentMusic(), nullptr);
}

TEST_F(SoundTest, ThemesAndCoinsArePickedFromTheirLists) {
  auto& s = Make();
  struct Case { std::function<void()> play; const std::vector<Clip>* list; };
  // The bonus case clears the pause flag first, so each call picks a theme and does not resume
  // one.
  for (auto& c : {Case{[&] { s.PlayMenuTheme(); }, &s.menuThemes},
                  Case{[&] { s.PlayGameTheme(true); }, &s.gameThemes},
                  Case{[&] { s.UnPauseGameTheme(); s.PlayBonusTheme(); }, &s.bonusLevelThemes}}) {
    std::set<Clip> seen;
    for (int i = 0; i < 40; ++i) {
      c.play();
      ASSERT_TRUE(In(*c.list, audio().CurrentMusic()));
      seen.insert(audio().CurrentMusic());
    }
    // Forty picks are enough for every track of a list to come up, so an entry that is never
    // chosen would be noticed.
    EXPECT_EQ(seen.size(), c.list->size());
  }
  s.CoinSFX();
  EXPECT_EQ(Last().clip, "coin");
  // The switch is only stored and UpdatePitch is not called, so the effects have to read it each
  // time they play.
  PrefInfo1::Get().SaveSfx(0);
  size_t n = silent().EffectLog().size();
  s.CoinSFX();
  s.PlayRandomSFX(s.sliceSFXs, 1);
  EXPECT_EQ(silent().EffectLog().size(), n);
}

}  // namespace

namespace {

// Loudness as the player hears it: the clip's RMS over its whole length, times its level.
double HeardRms(Clip clip, double level) {
  // Dividing by 32768 brings 16-bit samples into the range -1 to 1. The mean is taken over the
  // whole clip, so silence at its ends lowers the result.
  double sum = 0;
  for (int16_t s : clip->Samples()) sum += (s / 32768.0) * (s / 32768.0);
  return level * std::sqrt(sum / static_cast<double>(clip->Samples().size()));
}
// The factor 20 is for ratios of amplitude: twice the amplitude is about 6 dB, and 3 dB is about
// 1.41 times.
double Db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace

// The swipe and the cut are the game's answer to the player's finger: each stands at least
// 3 dB above every in-game theme as the effects and music channels play them.
TEST_F(SoundTest, SwipeAndCutStandThreeDecibelsAboveTheInGameMusic) {
  SoundManager& s = Make();
  // This is a copy, so adding the rope cut does not change the manager's own list.
  std::vector<Clip> cuts = s.sliceSFXs;
  cuts.push_back(eng::ClipLibrary::Get("rope_cut"));
  for (Clip theme : s.gameThemes) {
    // The theme counts at the level it is played at and the cuts below at full level 1. Raising
    // kThemeVolume or adding a louder theme can therefore make this test fail.
    const double music = HeardRms(theme, SoundManager::kThemeVolume);
    for (Clip cut : cuts) {
      const double margin = Db(HeardRms(cut, 1) / music);
      EXPECT_GE(margin, 3.0) << cut->Name() << " over " << theme->Name() << ": " << margin << " dB";
    }
  }
}
