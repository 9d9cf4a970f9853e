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
  effects_.push_back(clip.LengthSeconds());
}

void SilentBackend::Update(double dtSeconds) {
  if (dtSeconds <= 0) return;
  for (double& left : effects_) left -= dtSeconds;
  std::erase_if(effects_, [](double left) { return left <= 0; });
  if (!music_ || paused_) return;
  double length = music_->LengthSeconds();
  musicPosition_ += dtSeconds;
  if (musicPosition_ < length) return;
  if (loop_ && length > 0) {
    musicPosition_ = std::fmod(musicPosition_, length);
  } else {
    StopMusic();
  }
}

}  // namespace eng
