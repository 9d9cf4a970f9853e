#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace eng {

// Immutable 16-bit PCM at 44100 Hz, mono or stereo (interleaved L, R). A deferred clip is
// rendered on first use of its sound, so naming clips (and holding pointers) costs nothing.
class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;

  // Throws std::invalid_argument unless channels is 1 or 2 and samples hold whole frames.
  AudioClip(std::string name, int channels, std::vector<int16_t> samples, bool loopable = false);
  // Float input in [-1, 1]; anything beyond is clamped.
  static AudioClip FromMono(std::string name, std::span<const float> mono, bool loopable = false);
  static AudioClip FromStereo(std::string name, std::span<const float> left,
                              std::span<const float> right, bool loopable = false);
  // `render` runs once, on whichever thread first needs the sound; the name stays this one.
  // `seconds`, when the description gives it (>= 0), answers LengthSeconds without rendering
  // and must equal the rendered length.
  static AudioClip Deferred(std::string name, std::function<AudioClip()> render, double seconds = -1);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return kSampleRate; }
  int Channels() const { return Pcm().channels; }
  size_t FrameCount() const { return Pcm().samples.size() / static_cast<size_t>(Pcm().channels); }
  // Renders a deferred clip only when its description does not give the length.
  double LengthSeconds() const {
    if (!IsRendered() && state_->knownSeconds >= 0) return state_->knownSeconds;
    return static_cast<double>(FrameCount()) / kSampleRate;
  }
  std::span<const int16_t> Samples() const { return Pcm().samples; }
  int16_t Sample(size_t frame, int channel) const { return Pcm().samples[frame * Pcm().channels + channel]; }
  // Made to repeat without a seam (music themes, the fuse hiss).
  bool Loopable() const { return Pcm().loopable; }
  bool IsRendered() const { return state_->rendered.load(std::memory_order_acquire); }
  bool LengthDescribed() const { return state_->knownSeconds >= 0; }
  // Unique per clip (copies share it: same data), so back ends can cache conversions.
  uint64_t Id() const { return state_->id; }

 private:
  struct Data {
    int channels = 1;
    std::vector<int16_t> samples;
    bool loopable = false;
  };
  struct State {
    uint64_t id = 0;
    std::function<AudioClip()> render;
    std::once_flag once;
    std::atomic<bool> rendered{false};
    double knownSeconds = -1;
    Data data;
  };

  AudioClip() = default;
  const Data& Pcm() const {
    if (!IsRendered()) Render();
    return state_->data;
  }
  void Render() const;

  std::string name_;
  std::shared_ptr<State> state_;
};

}  // namespace eng
