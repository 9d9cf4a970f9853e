#pragma once
#include <filesystem>

#include "engine/audio/audio_clip.hpp"

namespace eng {

// 16-bit PCM RIFF/WAVE, for listening to and measuring clips outside the game.
// False (and a log line) if the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& path);

}  // namespace eng
