/*
 * Builds clips either from samples at hand or from a render function kept until the sound is
 * needed. Both kinds fill a shared State, whose rendered flag is stored with release only after
 * data is written, so a reader on another thread that sees the flag set can use data without a
 * lock.
 */
#include "engine/audio/audio_clip.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace eng {
namespace {

std::atomic<uint64_t> nextClipId{1};

int16_t ToPcm(float v) {
  if (!(v == v)) return 0;  // NaN
  // The NaN test has to come first because clamp would let NaN through. Scaling by 32767 maps 1.0
  // to 32767 and -1.0 to -32767, so neither end overflows.
  v = std::clamp(v, -1.0f, 1.0f);
  return static_cast<int16_t>(std::lround(v * 32767.0f));
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, std::vector<int16_t> samples, bool loopable)
    : name_(std::move(name)), state_(std::make_shared<State>()) {
  // Checked before the modulo below, which would divide by zero for 0 channels.
  if (channels != 1 && channels != 2) throw std::invalid_argument("AudioClip: 1 or 2 channels");
  if (samples.size() % static_cast<size_t>(channels) != 0) throw std::invalid_argument("AudioClip: partial frame");
  state_->id = nextClipId.fetch_add(1);
  state_->data = {channels, std::move(samples), loopable};
  state_->rendered.store(true, std::memory_order_release);
}

AudioClip AudioClip::FromMono(std::string name, std::span<const float> mono, bool loopable) {
  std::vector<int16_t> pcm(mono.size());
  std::transform(mono.begin(), mono.end(), pcm.begin(), ToPcm);
  return AudioClip(std::move(name), 1, std::move(pcm), loopable);
}

AudioClip AudioClip::FromStereo(std::string name, std::span<const float> left,
                                std::span<const float> right, bool loopable) {
  // The shorter side is padded with silence: 3 left and 2 right samples give 3 frames, the last
  // with 0 on the right.
  size_t frames = std::max(left.size(), right.size());
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = ToPcm(i < left.size() ? left[i] : 0.0f);
    pcm[2 * i + 1] = ToPcm(i < right.size() ? right[i] : 0.0f);
  }
  return AudioClip(std::move(name), 2, std::move(pcm), loopable);
}

AudioClip AudioClip::Deferred(std::string name, std::function<AudioClip()> render, double seconds) {
  AudioClip clip;
  clip.name_ = std::move(name);
  clip.state_ = std::make_shared<State>();
  clip.state_->id = nextClipId.fetch_add(1);
  clip.state_->render = std::move(render);
  clip.state_->knownSeconds = seconds;
  return clip;
}

void AudioClip::Render() const {
  // Threads that arrive together wait here for one rendering. If it throws, the flag stays unset
  // and the next call tries again.
  std::call_once(state_->once, [this] {
    AudioClip made = state_->render();
    // The result may itself be deferred, so its data must exist before it is taken.
    made.Pcm();
    // Samples are moved out only when no other clip shares them; otherwise they are copied.
    if (made.state_.use_count() == 1) {
      state_->data = std::move(made.state_->data);
    } else {
      state_->data = made.state_->data;
    }
    state_->render = nullptr;
    state_->rendered.store(true, std::memory_order_release);
  });
}

}  // namespace eng
