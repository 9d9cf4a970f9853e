/*
 * Builds the whole WAV image in one string, a 44-byte header followed by the samples, and writes
 * it to disk in a single call.
 */
#include "engine/audio/wav_file.hpp"

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/log.hpp"

namespace eng {
namespace {

void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);  // little-endian
}

}  // namespace

bool WriteWav(const AudioClip& clip, const std::filesystem::path& path) {
  const uint32_t channels = static_cast<uint32_t>(clip.Channels());
  const uint32_t rate = static_cast<uint32_t>(clip.SampleRate());
  const uint32_t dataBytes = static_cast<uint32_t>(clip.Samples().size() * 2);
  std::string out = "RIFF";
  out.reserve(44 + dataBytes);
  // The RIFF size counts only what follows this field: 36 header bytes plus the samples.
  Put(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, channels, 2);
  Put(out, rate, 4);
  Put(out, rate * channels * 2, 4);
  Put(out, channels * 2, 2);
  Put(out, 16, 2);
  out += "data";
  Put(out, dataBytes, 4);
  // The cast keeps the bit pattern, so -2 becomes 0xFFFE and is stored as the bytes FE FF.
  for (int16_t s : clip.Samples()) Put(out, static_cast<uint16_t>(s), 2);
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing flushes the stream, so the check below also catches late write errors.
  file.close();
  if (!file) {
    log::Warn("audio: cannot write {}", path.string());
    return false;
  }
  return true;
}

}  // namespace eng
