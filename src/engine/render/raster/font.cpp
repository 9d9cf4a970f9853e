#include "engine/render/raster/font.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/render/raster/pixel.hpp"

namespace eng {
namespace {

constexpr size_t kMaxFaces = 12;

// Coverage of a blended SDL_ttf surface as a 0..255 alpha plane, in its own pitch-free copy.
bool AlphaPlane(SDL_Surface* s, std::vector<uint8_t>& out) {
  SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!conv) return false;
  out.resize(static_cast<size_t>(conv->w) * conv->h);
  if (SDL_MUSTLOCK(conv)) SDL_LockSurface(conv);
  for (int y = 0; y < conv->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
    for (int x = 0; x < conv->w; ++x) out[static_cast<size_t>(y) * conv->w + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  if (SDL_MUSTLOCK(conv)) SDL_UnlockSurface(conv);
  if (conv != s) SDL_FreeSurface(conv);
  return true;
}

}  // namespace

Font::Font(std::string path, size_t maxCachedTexts, size_t maxCachedBytes)
    : path_(std::move(path)), maxTexts_(std::max<size_t>(1, maxCachedTexts)), maxBytes_(maxCachedBytes) {
  if (TTF_Init() != 0) {
    Fail("cannot initialise SDL_ttf", TTF_GetError());
    return;
  }
  ttfInit_ = true;
  // Probe the file once so a missing font is reported at load time.
  TTF_Font* probe = TTF_OpenFont(path_.c_str(), 16);
  if (!probe) {
    Fail("cannot open font", TTF_GetError());
    return;
  }
  faces_[16] = probe;
  ok_ = true;
}

Font::~Font() {
  for (auto& [size, f] : faces_) TTF_CloseFont(f);
  faces_.clear();
  if (ttfInit_) TTF_Quit();
}

void Font::Fail(const char* what, const char* detail) {
  if (warned_) return;
  warned_ = true;
  log::Warn("font {}: {} ({}); text will not be drawn", path_, what, detail ? detail : "");
}

_TTF_Font* Font::FaceAt(int sizePx) {
  if (!ok_) return nullptr;
  auto it = faces_.find(sizePx);
  if (it != faces_.end()) return it->second;
  if (faces_.size() >= kMaxFaces) {
    // Sizes come from a handful of UI styles; dropping an arbitrary one is fine.
    auto victim = faces_.begin();
    TTF_CloseFont(victim->second);
    faces_.erase(victim);
  }
  TTF_Font* f = TTF_OpenFont(path_.c_str(), sizePx);
  if (!f) {
    Fail("cannot open font size", TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  faces_[sizePx] = f;
  return f;
}

Vec2 Font::Measure(std::string_view text, int sizePx) {
  TTF_Font* f = FaceAt(std::max(1, sizePx));
  if (!f || text.empty()) return {};
  std::string s(text);
  TTF_SetFontOutline(f, 0);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return {};
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Font::Trim() {
  while (!lru_.empty() && (lru_.size() > maxTexts_ || cachedBytes_ > maxBytes_)) {
    cachedBytes_ -= lru_.back().image.ByteSize();
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
}

const RgbaImage* Font::Render(std::string_view text, int sizePx, int outlinePx, Color color, Color outlineColor) {
  if (text.empty() || !ok_) return nullptr;
  sizePx = std::max(1, sizePx);
  outlinePx = std::max(0, outlinePx);
  const uint32_t fc = raster::Premultiply(color);
  const uint32_t oc = outlinePx > 0 ? raster::Premultiply(outlineColor) : 0;
  char tag[48];
  std::snprintf(tag, sizeof tag, "\x1f%d:%d:%08x:%08x", sizePx, outlinePx, fc, oc);
  std::string key(text);
  key += tag;
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return &lru_.front().image;
  }

  TTF_Font* f = FaceAt(sizePx);
  if (!f) return nullptr;
  const std::string s(text);
  const SDL_Color white{255, 255, 255, 255};
  TTF_SetFontOutline(f, 0);
  SDL_Surface* fill = TTF_RenderUTF8_Blended(f, s.c_str(), white);
  if (!fill) return nullptr;  // e.g. only spaces: nothing to show
  SDL_Surface* line = nullptr;
  if (outlinePx > 0) {
    TTF_SetFontOutline(f, outlinePx);
    line = TTF_RenderUTF8_Blended(f, s.c_str(), white);
    TTF_SetFontOutline(f, 0);
  }
  std::vector<uint8_t> fa, oa;
  bool good = AlphaPlane(fill, fa) && (!line || AlphaPlane(line, oa));
  const int fw = fill->w, fh = fill->h;
  const int ow = line ? line->w : fw, oh = line ? line->h : fh;
  SDL_FreeSurface(fill);
  if (line) SDL_FreeSurface(line);
  if (!good) return nullptr;

  // The outline glyphs are larger by outlinePx on each side; the fill sits inset by that.
  const int off = line ? outlinePx : 0;
  RgbaImage img(std::max(ow, fw + off), std::max(oh, fh + off));
  for (int y = 0; y < img.height; ++y) {
    uint32_t* row = img.Row(y);
    for (int x = 0; x < img.width; ++x) {
      uint32_t px = 0;
      if (line && x < ow && y < oh) px = raster::Scale(oc, oa[static_cast<size_t>(y) * ow + x]);
      const int fx = x - off, fy = y - off;
      if (fx >= 0 && fy >= 0 && fx < fw && fy < fh) {
        uint32_t a = fa[static_cast<size_t>(fy) * fw + fx];
        if (a) px = raster::Over(raster::Scale(fc, a), px);
      }
      row[x] = px;
    }
  }
  cachedBytes_ += img.ByteSize();
  lru_.push_front({std::move(key), std::move(img)});
  index_[lru_.front().key] = lru_.begin();
  Trim();
  if (lru_.empty()) return nullptr;
  return &lru_.front().image;
}

}  // namespace eng
