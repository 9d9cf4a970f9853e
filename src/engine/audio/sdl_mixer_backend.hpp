#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.hpp"

struct Mix_Chunk;

namespace eng {

// SDL2_mixer on the default device (one at a time: the mixer is process-wide). Music is a raw
// chunk looping on a reserved channel, so themes need no files; effects share the others.
class SdlMixerBackend final : public AudioBackend {
 public:
  // nullptr (and a log line) if there is no usable audio device.
  static std::unique_ptr<SdlMixerBackend> Open();
  ~SdlMixerBackend() override;

  std::string_view Name() const override { return "sdl_mixer"; }
  void PlayMusic(const AudioClip& clip, bool loop) override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void StopMusic() override;
  bool IsMusicPlaying() const override;
  bool IsMusicPaused() const override;
  const AudioClip* CurrentMusic() const override;
  void SetMusicVolume(float volume) override;
  float MusicVolume() const override { return musicVolume_; }

  void PlayEffect(const AudioClip& clip, float volumeScale) override;
  void StopAllEffects() override;
  int PlayingEffects() const override;
  void SetEffectsVolume(float volume) override;
  float EffectsVolume() const override { return effectsVolume_; }

  static constexpr int kChannels = 24;  // channel 0 is the music's

 private:
  struct Converted {
    std::vector<int16_t> pcm;  // device layout: interleaved stereo
    Mix_Chunk* chunk = nullptr;
  };

  SdlMixerBackend() = default;
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  bool MusicSounding() const;

  std::unordered_map<uint64_t, Converted> chunks_;
  const AudioClip* music_ = nullptr;
  Mix_Chunk* musicChunk_ = nullptr;
  float musicVolume_ = 1, effectsVolume_ = 1;
  std::array<float, kChannels> channelScale_{};
};

// The SDL2_mixer back end when a device opens, else the silent one (and a log line).
std::unique_ptr<AudioBackend> MakeSdlMixerBackendOrSilent();

}  // namespace eng
