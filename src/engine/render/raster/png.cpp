/*
 * Writes a premultiplied image as PNG by converting it to straight alpha in a temporary SDL
 * surface; an empty image returns false silently, an SDL failure returns false with a warning.
 */
#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/raster/pixel.hpp"

namespace eng {

bool SavePng(const RgbaImage& image, const std::string& path) {
  if (image.Empty()) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    log::Warn("png {}: cannot create surface ({})", path, SDL_GetError());
    return false;
  }
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int y = 0; y < image.height; ++y) {
    // Rows are stepped by the surface's own pitch in bytes, which may exceed width * 4.
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    const uint32_t* src = image.Row(y);
    // Red 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128.
    for (int x = 0; x < image.width; ++x) dst[x] = raster::UnpremultiplyPacked(src[x]);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) log::Warn("png {}: cannot save ({})", path, IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

bool SavePng(const Canvas& canvas, const std::string& path) { return SavePng(canvas.Target(), path); }

}  // namespace eng
