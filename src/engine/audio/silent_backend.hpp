#pragma once
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_clip.hpp"

namespace eng {

// No device: keeps the state a player would hear, on the clock given to Update, so headless
// runs and tests see the same playing/paused/ended transitions as a device would give.
class SilentBackend final : public AudioBackend {
 public:
  struct PlayedEffect {
    std::string clip;
    float volumeScale;
    float volume;  // what it sounded at: effects volume times the scale
  };

  std::string_view Name() const override { return "silent"; }
  void PlayMusic(const AudioClip& clip, bool loop) override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void StopMusic() override;
  bool IsMusicPlaying() const override { return music_ && !paused_; }
  bool IsMusicPaused() const override { return music_ && paused_; }
  const AudioClip* CurrentMusic() const override { return music_; }
  void SetMusicVolume(float volume) override;
  float MusicVolume() const override { return musicVolume_; }

  void PlayEffect(const AudioClip& clip, float volumeScale) override;
  void StopAllEffects() override { effects_.clear(); }
  // Asks the effects' lengths only here, so a run that never asks synthesizes nothing.
  int PlayingEffects() const override;
  void SetEffectsVolume(float volume) override;
  float EffectsVolume() const override { return effectsVolume_; }

  void Update(double dtSeconds) override;

  // Seconds into the current music (wraps when looping).
  double MusicPosition() const { return musicPosition_; }
  bool MusicLoops() const { return loop_; }
  const std::vector<PlayedEffect>& EffectLog() const { return log_; }
  void ClearEffectLog() { log_.clear(); }

 private:
  const AudioClip* music_ = nullptr;
  bool loop_ = false, paused_ = false;
  double musicPosition_ = 0;
  float musicVolume_ = 1, effectsVolume_ = 1;
  struct Sounding {
    AudioClip clip;  // a copy shares the sound, and outlives the caller's
    double startedAt;
  };
  double clock_ = 0;              // seconds of Update since the back end began
  std::vector<Sounding> effects_;  // started within kLongestEffect
  std::vector<PlayedEffect> log_;
};

}  // namespace eng
