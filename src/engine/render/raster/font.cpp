/*
 * Turns strings into premultiplied images through SDL_ttf, using a primary face, a fallback and a
 * CJK face opened on first need. One face is chosen for a whole string, by which of them has its
 * glyphs. Render looks for a finished image in an LRU list; on a miss it colours alpha planes from
 * a second cache whose keys leave out the colour, so recolouring a text loads no glyphs. Measured
 * sizes sit in a process-wide cache behind a mutex, while the other caches belong to the Font and
 * take no lock.
 */
#include "engine/render/raster/font.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/render/raster/pixel.hpp"

namespace eng {
namespace {

// Upper bound on the sizes held open per face, each of which keeps its own TTF_Font.
constexpr size_t kMaxFaces = 32;

// Coverage of a blended SDL_ttf surface as a 0..255 alpha plane, in its own pitch-free copy.
bool AlphaPlane(SDL_Surface* s, std::vector<uint8_t>& out) {
  // In ARGB8888 alpha is the top byte of each 32-bit pixel, which the shift by 24 relies on. A
  // surface already in that format is read directly, and only a converted copy is freed here; s
  // stays with the caller.
  SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!conv) return false;
  out.resize(static_cast<size_t>(conv->w) * conv->h);
  if (SDL_MUSTLOCK(conv)) SDL_LockSurface(conv);
  for (int y = 0; y < conv->h; ++y) {
    // The pitch is in bytes and can exceed four times the width, so the row offset is applied
    // before the cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
    for (int x = 0; x < conv->w; ++x) out[static_cast<size_t>(y) * conv->w + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  if (SDL_MUSTLOCK(conv)) SDL_UnlockSurface(conv);
  if (conv != s) SDL_FreeSurface(conv);
  return true;
}

}  // namespace

Font::Font(std::string path, size_t maxCachedTexts, size_t maxCachedBytes, std::string fallbackPath)
    : maxTexts_(std::max<size_t>(1, maxCachedTexts)), maxBytes_(maxCachedBytes) {
  primary_.path = std::move(path);
  fallback_.path = std::move(fallbackPath);
  if (TTF_Init() != 0) {
    Fail(primary_.path, "cannot initialise SDL_ttf", TTF_GetError());
    return;
  }
  // Remembers that the library is up: the destructor calls TTF_Quit only then, and Cjk opens its
  // face only then.
  ttfInit_ = true;
  Open(primary_);
  if (!fallback_.path.empty() && fallback_.path != primary_.path) Open(fallback_);
}

Font::~Font() {
  // Fonts have to be closed before TTF_Quit shuts the library down.
  for (Face* face : {&primary_, &fallback_, &cjk_}) {
    for (auto& [size, f] : face->sizes) TTF_CloseFont(f);
    face->sizes.clear();
  }
  if (ttfInit_) TTF_Quit();
}

// Probes the file once so a missing font is reported at load time.
bool Font::Open(Face& face) {
  TTF_Font* probe = TTF_OpenFont(face.path.c_str(), 16);
  if (!probe) {
    Fail(face.path, "cannot open font", TTF_GetError());
    return false;
  }
  // The probe is kept as the size 16 entry, the size CoversIn asks for when it looks up glyphs.
  face.sizes[16] = probe;
  face.ok = true;
  return true;
}

// Only the first failure of a Font is logged, whichever face it came from; later ones pass
// silently.
void Font::Fail(const std::string& path, const char* what, const char* detail) {
  if (warned_) return;
  warned_ = true;
  log::Warn("font {}: {} ({}); text will not be drawn in it", path, what, detail ? detail : "");
}

// The returned font is owned by face.sizes, so callers must not close it. It can be closed by a
// later call for another size of the same face.
_TTF_Font* Font::FaceAt(Face& face, int sizePx) {
  if (!face.ok) return nullptr;
  auto it = face.sizes.find(sizePx);
  if (it != face.sizes.end()) return it->second;
  if (face.sizes.size() >= kMaxFaces) {
    // Sizes come from a handful of UI styles; dropping an arbitrary one is fine.
    auto victim = face.sizes.begin();
    // Closing a font invalidates pointers to it handed out earlier. FaceFor therefore does its
    // glyph checks, which also go through FaceAt, before it fetches the font it returns.
    TTF_CloseFont(victim->second);
    face.sizes.erase(victim);
  }
  TTF_Font* f = TTF_OpenFont(face.path.c_str(), sizePx);
  if (!f) {
    Fail(face.path, "cannot open font size", TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  face.sizes[sizePx] = f;
  return f;
}

bool Font::Covers(std::string_view text) { return CoversIn(primary_, text); }

Font::Face* Font::Cjk() {
  if (!cjkTried_ && ttfInit_) {
    // Set before the attempt, so a missing CJK font costs one failed open and not one per string.
    cjkTried_ = true;
    cjk_.path = kCjkPath;
    Open(cjk_);
  }
  return cjk_.ok ? &cjk_ : nullptr;
}

// True when a single face has all the glyphs; a text split between two faces does not count.
// FaceFor is less strict and can still return a face that lacks some.
bool Font::Drawable(std::string_view text) {
  if (!primary_.ok && !fallback_.ok) return false;
  if (CoversIn(primary_, text) || CoversIn(fallback_, text)) return true;
  Face* cjk = Cjk();
  return cjk && CoversIn(*cjk, text);
}

bool Font::CoversIn(Face& face, std::string_view text) {
  TTF_Font* f = FaceAt(face, 16);
  if (!f) return false;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // UTF-8: the lead byte says how many continuation bytes follow.
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C3 A9 this leaves 3, and the next line makes 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    // Control characters below 0x20 have no glyph to look for and do not count as missing.
    if (cp >= 0x20 && !TTF_GlyphIsProvided32(f, cp)) return false;
  }
  return true;
}

_TTF_Font* Font::FaceFor(std::string_view text, int sizePx) {
  // The CJK face only fills in for faces that work: without them nothing is drawn.
  if (!primary_.ok && !fallback_.ok) return nullptr;
  if (primary_.ok && (!fallback_.ok || Covers(text))) return FaceAt(primary_, sizePx);
  if (fallback_.ok && CoversIn(fallback_, text)) return FaceAt(fallback_, sizePx);
  if (Face* cjk = Cjk(); cjk && CoversIn(*cjk, text)) return FaceAt(*cjk, sizePx);
  // No face has all the glyphs, so the text goes to the fallback if it works, otherwise to the
  // primary.
  return fallback_.ok ? FaceAt(fallback_, sizePx) : FaceAt(primary_, sizePx);
}

namespace {
// A size depends only on the faces, the pixel size and the text, so it is kept for the
// process: a scene built again (each fresh run of the checker) lays out its texts without
// loading a glyph.
struct MeasureCache {
  static constexpr size_t kMaxEntries = 1 << 15;
  std::mutex mutex;
  std::unordered_map<std::string, Vec2> sizes;
};
// The local static is built on first use, and the language makes that safe across threads.
MeasureCache& Measured() {
  static MeasureCache cache;
  return cache;
}
}  // namespace

Vec2 Font::Measure(std::string_view text, int sizePx) {
  if (text.empty()) return {};
  sizePx = std::max(1, sizePx);
  // The separators keep neighbouring fields from running together: without them size 1 with text
  // "2x" and size 12 with text "x" would give the same key.
  std::string key = primary_.path + '\x1f' + fallback_.path + '\x1f' + std::to_string(sizePx) + '\x1f';
  key += text;
  MeasureCache& cache = Measured();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.sizes.find(key); it != cache.sizes.end()) return it->second;
  }
  // The lock is not held while SDL_ttf works. Two threads may measure the same text at once; the
  // second emplace then leaves the first entry in place.
  TTF_Font* f = FaceFor(text, sizePx);
  if (!f) return {};
  std::string s(text);
  // The outline setting sticks to the shared font, so it is cleared to measure the bare text.
  TTF_SetFontOutline(f, 0);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return {};
  const Vec2 size{static_cast<float>(w), static_cast<float>(h)};
  std::lock_guard lock(cache.mutex);
  // A full cache is emptied outright; entries are cheap to measure again.
  if (cache.sizes.size() >= MeasureCache::kMaxEntries) cache.sizes.clear();
  cache.sizes.emplace(std::move(key), size);
  return size;
}

const Font::Coverage* Font::CoverageOf(std::string_view text, int sizePx, int outlinePx) {
  char tag[32];
  std::snprintf(tag, sizeof tag, "\x1f%d:%d", sizePx, outlinePx);
  std::string key(text);
  key += tag;
  if (auto it = coverage_.find(key); it != coverage_.end()) return &it->second;
  TTF_Font* f = FaceFor(text, sizePx);
  if (!f) return nullptr;
  // Counts down the new rasterisations still allowed. At 0, Render turns to a size already drawn.
  // The unit is spent even if rendering fails below.
  if (freshLeft_ > 0) --freshLeft_;
  const std::string s(text);
  const SDL_Color white{255, 255, 255, 255};
  TTF_SetFontOutline(f, 0);
  SDL_Surface* fill = TTF_RenderUTF8_Blended(f, s.c_str(), white);
  if (!fill) return nullptr;  // e.g. only spaces: nothing to show
  SDL_Surface* line = nullptr;
  if (outlinePx > 0) {
    TTF_SetFontOutline(f, outlinePx);
    line = TTF_RenderUTF8_Blended(f, s.c_str(), white);
    // Put back at once, because the same font also serves later calls that expect no outline.
    TTF_SetFontOutline(f, 0);
  }
  Coverage c;
  bool good = AlphaPlane(fill, c.fill) && (!line || AlphaPlane(line, c.outline));
  c.fillW = fill->w, c.fillH = fill->h;
  // Without an outline its size equals that of the fill, so Render can take the larger of the two
  // in either case.
  c.outlineW = line ? line->w : fill->w, c.outlineH = line ? line->h : fill->h;
  SDL_FreeSurface(fill);
  if (line) SDL_FreeSurface(line);
  if (!good) return nullptr;
  // Both are cleared together, as NearestDrawn must only name sizes that coverage_ still holds.
  // Coverage pointers returned earlier are dead after this.
  if (coverage_.size() >= maxTexts_) coverage_.clear(), drawnSizes_.clear();
  drawnSizes_[s].push_back({sizePx, outlinePx});
  return &coverage_.emplace(std::move(key), std::move(c)).first->second;
}

// Returns {0, 0} if the text was never drawn. On a tie the earlier drawing wins: with 20 drawn
// before 28, a request for 24 gives 20.
std::pair<int, int> Font::NearestDrawn(std::string_view text, int sizePx) const {
  auto it = drawnSizes_.find(std::string(text));
  if (it == drawnSizes_.end()) return {0, 0};
  std::pair<int, int> best{0, 0};
  for (auto& drawn : it->second)
    if (best.first == 0 || std::abs(drawn.first - sizePx) < std::abs(best.first - sizePx)) best = drawn;
  return best;
}

// Drops images from the back, the least recently used end, until both limits hold. The index entry
// goes first because its key is read from the list node. An image larger than maxBytes_ on its own
// is dropped as well.
void Font::Trim() {
  while (!lru_.empty() && (lru_.size() > maxTexts_ || cachedBytes_ > maxBytes_)) {
    cachedBytes_ -= lru_.back().image.ByteSize();
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
}

// The image belongs to lru_ and stays valid until a later call evicts it. The size really used
// goes to drawnPx, and callers must scale by that, not by the size they asked for.
const RgbaImage* Font::Render(std::string_view text, int sizePx, int outlinePx, Color color, Color outlineColor,
                              int* drawnPx) {
  if (text.empty() || !Ok()) return nullptr;
  sizePx = std::max(1, sizePx);
  outlinePx = std::max(0, outlinePx);
  if (freshLeft_ == 0) {
    char probe[32];
    std::snprintf(probe, sizeof probe, "\x1f%d:%d", sizePx, outlinePx);
    // Only a text whose coverage is not cached at this size is redirected, since cached coverage
    // costs no rasterisation.
    if (!coverage_.contains(std::string(text) + probe))
      if (auto [size, outline] = NearestDrawn(text, sizePx); size > 0) sizePx = size, outlinePx = outline;
  }
  if (drawnPx) *drawnPx = sizePx;
  const uint32_t fc = raster::Premultiply(color);
  // Zero without an outline, so an unused outline colour does not create separate cache entries.
  const uint32_t oc = outlinePx > 0 ? raster::Premultiply(outlineColor) : 0;
  char tag[48];
  std::snprintf(tag, sizeof tag, "\x1f%d:%d:%08x:%08x", sizePx, outlinePx, fc, oc);
  std::string key(text);
  key += tag;
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing relinks the node without moving it, so the iterator stored in index_ stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return &lru_.front().image;
  }

  const Coverage* cov = CoverageOf(text, sizePx, outlinePx);
  if (!cov) return nullptr;
  const auto& fa = cov->fill;
  const auto& oa = cov->outline;
  const int fw = cov->fillW, fh = cov->fillH, ow = cov->outlineW, oh = cov->outlineH;
  const bool line = !oa.empty();

  // The outline glyphs are larger by outlinePx on each side; the fill sits inset by that.
  const int off = line ? outlinePx : 0;
  // With a 50x20 fill, a 54x24 outline and off = 2, the image is 54x24 and the fill covers columns
  // 2 to 51.
  RgbaImage img(std::max(ow, fw + off), std::max(oh, fh + off));
  for (int y = 0; y < img.height; ++y) {
    uint32_t* row = img.Row(y);
    for (int x = 0; x < img.width; ++x) {
      uint32_t px = 0;
      if (line && x < ow && y < oh) px = raster::Scale(oc, oa[static_cast<size_t>(y) * ow + x]);
      const int fx = x - off, fy = y - off;
      if (fx >= 0 && fy >= 0 && fx < fw && fy < fh) {
        uint32_t a = fa[static_cast<size_t>(fy) * fw + fx];
        // The fill goes over the outline, so at its soft edges the outline shows through and not
        // the background.
        if (a) px = raster::Over(raster::Scale(fc, a), px);
      }
      row[x] = px;
    }
  }
  // Must be added before img is moved into the list.
  cachedBytes_ += img.ByteSize();
  lru_.push_front({std::move(key), std::move(img)});
  index_[lru_.front().key] = lru_.begin();
  Trim();
  // Trim may have removed the very image just added, if it alone exceeds the byte limit.
  if (lru_.empty()) return nullptr;
  return &lru_.front().image;
}

}  // namespace eng
