/*
 * Holds the shared tools of the art functions: colour mixing, hashing, point lists and a cache of
 * finished pictures. DrawUprightCached and DrawTurnedCached round the canvas's scale, position and
 * angle to coarse steps, put those into a key and ask CachedImage for the picture, which is drawn
 * on a miss and then copied pixel for pixel. Both return false when the canvas does not suit them,
 * and the caller then has to draw directly. The cache is shared by all threads under a mutex,
 * while scratch lists belong to one thread.
 */
#include "game/art/art_kit.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

namespace game::art {

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

Color Lighter(Color c, float t) { return {Lerp(c.r, 1, t), Lerp(c.g, 1, t), Lerp(c.b, 1, t), c.a}; }

Color Darker(Color c, float t) {
  // Multiply towards a deep violet-navy rather than black: shades stay colourful.
  const Color deep{c.r * 0.22f, c.g * 0.2f, c.b * 0.32f + 0.07f, c.a};
  return Color::Lerp(c, deep, Clamp01(t));
}

// Multiplies the colour channels only; the alpha of p.color is ignored.
Color Tinted(Color c, const ArtParams& p) { return {c.r * p.color.r, c.g * p.color.g, c.b * p.color.b, c.a}; }

Color Alpha(Color c, float a) { return c.WithAlpha(c.a * a); }

// The SplitMix64 step. It is a bijection, so different inputs never collide within one call.
uint64_t Mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

float Rng::Next() {
  s = Mix64(s);
  // Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and cannot
  // round up to 1.
  return static_cast<float>(s >> 40) / static_cast<float>(1ull << 24);
}

// Hashes the bit pattern, so values differing in the last bit, and even 0 and -0, give different
// keys. That is why scales are rounded before they are added.
KeyHash& KeyHash::Add(float f) { return Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }

KeyHash& KeyHash::Add(Color c) { return Add(c.r).Add(c.g).Add(c.b).Add(c.a); }

float PixelsPerUnit(const Canvas& c) {
  const eng::Affine2& m = c.Transform();
  // The root of the area scale, with fabs because a y-up transform has a negative determinant.
  // Scales of 200 and -50 give 100.
  return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

Vec2 ScreenDir(const Canvas& c, Vec2 pixelDir) {
  Vec2 v = c.Transform().Inverse().ApplyVector(pixelDir);
  Vec2 n = v.Normalized();
  return n == Vec2{} ? Vec2{0.6f, -0.8f} : n;
}

namespace {
const Color kShadow = Color::Hex(0x0B0A2A);
}

void SoftCircleShadow(Canvas& c, Vec2 center, float radius, float soft, float alpha) {
  const Vec2 off = ScreenDir(c, {0.45f, 1}) * (soft * 0.9f);
  const float px = std::max(1.0f, soft * PixelsPerUnit(c));
  c.FillCircle(center + off, radius + soft * 0.3f, Paint(Alpha(kShadow, alpha)).Feather(px));
}

void StarPoints(std::vector<Vec2>& out, Vec2 center, float outer, float inner, int points, float rotDeg) {
  out.clear();
  for (int i = 0; i < points * 2; ++i) {
    // Five points give ten vertices 36 degrees apart, starting with an outer tip at rotDeg.
    float a = (rotDeg + 180.0f * static_cast<float>(i) / static_cast<float>(points)) * eng::kDeg2Rad;
    float r = (i & 1) ? inner : outer;
    out.push_back(center + Vec2{std::cos(a), std::sin(a)} * r);
  }
}

void ArcPoints(std::vector<Vec2>& out, Vec2 center, float radius, float fromDeg, float toDeg, int steps) {
  out.clear();
  steps = std::max(1, steps);
  // Includes both ends, so the list has steps + 1 points.
  for (int i = 0; i <= steps; ++i) {
    float a = Lerp(fromDeg, toDeg, static_cast<float>(i) / static_cast<float>(steps)) * eng::kDeg2Rad;
    out.push_back(center + Vec2{std::cos(a), std::sin(a)} * radius);
  }
}

// Slots wrap modulo 4, so 4 is the same list as 0. Nested helpers on one thread need different
// slots, or they overwrite each other's points.
std::vector<Vec2>& Scratch(int slot) {
  thread_local std::array<std::vector<Vec2>, 4> lists;
  return lists[static_cast<size_t>(slot) & 3];
}

namespace {

// The list owns the pictures and the map finds them by key. The two and the byte count must change
// together under mu.
struct ImageCache {
  static constexpr size_t kMaxEntries = 4096;
  static constexpr size_t kMaxBytes = 48u << 20;
  std::mutex mu;
  std::list<std::pair<uint64_t, ImagePtr>> lru;  // front = most recent
  std::unordered_map<uint64_t, decltype(lru)::iterator> index;
  size_t bytes = 0;
};

ImageCache& Cache() {
  static ImageCache c;
  return c;
}

}  // namespace

ImagePtr CachedImage(uint64_t key, int width, int height, const std::function<void(Canvas&)>& build) {
  width = std::clamp(width, 1, 4096);
  height = std::clamp(height, 1, 4096);
  key = KeyHash{}.Add(key).Add(static_cast<uint64_t>(width)).Add(static_cast<uint64_t>(height)).h;
  ImageCache& c = Cache();
  {
    std::lock_guard lock(c.mu);
    if (auto it = c.index.find(key); it != c.index.end()) {
      // splice moves the node without invalidating its iterator, so the index needs no update.
      c.lru.splice(c.lru.begin(), c.lru, it->second);
      return it->second->second;
    }
  }
  Canvas canvas(width, height);
  // Runs without the lock, so a slow drawing does not hold up other threads and may itself call
  // CachedImage.
  build(canvas);
  auto img = std::make_shared<const eng::RgbaImage>(canvas.Target());
  std::lock_guard lock(c.mu);
  // Another thread may have stored the same picture meanwhile; its copy wins and this one is
  // dropped.
  if (auto it = c.index.find(key); it != c.index.end()) return it->second->second;
  c.lru.emplace_front(key, img);
  c.index[key] = c.lru.begin();
  c.bytes += img->ByteSize();
  // Evicts from the least recently used end but keeps the new picture, even if it exceeds the
  // limit alone. Callers holding an evicted picture keep it alive through their shared pointer.
  while (c.lru.size() > 1 && (c.lru.size() > ImageCache::kMaxEntries || c.bytes > ImageCache::kMaxBytes)) {
    c.bytes -= c.lru.back().second->ByteSize();
    c.index.erase(c.lru.back().first);
    c.lru.pop_back();
  }
  return img;
}

namespace {

// Scales in steps of about 1%, so a tweened size reuses a handful of pictures.
float ScaleStep(float v) { return std::exp2(std::round(std::log2(v) * 64.0f) / 64.0f); }

// Whole-pixel corner and quantized sub-pixel phase of a device coordinate.
void Phase(float v, float steps, float& whole, float& phase) {
  whole = std::floor(v);
  phase = std::round((v - whole) * steps) / steps;
  // With 4 steps, 12.9 rounds to phase 1 and becomes pixel 13 with phase 0.
  if (phase >= 1) whole += 1, phase = 0;
}

void Blit(Canvas& c, const eng::RgbaImage& img, float x, float y) {
  const eng::Affine2 m = c.Transform();
  // Coordinates here are device pixels, so the canvas's own scale must not apply a second time.
  c.SetTransform({});
  c.DrawImage(img, {x, y});
  c.SetTransform(m);
}

}  // namespace

bool DrawUprightCached(Canvas& c, Vec2 extent, uint64_t key, const std::function<void(Canvas&)>& draw) {
  const eng::Affine2 m = c.Transform();
  // Accepts an unmirrored, y-up transform with skew below 0.5% of the x scale; written as a
  // negation so that NaN fails too.
  if (!(m.a > 0 && m.d < 0) || std::fabs(m.b) > 0.005f * m.a || std::fabs(m.c) > 0.005f * m.a) return false;
  const float sx = ScaleStep(m.a), sy = ScaleStep(-m.d);
  const float left = m.tx - sx * extent.x, top = m.ty - sy * extent.y;
  if (!std::isfinite(left) || !std::isfinite(top) || std::fabs(left) > 1e6f || std::fabs(top) > 1e6f) return false;
  float x0, y0, qx, qy;
  Phase(left, 4, x0, qx);
  Phase(top, 4, y0, qy);
  const int w = static_cast<int>(std::ceil(qx + 2 * sx * extent.x)) + 1;
  const int h = static_cast<int>(std::ceil(qy + 2 * sy * extent.y)) + 1;
  if (w < 1 || h < 1 || w > 1024 || h > 1024) return false;
  KeyHash k;
  // The phases are quarters, so qx adds 0 to 3 and qy adds 0, 4, 8 or 12: each pair has its own
  // number. Phases 0.5 and 0.75 give 14.
  k.Add(key).Add(sx).Add(sy).Add(extent.x).Add(extent.y).Add(static_cast<uint64_t>(qx * 4 + qy * 16));
  ImagePtr img = CachedImage(k.h, w, h, [&](Canvas& t) {
    t.SetTransform(eng::Affine2{sx, 0, 0, -sy, qx + sx * extent.x, qy + sy * extent.y});
    draw(t);
  });
  Blit(c, *img, x0, y0);
  return true;
}

bool DrawTurnedCached(Canvas& c, float radius, int steps, uint64_t key, const std::function<void(Canvas&)>& draw) {
  const eng::Affine2 m = c.Transform();
  // A rotation and uniform scale with +y up: [s cos, -s sin; -s sin, -s cos].
  const float s0 = std::hypot(m.a, m.b);
  // Refuses mirrored, stretched or skewed transforms, for which a single angle and scale would not
  // be enough.
  if (!(s0 > 0) || std::fabs(m.c - m.b) > 0.005f * s0 || std::fabs(m.d + m.a) > 0.005f * s0 || steps < 1) return false;
  const float s = ScaleStep(s0);
  const float turn = 2 * eng::kPi / static_cast<float>(steps);
  const float a = std::atan2(-m.b, m.a);
  // The remainder can be negative, so steps is added before the second one: -90 degrees of 256
  // steps is -64 and becomes 192.
  const int step = ((static_cast<int>(std::lround(a / turn)) % steps) + steps) % steps;
  const float aq = static_cast<float>(step) * turn;
  const float left = m.tx - s * radius, top = m.ty - s * radius;
  if (!std::isfinite(left) || !std::isfinite(top) || std::fabs(left) > 1e6f || std::fabs(top) > 1e6f) return false;
  float x0, y0, qx, qy;
  Phase(left, 2, x0, qx);
  Phase(top, 2, y0, qy);
  const int n = static_cast<int>(std::ceil(std::max(qx, qy) + 2 * s * radius)) + 1;
  // Large art (a shop preview) would keep hundreds of big pictures: draw it directly.
  if (n < 1 || n > 128) return false;
  KeyHash k;
  // Two half-pixel phases fill the values 0 to 3 below each step, so up to four pictures exist per
  // angle.
  k.Add(key).Add(s).Add(radius).Add(static_cast<uint64_t>(step * 4 + static_cast<int>(qx * 2 + qy * 4)));
  ImagePtr img = CachedImage(k.h, n, n, [&](Canvas& t) {
    const float cs = s * std::cos(aq), sn = s * std::sin(aq);
    t.SetTransform(eng::Affine2{cs, -sn, -sn, -cs, qx + s * radius, qy + s * radius});
    draw(t);
  });
  Blit(c, *img, x0, y0);
  return true;
}

// Rounds a pixel size up to a shared texture size between 16 and 1024: 100 becomes 2^6.75, about
// 107.6, and so 108. Zero, negative, NaN and infinite sizes give 16.
int TextureBucket(float px) {
  if (!(px > 0) || !std::isfinite(px)) return 16;
  px = std::min(px, 1024.0f);
  // Steps of 1/8 of an octave: at most ~9% larger than needed.
  float step = std::exp2(std::ceil(std::log2(std::max(px, 16.0f)) * 8.0f) / 8.0f);
  return static_cast<int>(std::ceil(step));
}

}  // namespace game::art
