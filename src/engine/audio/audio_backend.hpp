#pragma once
#include <string_view>

#include "engine/audio/audio_clip.hpp"

namespace eng {

// Where sound goes: one music channel and a pool of one-shot effect channels.
// Volumes are 0..1. Clips must outlive their playing (library clips live for the process).
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view Name() const = 0;

  // Replaces whatever music was playing, from the start.
  virtual void PlayMusic(const AudioClip& clip, bool loop) = 0;
  virtual void PauseMusic() = 0;
  virtual void ResumeMusic() = 0;
  virtual void StopMusic() = 0;
  // Sounding now: false while paused and once a one-shot theme has ended.
  virtual bool IsMusicPlaying() const = 0;
  virtual bool IsMusicPaused() const = 0;
  // The clip last started, until it is stopped or runs out; nullptr otherwise.
  virtual const AudioClip* CurrentMusic() const = 0;
  virtual void SetMusicVolume(float volume) = 0;
  virtual float MusicVolume() const = 0;

  // Plays at EffectsVolume() * volumeScale; overlapping plays mix.
  virtual void PlayEffect(const AudioClip& clip, float volumeScale) = 0;
  virtual void StopAllEffects() = 0;
  virtual int PlayingEffects() const = 0;
  virtual void SetEffectsVolume(float volume) = 0;
  virtual float EffectsVolume() const = 0;

  // Once a frame; a device back end runs on its own clock and may ignore it.
  virtual void Update(double dtSeconds) {}
};

}  // namespace eng
