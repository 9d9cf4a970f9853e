/*
 * Renders into an in-memory canvas of fixed size, each side held to 1..8192, and saves it as PNG.
 */
#include "engine/platform/software_platform.hpp"

#include <algorithm>

#include "engine/render/render_system.hpp"

namespace eng {

SoftwarePlatform::SoftwarePlatform(int width, int height)
    : canvas_(std::make_unique<Canvas>(std::clamp(width, 1, 8192), std::clamp(height, 1, 8192))) {}

// The next call draws over the canvas returned here.
const Canvas& SoftwarePlatform::RenderNow() {
  RenderSystem::Get().RenderFrame(*canvas_);
  return *canvas_;
}

bool SoftwarePlatform::SaveScreenshot(const std::string& path) { return SavePng(RenderNow(), path); }

}  // namespace eng
