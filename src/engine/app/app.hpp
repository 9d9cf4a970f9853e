#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/runtime.hpp"

namespace eng {

struct AppOptions {
  bool headless = false;
  bool fullscreen = false;
  int frames = -1;             // stop after this many frames (-1: until quit)
  uint64_t seed = 1;
  std::string dataDir;         // where the store lives; empty: the user's data folder
  std::string inputScript;
  std::string dumpState;       // JSON of the object tree, written at the end
  std::string screenshot;      // PNG of one frame
  int screenshotFrame = -1;    // -1: the last frame
  int windowWidth = 540, windowHeight = 960;
  bool audio = true;
};

// A window (or none) that the main loop pumps and presents to. Provided by the render
// module; headless runs use NullPlatform.
class Platform {
 public:
  virtual ~Platform() = default;
  // Reads window and device events into the input queue; false once the user closed it.
  virtual bool PumpEvents() { return true; }
  // Draws the frame. Headless platforms skip it.
  virtual void Present() {}
  // Renders the current frame to a PNG file (works without a display where possible).
  virtual bool SaveScreenshot(const std::string& path) { return false; }
  // Seconds of real time since the last call, capped by the caller.
  virtual float FrameSeconds();
  virtual bool realTime() const { return false; }
};

// The main loop: fixed 1/60 s frames headless, real frame time in a window.
class App {
 public:
  explicit App(AppOptions o);
  ~App();
  static App* Current();

  AppOptions& options() { return opts_; }
  Runtime& runtime() { return *rt_; }
  void SetPlatform(std::unique_ptr<Platform> p) { platform_ = std::move(p); }
  Platform* platform() { return platform_.get(); }

  // Runs frames until quit or the frame limit; calls atEnd before tear-down. Returns the
  // process exit code.
  int Run(const std::function<void()>& atEnd = {});
  void Quit(int code = 0) { quit_ = true; exitCode_ = code; }
  bool quitting() const { return quit_; }
  // Pause and focus events of the device (window minimized or left).
  std::function<void(bool paused)> onPause;
  std::function<void(bool focused)> onFocus;
  // Called once per frame before the engine frame (for game-level hooks such as screenshots).
  std::function<void(uint64_t frame)> onFrame;

 private:
  AppOptions opts_;
  std::unique_ptr<Runtime> rt_;
  std::unique_ptr<Platform> platform_;
  bool quit_ = false;
  int exitCode_ = 0;
  App* prev_ = nullptr;
};

}  // namespace eng
