#pragma once
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/raster/rgba_image.hpp"

struct _TTF_Font;

namespace eng {

// A TrueType face rendered through SDL2_ttf. Rendered strings are kept as premultiplied
// images in a bounded least-recently-used cache keyed by text, size, outline and colours.
// A string with a character the face lacks is drawn whole in the fallback face, so one word
// never mixes two faces; a missing face gives way to the fallback. Text neither covers
// (Chinese, Japanese, Korean) is drawn in the CJK face, opened the first time it is needed.
// When no face can be opened, rendering yields nothing (logged once).
class Font {
 public:
  // The rounded display face of titles and buttons; DejaVu covers what it lacks.
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
  static constexpr const char* kFallbackPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr const char* kCjkPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  struct Style {
    Color color{1, 1, 1, 1};
    Color outlineColor{0.08f, 0.06f, 0.15f, 1};
    float outline = 0;    // outline thickness, in the same units as the text size; 0 = none
    Vec2 anchor{0, 0};    // which point of the text box sits at the draw position (0..1)
  };

  // An empty fallbackPath means no fallback.
  explicit Font(std::string path = kDefaultPath, size_t maxCachedTexts = 256,
                size_t maxCachedBytes = 32u << 20, std::string fallbackPath = kFallbackPath);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool Ok() const { return primary_.ok || fallback_.ok; }
  // Whether the display face itself draws every character of the text.
  bool Covers(std::string_view text);
  // Whether one of the faces draws every character of the text.
  bool Drawable(std::string_view text);
  // Width and height of a single line at a pixel size, without outline. Zero when unusable.
  Vec2 Measure(std::string_view text, int sizePx);
  // The cached rendering; the pointer stays valid until the next Render call.
  // outlinePx grows the image by outlinePx on every side. Once a frame's few new renderings
  // are spent (see NewFrame), a text already drawn at another size comes at that size, the
  // nearest, and *drawnPx says which: a text that grows or shrinks over a few frames costs
  // one rendering a frame instead of one per frame for each of its sizes.
  const RgbaImage* Render(std::string_view text, int sizePx, int outlinePx, Color color, Color outlineColor,
                          int* drawnPx = nullptr);
  // Starts a frame's budget of renderings by the face. Without calls the budget is unlimited.
  void NewFrame() { freshLeft_ = kFreshPerFrame; }

  size_t CachedTexts() const { return lru_.size(); }
  size_t CachedBytes() const { return cachedBytes_; }

 private:
  struct Entry {
    std::string key;
    RgbaImage image;
  };
  // One file opened at the sizes asked for.
  struct Face {
    std::string path;
    bool ok = false;
    std::map<int, _TTF_Font*> sizes;
  };
  bool Open(Face& face);
  _TTF_Font* FaceAt(Face& face, int sizePx);
  bool CoversIn(Face& face, std::string_view text);
  Face* Cjk();
  // The face that draws the whole text at a size: the display face when it covers it.
  _TTF_Font* FaceFor(std::string_view text, int sizePx);
  void Fail(const std::string& path, const char* what, const char* detail);
  // The glyphs' coverage of a text, 0..255 a pixel, apart from its colours: a text that only
  // fades or changes colour is drawn by the face once.
  struct Coverage {
    std::vector<uint8_t> fill, outline;  // outline empty without one
    int fillW = 0, fillH = 0, outlineW = 0, outlineH = 0;
  };
  const Coverage* CoverageOf(std::string_view text, int sizePx, int outlinePx);
  // The size and outline of the coverage of `text` nearest to sizePx, or {0, 0}.
  std::pair<int, int> NearestDrawn(std::string_view text, int sizePx) const;
  static constexpr int kFreshPerFrame = 2;
  void Trim();

  Face primary_, fallback_, cjk_;
  bool cjkTried_ = false;
  bool ttfInit_ = false;
  bool warned_ = false;
  size_t maxTexts_, maxBytes_, cachedBytes_ = 0;
  std::list<Entry> lru_;  // front = most recent
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::unordered_map<std::string, Coverage> coverage_;  // cleared when full
  std::unordered_map<std::string, std::vector<std::pair<int, int>>> drawnSizes_;  // by text, with coverage_
  int freshLeft_ = -1;  // new renderings left this frame; negative: no limit
};

}  // namespace eng
