#pragma once
#include <memory>
#include <string>

#include "engine/app/app.hpp"
#include "engine/render/raster/canvas.hpp"

namespace eng {

// No display: frames are drawn into a canvas only when a picture is asked for. Never
// touches SDL video, so it runs where SDL_VIDEODRIVER is "dummy" or absent.
class SoftwarePlatform : public Platform {
 public:
  explicit SoftwarePlatform(int width = 540, int height = 960);

  // Draws the current state and writes it as PNG.
  bool SaveScreenshot(const std::string& path) override;
  // Draws the current state into the platform's canvas.
  const Canvas& RenderNow();
  const Canvas& canvas() const { return *canvas_; }

 private:
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace eng
