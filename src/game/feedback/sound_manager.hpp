#pragma once
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"

namespace game {

using Clip = const eng::AudioClip*;

// The game's one sound component: a music channel (eng::Audio's music) and an effects
// channel (its one-shots). The player's two switches live in the progress store and are
// applied as the channels' volumes.
class SoundManager : public eng::Component {
  SF_COMPONENT(SoundManager)
 public:
  static inline SoundManager* Instance = nullptr;

  // Theme and dimmed music levels.
  static constexpr float kThemeVolume = 0.6f;
  static constexpr float kPauseVolume = 0.2f;

  Clip button = nullptr, openGame = nullptr, winGame = nullptr, gameOver = nullptr, jingleSFX = nullptr,
       fuseSFX = nullptr, respawnSFX = nullptr, fireWork = nullptr, fireWorkFly = nullptr,
       fireWorkAcive = nullptr, endChapter = nullptr, starAppear = nullptr, coin = nullptr, objVObj = nullptr,
       spring = nullptr, objVBallon = nullptr, teleport = nullptr, water = nullptr, boom = nullptr,
       alarm = nullptr, girlLaugh = nullptr, slap = nullptr, falling = nullptr, dance = nullptr,
       fireworkSFX = nullptr, bonusLevel = nullptr, clap = nullptr, winBonusLevel = nullptr,
       starFlyPop = nullptr;
  // The effects channel's own clip (restarted by ContinueGameSound, cleared by Stop).
  Clip sfxClip = nullptr;
  std::vector<Clip> menuThemes, gameThemes, bonusLevelThemes, coins, stars, pinKnockSFXs, sliceSFXs,
      readySliceSFXs;
  std::vector<Clip> stickAudio;  // laugh, caught thief, hurt, whistle
  std::vector<Clip> stickAngry;  // at least three

  bool canPlayFUseSFX = true;
  int whistleRan = 0;
  int temp = -1;  // last pick of RandomStick
  bool isPause = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Fills the clip fields from the synthesized library.
  void LoadDefaultClips();

  // Generic effects: nothing unless the effects switch is on.
  void PlaySFX(Clip clip, float volume);
  void PlayRandomSFX(const std::vector<Clip>& list, float volume);
  void CoinSFX();

  // Named effects.
  void ButtonSfx();
  void OpenGame();
  void WinGame();
  void GameOver();
  void JingleBell();
  void FireWork();
  void FireWorkFly();
  void FireWorkActive();
  void EndChapter();
  void StarAppear();
  void Coin();
  void ObjVObj();
  void Spring();
  void WaterDrop();
  void Boom();
  void Balloon();
  void Teleport();
  void Falling();
  void Alarm();
  void Slap();
  void GirlLaugh();
  void CatchedThief();
  void Laugh();
  void StickHurt();
  void Whistle();
  void Stick();
  // Uniform in [min, max) but never the previous pick; stored in temp.
  int RandomStick(int min, int max);

  // Fired at the channel's current volume.
  void Respawn();
  void PlayFireWork();
  // The win sequence's firework burst: fireworkSFX at 0.8.
  void PlayFirework();
  void FuseSFX();
  void ResetFuse();

  // Music.
  float MusicVolume() const;
  void SetMusicVolume(float v);
  void SetVol(float vol) { SetMusicVolume(vol); }
  void PlayMenuTheme();
  void PlayGameTheme(bool overwrite);
  void PlayBonusTheme();
  void PauseGameTheme();
  void UnPauseGameTheme();
  void StopMusic();
  void PlayMusic();
  void Ads();

  // Switches and pause.
  void UpdatePitch();
  void PauseSound();
  void ContinueSound();
  void ContinueGameSound();
  void StopSFX();
  void Stop();

 private:
  void Named(float level, Clip clip);
  void PlayTheme(const std::vector<Clip>& list, bool loop);
  eng::Routine GameThemeCheck();

  eng::RoutineHandle themeCheck_;
  bool musicLoop_ = true;
  bool frozen_ = false;  // music held by PauseSound
};

}  // namespace game
