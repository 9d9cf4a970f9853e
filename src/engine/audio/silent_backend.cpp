/*
 * Imitates playback without a device by keeping the music state and a list of started effects.
 * Time moves only in Update, which advances one clock for effects and a separate position for the
 * music. Effects are also logged with their volumes at the moment they start.
 */
#include "engine/audio/silent_backend.hpp"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

float Volume(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN reads as silent

}  // namespace

void SilentBackend::PlayMusic(const AudioClip& clip, bool loop) {
  music_ = &clip;
  loop_ = loop;
  paused_ = false;
  musicPosition_ = 0;
}

void SilentBackend::PauseMusic() {
  if (music_) paused_ = true;
}

void SilentBackend::ResumeMusic() { paused_ = false; }

void SilentBackend::StopMusic() {
  music_ = nullptr;
  paused_ = false;
  musicPosition_ = 0;
}

void SilentBackend::SetMusicVolume(float volume) { musicVolume_ = Volume(volume); }
void SilentBackend::SetEffectsVolume(float volume) { effectsVolume_ = Volume(volume); }

void SilentBackend::PlayEffect(const AudioClip& clip, float volumeScale) {
  float scale = Volume(volumeScale);
  log_.push_back({clip.Name(), scale, effectsVolume_ * scale});
  // No effect sounds this long; older ones are dropped without asking their length.
  constexpr double kLongestEffect = 60;
  // Pruning happens only when another effect starts; PlayingEffects filters out the finished ones
  // itself.
  std::erase_if(effects_, [this](const Sounding& s) { return clock_ - s.startedAt >= kLongestEffect; });
  effects_.push_back({clip, clock_});
}

int SilentBackend::PlayingEffects() const {
  int n = 0;
  for (const Sounding& s : effects_) n += clock_ - s.startedAt < s.clip.LengthSeconds() ? 1 : 0;
  return n;
}

void SilentBackend::Update(double dtSeconds) {
  if (dtSeconds <= 0) return;
  clock_ += dtSeconds;
  // The clock has already moved, so effects run on while music is paused or absent.
  if (!music_ || paused_) return;
  double length = music_->LengthSeconds();
  musicPosition_ += dtSeconds;
  if (musicPosition_ < length) return;
  if (loop_ && length > 0) {
    // The remainder keeps the overshoot: at 9.5 s of a 10 s loop, a 1 s step lands on 0.5.
    musicPosition_ = std::fmod(musicPosition_, length);
  } else {
    StopMusic();
  }
}

}  // namespace eng
