/*
 * Runs the game in an SDL window. PumpEvents turns SDL events into queued input and pause or focus
 * callbacks; Present draws a frame into a canvas of the viewport's size, copies it through a
 * texture and then lets Pace hold the frame rate. The viewport links the two halves: it places the
 * picture and also maps the mouse back to logical coordinates. A renderer is the sign of a working
 * window, so a constructor that stops early leaves an object whose PumpEvents and Present do
 * nothing.
 */
#include "engine/platform/sdl_window_platform.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/screen.hpp"
#include "engine/render/render_system.hpp"

namespace eng {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;

void NotifyPause(bool paused) {
  if (App* a = App::Current(); a && a->onPause) a->onPause(paused);
}
void NotifyFocus(bool focused) {
  if (App* a = App::Current(); a && a->onFocus) a->onFocus(focused);
}
}  // namespace

Key KeyFromSdlKeycode(int32_t k) {
  // Relies on Key::A onwards being consecutive, as SDL's letter codes are: SDLK_c is 2 past SDLK_a
  // and becomes Key::A + 2. Digits and function keys work the same way.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Escape;  // the device's back key
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return Key::Unknown;
  }
}

SdlWindowPlatform::Options SdlWindowPlatform::FromApp(const AppOptions& a) {
  Options o;
  o.width = a.windowWidth;
  o.height = a.windowHeight;
  o.fullscreen = a.fullscreen;
  return o;
}

SdlWindowPlatform::SdlWindowPlatform(const AppOptions& a) : SdlWindowPlatform(FromApp(a)) {}

SdlWindowPlatform::SdlWindowPlatform(const Options& o) {
  // Set before anything can fail, so the first FrameSeconds measures from construction and not
  // from zero.
  lastFrame_ = SDL_GetPerformanceCounter();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log::Error("window: cannot initialise video ({})", SDL_GetError());
    return;
  }
  // From here on the destructor must give the subsystem back, even if a later step returns early.
  videoInit_ = true;
  int w = std::clamp(o.width, 90, 8192), h = std::clamp(o.height, 160, 8192);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    log::Error("window: cannot create ({})", SDL_GetError());
    return;
  }
  fullscreen_ = o.fullscreen;
  SDL_SetWindowMinimumSize(window_, 90, 160);
  Uint32 rflags = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, rflags | SDL_RENDERER_ACCELERATED);
  // Falls back step by step: accelerated, then any driver SDL offers, then software, which is
  // asked for without vsync.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, rflags);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    log::Error("window: cannot create a renderer ({})", SDL_GetError());
    return;
  }
  SDL_RendererInfo info{};
  // A driver may not grant the vsync that was asked for, so Pace goes by what the renderer
  // reports.
  if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  log::Info("window: {}x{} renderer {} vsync {}", w, h, info.name ? info.name : "?", vsync_ ? "on" : "off");
}

std::unique_ptr<SdlWindowPlatform> SdlWindowPlatform::Create(const Options& o) {
  auto p = std::make_unique<SdlWindowPlatform>(o);
  if (!p->ok()) return nullptr;
  return p;
}

SdlWindowPlatform::~SdlWindowPlatform() {
  // Children go before their parents: texture, renderer, window, then the subsystem.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

ViewportRect SdlWindowPlatform::viewport() const {
  int ow = 0, oh = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  return FitViewport(ow, oh, Screen::width(), Screen::height());
}

void SdlWindowPlatform::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  // The flag changes only on success, so the next toggle still starts from the window's real
  // state.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
  else log::Warn("window: cannot switch fullscreen ({})", SDL_GetError());
}

void SdlWindowPlatform::QueuePointer(Input::PointerAction a, int x, int y) {
  // Mouse events come in window points; the viewport is in drawable pixels (high DPI).
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // For a window 540 points wide with 1080 pixels of output, x = 270 becomes pixel 540. The max
  // keeps a zero window size from dividing.
  Vec2 px{static_cast<float>(x) * ow / std::max(1, ww), static_cast<float>(y) * oh / std::max(1, wh)};
  lastPointer_ = OuterToLogical(px, viewport(), Screen::width(), Screen::height());
  if (a == Input::PointerAction::Down) pressed_ = true;
  if (a == Input::PointerAction::Up) pressed_ = false;
  Input::Get().QueuePointer(a, lastPointer_);
}

