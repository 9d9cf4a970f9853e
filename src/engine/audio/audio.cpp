/*
 * Routes the game's sound calls to one replaceable back end, starting with a silent one. Clips
 * given by name are looked up in ClipLibrary and join the pointer versions, which handle null,
 * play, and record a trace event.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>

#include "engine/audio/clip_library.hpp"
#include "engine/audio/silent_backend.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"

namespace eng {

Audio::Audio(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<SilentBackend>()) {}

Audio& Audio::Get() {
  static Audio current;
  return current;
}

// Volumes are read from the old back end before it is stopped and destroyed by the assignment.
// Music that was playing is not restarted on the new one.
void Audio::Install(std::unique_ptr<AudioBackend> backend) {
  Audio& audio = Get();
  if (!backend) backend = std::make_unique<SilentBackend>();
  backend->SetMusicVolume(audio.backend_->MusicVolume());
  backend->SetEffectsVolume(audio.backend_->EffectsVolume());
  audio.backend_->StopMusic();
  audio.backend_->StopAllEffects();
  audio.backend_ = std::move(backend);
}

void Audio::PlayMusic(const AudioClip* clip, bool loop) {
  if (!clip) {
    log::Warn("audio: PlayMusic without a clip");
    return;
  }
  backend_->PlayMusic(*clip, loop);
  Trace::Event("sound", [&] { return Json{{"clip", clip->Name()}, {"channel", "music"}, {"volume", MusicVolume()}}; });
}

void Audio::PlayMusic(std::string_view libraryName, bool loop) { PlayMusic(ClipLibrary::Get(libraryName), loop); }

void Audio::PlayEffect(const AudioClip* clip, float volumeScale) {
  if (!clip) {
    log::Warn("audio: PlayEffect without a clip");
    return;
  }
  backend_->PlayEffect(*clip, volumeScale);
  if (onEffect) onEffect(*clip);
  Trace::Event("sound", [&] {
    // Limits the traced scale to 0 to 1: with effects volume 0.5, a scale of 3 is traced as 0.5.
    // The back end gets the raw value.
    const float scale = volumeScale > 0 ? std::min(volumeScale, 1.0f) : 0.0f;
    return Json{{"clip", clip->Name()}, {"channel", "effects"}, {"volume", EffectsVolume() * scale}};
  });
}

void Audio::PlayEffect(std::string_view libraryName, float volumeScale) {
  PlayEffect(ClipLibrary::Get(libraryName), volumeScale);
}

}  // namespace eng
