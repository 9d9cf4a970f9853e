#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/app.hpp"
#include "engine/input/input.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/viewport.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace eng {

// The desktop window: the 9:16 logical screen letterboxed inside a resizable window, drawn
// by the software renderer at the window's pixel size and shown through a streaming
// texture. The mouse is one finger.
class SdlWindowPlatform : public Platform {
 public:
  struct Options {
    int width = 540, height = 960;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Slate Fable";
  };
  // Opens the window. When that fails (no display) the reason is logged, ok() is false and
  // the first PumpEvents ends the loop.
  explicit SdlWindowPlatform(const Options& o);
  explicit SdlWindowPlatform(const AppOptions& o);
  // Null when no window can be opened.
  static std::unique_ptr<SdlWindowPlatform> Create(const Options& o);
  ~SdlWindowPlatform() override;
  bool ok() const { return renderer_ != nullptr; }

  bool PumpEvents() override;
  void Present() override;
  bool SaveScreenshot(const std::string& path) override;
  float FrameSeconds() override;
  bool realTime() const override { return true; }

  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Where the logical screen sits in the window's drawable pixels.
  ViewportRect viewport() const;

 private:
  static Options FromApp(const AppOptions& o);
  void HandleEvent(const SDL_Event& e);
  void QueuePointer(Input::PointerAction a, int x, int y);
  void Pace();

  bool videoInit_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  std::unique_ptr<Canvas> canvas_;
  bool vsync_ = false;
  bool fullscreen_ = false;
  bool minimized_ = false;
  bool quit_ = false;
  bool pressed_ = false;  // as queued, ahead of what Input has seen
  Vec2 lastPointer_{};
  uint64_t lastFrame_ = 0;    // performance counter at the last FrameSeconds
  uint64_t nextPresent_ = 0;  // pacing deadline without vsync
  uint64_t lastPresent_ = 0;
  int fastPresents_ = 0;      // presents that returned too soon for a vsynced 60 Hz
};

// SDL key code -> engine key (Unknown for keys the game does not use).
Key KeyFromSdlKeycode(int32_t sdlKey);

}  // namespace eng