void SdlWindowPlatform::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) QueuePointer(Input::PointerAction::Down, e.button.x, e.button.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) QueuePointer(Input::PointerAction::Up, e.button.x, e.button.y);
      break;
    case SDL_MOUSEMOTION: QueuePointer(Input::PointerAction::Move, e.motion.x, e.motion.y); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Keycode k = e.key.keysym.sym;
      const bool altEnter = (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
      if (k == SDLK_F11 || altEnter) {  // window control, not game input
        // Held keys repeat; without this check holding F11 would flip the window back and forth.
        if (down && !e.key.repeat) SetFullscreen(!fullscreen_);
        break;
      }
      // Game input sees one key down per press, not the system's auto-repeat.
      if (e.key.repeat) break;
      if (Key key = KeyFromSdlKeycode(k); key != Key::Unknown) Input::Get().QueueKey(key, down);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // Shown and hidden also come and go while a window is set up; only minimizing
        // counts as the app going to the background.
        case SDL_WINDOWEVENT_MINIMIZED:
          // minimized_ is shared with the background events below, so onPause hears of each change
          // once even when both kinds of event arrive.
          if (!minimized_) { minimized_ = true; NotifyPause(true); }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          // Maximizing a window that was never minimized also lands here and must not report a
          // resume.
          if (minimized_) { minimized_ = false; NotifyPause(false); }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: NotifyFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A press that began here would otherwise never end.
          if (pressed_) {
            pressed_ = false;
            // Released at the last known position, since a focus event carries none. pressed_ is
            // cleared first, so a second focus loss queues nothing.
            Input::Get().QueuePointer(Input::PointerAction::Up, lastPointer_);
          }
          NotifyFocus(false);
          break;
        default: break;
      }
      break;
    case SDL_APP_DIDENTERBACKGROUND:
      if (!minimized_) { minimized_ = true; NotifyPause(true); }
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      if (minimized_) { minimized_ = false; NotifyPause(false); }
      break;
    default: break;
  }
}

bool SdlWindowPlatform::PumpEvents() {
  if (!ok()) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  return !quit_;
}

void SdlWindowPlatform::Present() {
  if (!ok()) return;
  ViewportRect vp = viewport();
  // Rendering is skipped while nothing can be seen; the delay comes to 16 ms, close to one frame.
  if (minimized_ || vp.w <= 0 || vp.h <= 0) {
    SDL_Delay(static_cast<Uint32>(kFrameSeconds * 1000));  // nothing to show; do not spin
    return;
  }
  // Canvas and texture both follow the viewport's size, so after a resize the picture is still
  // copied pixel for pixel, without scaling.
  if (!canvas_ || canvas_->Width() != vp.w || canvas_->Height() != vp.h) canvas_ = std::make_unique<Canvas>(vp.w, vp.h);
  if (!texture_ || texW_ != vp.w || texH_ != vp.h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, Canvas::SdlPixelFormat(), SDL_TEXTUREACCESS_STREAMING, vp.w, vp.h);
    if (!texture_) {
      log::Error("window: cannot create a {}x{} texture ({})", vp.w, vp.h, SDL_GetError());
      // texture_ is null here, so the next Present tries to create it again.
      texW_ = texH_ = 0;
      Pace();
      return;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    texW_ = vp.w;
    texH_ = vp.h;
  }
  RenderSystem::Get().RenderFrame(*canvas_);
  SDL_UpdateTexture(texture_, nullptr, canvas_->Pixels(), canvas_->Pitch());
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Clears the whole output, not just the picture, so the bars around dst are black in each frame.
  SDL_RenderClear(renderer_);
  SDL_Rect dst{vp.x, vp.y, vp.w, vp.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  Pace();
}

void SdlWindowPlatform::Pace() {
  const uint64_t freq = SDL_GetPerformanceFrequency();
  // Counter ticks in one frame: at 1,000,000,000 ticks a second this is 16,666,666, and a present
  // under half of that, about 8.3 ms, counts as short.
  const uint64_t period = static_cast<uint64_t>(freq * kFrameSeconds);
  uint64_t now = SDL_GetPerformanceCounter();
  if (vsync_) {
    // Some drivers claim vsync but return at once; after a run of short frames, pace here.
    if (lastPresent_ && now - lastPresent_ < period / 2) {
      // The 31st short present in a row turns vsync_ off for good, and this same call goes on to
      // the timer below. One longer frame resets the count.
      if (++fastPresents_ > 30) {
        vsync_ = false;
        log::Info("window: vsync does not wait; pacing frames to 60 per second");
      }
    } else {
      fastPresents_ = 0;
    }
    lastPresent_ = now;
    if (vsync_) return;
  }
  // Also covers the first call. Without the resync, a long stall would be followed by a burst of
  // unpaced frames catching up with old deadlines.
  if (nextPresent_ == 0 || now > nextPresent_ + period) nextPresent_ = now;  // resync after a stall
  // Steps from the previous deadline, not from now, so small errors in the waits do not add up.
  nextPresent_ += period;
  if (nextPresent_ > now) {
    // Rounds down to whole milliseconds: 16.67 ms waits 16, and less than 1 ms does not wait at
    // all.
    uint64_t waitMs = (nextPresent_ - now) * 1000 / freq;
    if (waitMs > 0) SDL_Delay(static_cast<Uint32>(waitMs));
  }
}

float SdlWindowPlatform::FrameSeconds() {
  uint64_t now = SDL_GetPerformanceCounter();
  double dt = static_cast<double>(now - lastFrame_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastFrame_ = now;
  // Capped at one second, so a 5 second stall reaches the game as 1.0.
  return static_cast<float>(std::clamp(dt, 0.0, 1.0));
}

bool SdlWindowPlatform::SaveScreenshot(const std::string& path) {
  ViewportRect vp = ok() ? viewport() : ViewportRect{};
  // Draws into a canvas of its own, leaving the window's alone; with no usable viewport it takes
  // 540x960, so a shot needs no window.
  Canvas shot(vp.w > 0 ? vp.w : 540, vp.h > 0 ? vp.h : 960);
  RenderSystem::Get().RenderFrame(shot);
  return SavePng(shot, path);
}

}  // namespace eng
