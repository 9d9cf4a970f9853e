#pragma once
#include <cstdint>
#include <vector>

namespace eng {

// A premultiplied RGBA8 bitmap, one uint32 per pixel with bytes R,G,B,A in memory order
// (SDL_PIXELFORMAT_RGBA32). Rows are tightly packed.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // True only if every pixel has alpha 255; lets texture fills skip blending. Call
  // UpdateOpaque() after filling the pixels.
  bool opaque = false;

  RgbaImage() = default;
  RgbaImage(int w, int h)
      : width(w > 0 ? w : 0), height(h > 0 ? h : 0),
        pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  int PitchBytes() const { return width * 4; }
  size_t ByteSize() const { return pixels.size() * sizeof(uint32_t); }
  void UpdateOpaque() {
    opaque = !Empty();
    for (uint32_t p : pixels) opaque = opaque && (p >> 24) == 255;
  }
};

}  // namespace eng
