#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "engine/audio/audio_backend.hpp"

namespace eng {

// What the game calls to make sound. Null clips are ignored (with a warning), so a missing
// library name never stops play. Main thread only.
class Audio {
 public:
  explicit Audio(std::unique_ptr<AudioBackend> backend = nullptr);  // null: silent

  // The facade in use; silent until the app installs a device back end.
  static Audio& Get();
  // Swaps the back end of Get(), carrying the volumes across; null goes back to silent.
  static void Install(std::unique_ptr<AudioBackend> backend);

  void PlayMusic(const AudioClip* clip, bool loop = true);
  void PlayMusic(std::string_view libraryName, bool loop = true);
  void PauseMusic() { backend_->PauseMusic(); }
  void ResumeMusic() { backend_->ResumeMusic(); }
  void StopMusic() { backend_->StopMusic(); }
  void SetMusicVolume(float volume) { backend_->SetMusicVolume(volume); }
  float MusicVolume() const { return backend_->MusicVolume(); }
  bool IsMusicPlaying() const { return backend_->IsMusicPlaying(); }
  bool IsMusicPaused() const { return backend_->IsMusicPaused(); }
  const AudioClip* CurrentMusic() const { return backend_->CurrentMusic(); }

  void PlayEffect(const AudioClip* clip, float volumeScale = 1.0f);
  void PlayEffect(std::string_view libraryName, float volumeScale = 1.0f);
  void StopAllEffects() { backend_->StopAllEffects(); }
  void SetEffectsVolume(float volume) { backend_->SetEffectsVolume(volume); }
  float EffectsVolume() const { return backend_->EffectsVolume(); }

  // Told of every effect played, whatever its volume (the game pairs sounds with visible
  // cues). One listener; main thread.
  std::function<void(const AudioClip& clip)> onEffect;

  void Update(double dtSeconds) { backend_->Update(dtSeconds); }
  AudioBackend& Backend() { return *backend_; }

 private:
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace eng
