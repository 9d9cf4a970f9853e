/*
 * Drives the engine: each pass of Run pumps events, advances the runtime and the audio by one time
 * step, then presents, until quit, window close or the frame limit.
 */
#include "engine/app/app.hpp"

#include <chrono>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/time/time.hpp"

namespace eng {

namespace {
App* g_app = nullptr;
}

float Platform::FrameSeconds() { return Time::kHeadlessFrame; }

// Apps nest like a stack through prev_, so they must be destroyed in reverse order. The XOR gives
// cosmetic randomness its own seed (1 becomes 24300), apart from the main generator.
App::App(AppOptions o) : opts_(std::move(o)), rt_(std::make_unique<Runtime>()), prev_(g_app) {
  g_app = this;
  rt_->random.Seed(opts_.seed);
  rt_->cosmeticRandom.Seed(opts_.seed ^ 0x5EEDu);
  platform_ = std::make_unique<Platform>();
}

App::~App() {
  platform_.reset();
  rt_.reset();
  g_app = prev_;
}

App* App::Current() { return g_app; }

int App::Run(const std::function<void()>& atEnd) {
  uint64_t n = 0;
  while (!quit_) {
    if (opts_.frames >= 0 && n >= static_cast<uint64_t>(opts_.frames)) break;
    if (!platform_->PumpEvents()) break;
    float dt = platform_->realTime() ? platform_->FrameSeconds() : Time::kHeadlessFrame;
    if (onFrame) onFrame(rt_->clock.frame + 1);
    rt_->Frame(dt);
    // The audio back end keeps the music's clock; a device does it by itself, the silent one here.
    Audio::Get().Update(dt);
    ++n;
    // `n` was just raised, so screenshotFrame 1 means the first frame. The picture is saved before
    // Present.
    if (!opts_.screenshot.empty() && opts_.screenshotFrame >= 0 && n == static_cast<uint64_t>(opts_.screenshotFrame)) {
      if (!platform_->SaveScreenshot(opts_.screenshot)) log::Error("could not write screenshot {}", opts_.screenshot);
    }
    platform_->Present();
  }
  if (!opts_.screenshot.empty() && opts_.screenshotFrame < 0) {
    if (!platform_->SaveScreenshot(opts_.screenshot)) log::Error("could not write screenshot {}", opts_.screenshot);
  }
  if (atEnd) atEnd();
  return exitCode_;
}

}  // namespace eng
