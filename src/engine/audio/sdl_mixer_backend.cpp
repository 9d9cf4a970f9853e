/*
 * Plays clips through SDL2_mixer, with music on channel 0 and effects sharing the other channels.
 * Open() brings up SDL audio, the device and the channel layout in that order and undoes its steps
 * on failure, so an instance exists only once the device has the expected format. PlayMusic and
 * PlayEffect both get their sound from ChunkFor, which converts a clip once and caches it by id.
 * Whether music still sounds is asked of the mixer, so a track that ends by itself needs no
 * callback.
 */
#include "engine/audio/sdl_mixer_backend.hpp"

#include "engine/audio/clip_library.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/silent_backend.hpp"
#include "engine/core/log.hpp"

namespace eng {
namespace {

constexpr int kMusicChannel = 0;
constexpr int kEffectsGroup = 1;

// NaN fails the comparison and becomes 0, so it never reaches lround.
float Volume(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }
// Maps 0..1 to the mixer's 0..128, so 0.5 becomes 64.
int MixVolume(float v) { return static_cast<int>(std::lround(Volume(v) * MIX_MAX_VOLUME)); }

}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warn("audio: SDL audio unavailable ({})", SDL_GetError());
    return nullptr;
  }
  // No format changes allowed: SDL converts for the device, and our raw chunks keep their layout.
  if (Mix_OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    log::Warn("audio: cannot open the audio device ({})", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // The raw chunks are handed over unconverted, so another rate, format or channel count would
  // play them at the wrong speed or as noise.
  if (!Mix_QuerySpec(&rate, &format, &channels) || rate != AudioClip::kSampleRate || format != AUDIO_S16SYS ||
      channels != 2) {
    log::Warn("audio: device opened as {} Hz, format {:#x}, {} channels; not usable", rate, format, channels);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  // Reserving channel 0 keeps it out of automatic channel picks; the group then covers channels 1
  // to 23, so finding or halting an effect cannot touch the music.
  Mix_ReserveChannels(1);
  Mix_GroupChannels(1, kChannels - 1, kEffectsGroup);
  log::Info("audio: {} via SDL2_mixer", SDL_GetCurrentAudioDriver());
  ClipLibrary::Shared().PrepareInBackground();
  return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend());
}

SdlMixerBackend::~SdlMixerBackend() {
  // Playback must end before the chunks go, because the mixer reads their samples from its own
  // thread. The sample vectors are freed last, with chunks_, after this body has run.
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  for (auto& [id, c] : chunks_) Mix_FreeChunk(c.chunk);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Returns null when the clip is empty or cannot be loaded, and such results are not cached. Other
// chunks stay valid until the destructor, as no entry is removed earlier.
Mix_Chunk* SdlMixerBackend::ChunkFor(const AudioClip& clip) {
  auto it = chunks_.find(clip.Id());
  if (it != chunks_.end()) return it->second.chunk;
  Converted c;
  auto samples = clip.Samples();
  if (clip.Channels() == 2) {
    c.pcm.assign(samples.begin(), samples.end());
  } else {
    c.pcm.reserve(samples.size() * 2);
    // Each mono sample goes to both sides: 5, -3 becomes 5, 5, -3, -3.
    for (int16_t s : samples) c.pcm.insert(c.pcm.end(), {s, s});
  }
  if (c.pcm.empty()) return nullptr;
  // The chunk only points at the samples and does not copy them, so the vector must live as long
  // as the chunk and must not be resized.
  c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()),
                              static_cast<Uint32>(c.pcm.size() * sizeof(int16_t)));
  if (!c.chunk) {
    log::Warn("audio: cannot load clip '{}' ({})", clip.Name(), Mix_GetError());
    return nullptr;
  }
  // The vector's buffer does not move when the entry moves into the map.
  return chunks_.emplace(clip.Id(), std::move(c)).first->second.chunk;
}

void SdlMixerBackend::PlayMusic(const AudioClip& clip, bool loop) {
  // Stopping first means that a clip that fails to load or play leaves silence, not the previous
  // track.
  StopMusic();
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  Mix_Volume(kMusicChannel, MixVolume(musicVolume_));
  // The mixer takes a count of extra repeats: -1 loops forever, 0 plays once.
  if (Mix_PlayChannel(kMusicChannel, chunk, loop ? -1 : 0) < 0) {
    log::Warn("audio: cannot play '{}' ({})", clip.Name(), Mix_GetError());
    return;
  }
  // A channel paused before keeps its pause flag through a new play.
  Mix_Resume(kMusicChannel);
  // Only the address is kept, so the clip must outlive its time as current music.
  music_ = &clip;
  musicChunk_ = chunk;
}

void SdlMixerBackend::PauseMusic() { Mix_Pause(kMusicChannel); }
void SdlMixerBackend::ResumeMusic() { Mix_Resume(kMusicChannel); }

void SdlMixerBackend::StopMusic() {
  Mix_HaltChannel(kMusicChannel);
  music_ = nullptr;
  musicChunk_ = nullptr;
}

bool SdlMixerBackend::MusicSounding() const {
  // Mix_Playing also counts a paused channel, which is why the two queries below check the pause
  // flag separately. Once a track has ended this is false, even though music_ is still set.
  return musicChunk_ && Mix_Playing(kMusicChannel) && Mix_GetChunk(kMusicChannel) == musicChunk_;
}

bool SdlMixerBackend::IsMusicPlaying() const { return MusicSounding() && !Mix_Paused(kMusicChannel); }
bool SdlMixerBackend::IsMusicPaused() const { return MusicSounding() && Mix_Paused(kMusicChannel); }
const AudioClip* SdlMixerBackend::CurrentMusic() const { return MusicSounding() ? music_ : nullptr; }

void SdlMixerBackend::SetMusicVolume(float volume) {
  musicVolume_ = Volume(volume);
  Mix_Volume(kMusicChannel, MixVolume(musicVolume_));
}

void SdlMixerBackend::PlayEffect(const AudioClip& clip, float volumeScale) {
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  int channel = Mix_GroupAvailable(kEffectsGroup);
  if (channel < 0) {
    // All busy: the oldest effect has mostly rung out, so it gives way.
    channel = Mix_GroupOldest(kEffectsGroup);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
  }
  // Volume first, on the channel we chose, so the first samples are already at the right level.
  channelScale_[channel] = Volume(volumeScale);
  Mix_Volume(channel, MixVolume(effectsVolume_ * channelScale_[channel]));
  Mix_PlayChannel(channel, chunk, 0);
}

void SdlMixerBackend::StopAllEffects() { Mix_HaltGroup(kEffectsGroup); }

int SdlMixerBackend::PlayingEffects() const {
  int n = 0;
  for (int ch = 1; ch < kChannels; ++ch) n += Mix_Playing(ch) ? 1 : 0;
  return n;
}

void SdlMixerBackend::SetEffectsVolume(float volume) {
  effectsVolume_ = Volume(volume);
  // A channel that has not been used yet has scale 0 and gets level 0 here; PlayEffect sets its
  // real level before playing.
  for (int ch = 1; ch < kChannels; ++ch) Mix_Volume(ch, MixVolume(effectsVolume_ * channelScale_[ch]));
}

std::unique_ptr<AudioBackend> MakeSdlMixerBackendOrSilent() {
  if (auto sdl = SdlMixerBackend::Open()) return sdl;
  log::Warn("audio: playing silently");
  return std::make_unique<SilentBackend>();
}

}  // namespace eng
