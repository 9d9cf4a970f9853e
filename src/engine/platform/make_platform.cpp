/*
 * Chooses the back end, testing headless first, so fullscreen counts only for a real window; the
 * window's title and vsync keep the defaults of its own options.
 */
#include "engine/platform/make_platform.hpp"

#include "engine/platform/sdl_window_platform.hpp"
#include "engine/platform/software_platform.hpp"

namespace eng {

std::unique_ptr<Platform> MakePlatform(const AppOptions& o) {
  if (o.headless) {
    if (!o.screenshot.empty()) return std::make_unique<SoftwarePlatform>(o.windowWidth, o.windowHeight);
    return std::make_unique<Platform>();
  }
  SdlWindowPlatform::Options wo;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  wo.fullscreen = o.fullscreen;
  return SdlWindowPlatform::Create(wo);
}

}  // namespace eng
