// Level surfaces: wood, stone, metal and ice fills for outlines, crates and platforms. The fills are
// tiles rendered once per screen density and repeated, so a large ground costs one
// textured polygon plus its edges.
#include <cmath>

#include "game/art/art.hpp"
#include "game/art/art_fns.hpp"
#include "game/art/art_kit.hpp"

namespace game::art {
namespace {

using eng::Affine2;

struct SurfaceStyle {
  Color outline, topLight, shade;
};

constexpr float kWoodTileW = 6.0f, kWoodTileH = 2.1f;
constexpr int kWoodBoards = 3;
constexpr float kStoneTileW = 1.8f, kStoneTileH = 0.9f;
constexpr float kMetalTileW = 2.4f, kMetalTileH = 1.2f;
constexpr float kIceTileW = 2.0f, kIceTileH = 1.0f;

const Color kWoodLight = Color::Hex(0xD9975A);
const Color kWoodDark = Color::Hex(0xB06F3C);
const SurfaceStyle kWood{Color::Hex(0x6B3A1C), Color::Hex(0xFFD08F), Color::Hex(0x7A4322)};
const SurfaceStyle kStone{Color::Hex(0x3A4563), Color::Hex(0xD4E0F5), Color::Hex(0x4A5676)};
const SurfaceStyle kMetal{Color::Hex(0x2E3440), Color::Hex(0xF2F6FA), Color::Hex(0x4C5566)};
const SurfaceStyle kIce{Color::Hex(0x2F6F9A), Color::Hex(0xFFFFFF), Color::Hex(0x5A9CC4)};

// Horizontal wavy line across the tile, tileable: whole periods over the tile width.
void Grain(Canvas& c, std::vector<Vec2>& pts, float y, float amp, int periods, float phase, float width, Color col) {
  pts.clear();
  for (int i = 0; i <= 48; ++i) {
    float x = kWoodTileW * static_cast<float>(i) / 48.0f;
    float a = 2 * eng::kPi * static_cast<float>(periods) * x / kWoodTileW + phase;
    pts.push_back({x, y + amp * std::sin(a) + amp * 0.35f * std::sin(a * 3 + 1)});
  }
  c.StrokePolyline(pts, width, col);
}

// Wood planks in tile units (x 0..W, y 0..H, +y up): boards in two browns with grain
// stripes, staggered joints, one grain arch and one knot per tile.
void BuildWoodTile(Canvas& c, float d) {
  c.Clear(kWoodLight);
  c.SetTransform(Affine2{d, 0, 0, -d, 0, kWoodTileH * d});
  auto& pts = Scratch(0);
  const float board = kWoodTileH / kWoodBoards;
  const Color boardColor[kWoodBoards] = {kWoodLight, kWoodDark, Mix(kWoodLight, kWoodDark, 0.45f)};
  Rng r(77);
  for (int row = 0; row < kWoodBoards; ++row) {
    const float y0 = board * static_cast<float>(row);
    const Color base = boardColor[row];
    c.FillRect({0, y0}, {kWoodTileW, board}, base);
    // A wide darker stripe through the board, then fine grain lines.
    pts.clear();
    for (int i = 0; i <= 48; ++i) {
      float x = kWoodTileW * static_cast<float>(i) / 48.0f;
      pts.push_back({x, y0 + board * 0.38f + 0.05f * std::sin(2 * eng::kPi * 2 * x / kWoodTileW + static_cast<float>(row))});
    }
    for (int i = 48; i >= 0; --i) {
      float x = kWoodTileW * static_cast<float>(i) / 48.0f;
      pts.push_back({x, y0 + board * 0.62f + 0.04f * std::sin(2 * eng::kPi * 3 * x / kWoodTileW + 2.0f * static_cast<float>(row))});
    }
    c.FillPolygon(pts, Alpha(Darker(base, 0.2f), 0.45f));
    for (int g = 0; g < 5; ++g) {
      const float gy = y0 + board * (0.12f + 0.19f * static_cast<float>(g));
      Grain(c, pts, gy, 0.03f, 1 + (g + row) % 3, r.Range(0, 6.3f), 0.016f, Alpha(kWood.shade, 0.3f));
    }
    Grain(c, pts, y0 + board * 0.86f, 0.02f, 2, static_cast<float>(row), 0.02f, Alpha(Lighter(base, 0.45f), 0.45f));
    // Staggered joints between planks: a dark cut with a light edge.
    for (int j = 0; j < 2; ++j) {
      const float jx = kWoodTileW * (0.18f + 0.5f * static_cast<float>(j) + 0.17f * static_cast<float>(row));
      c.FillRect({jx, y0}, {0.04f, board}, Alpha(kWood.outline, 0.65f));
      c.FillRect({jx + 0.04f, y0}, {0.03f, board}, Alpha(Lighter(base, 0.45f), 0.5f));
    }
  }
  // One arch of grain on the middle board.
  for (int k = 0; k < 3; ++k) {
    pts.clear();
    const float cx = kWoodTileW * 0.42f, w = 0.5f + 0.22f * static_cast<float>(k), top = board * 1.78f - 0.07f * static_cast<float>(k);
    for (int i = 0; i <= 16; ++i) {
      float t = -1 + 2 * static_cast<float>(i) / 16.0f;
      pts.push_back({cx + t * w, top - 0.3f * t * t});
    }
    c.StrokePolyline(pts, 0.016f, Alpha(kWood.shade, 0.35f));
  }
  // A knot on the top board.
  const Vec2 k{kWoodTileW * 0.8f, board * 2.5f};
  c.FillEllipse(k, {0.16f, 0.07f}, Alpha(Darker(kWoodDark, 0.15f), 0.9f));
  c.StrokeEllipse(k, {0.22f, 0.1f}, 0.018f, Alpha(kWood.shade, 0.35f));
  c.FillEllipse(k, {0.06f, 0.028f}, Alpha(kWood.shade, 0.8f));
  // Seams between boards (on the tile's edge too, so it repeats cleanly): a dark groove
  // with a light lip below it.
  for (int row = 0; row <= kWoodBoards; ++row) {
    const float y = board * static_cast<float>(row);
    c.FillRect({0, y - 0.025f}, {kWoodTileW, 0.05f}, Alpha(kWood.outline, 0.7f));
    c.FillRect({0, y - 0.06f}, {kWoodTileW, 0.035f}, Alpha(kWood.shade, 0.3f));
    c.FillRect({0, y + 0.025f}, {kWoodTileW, 0.025f}, Alpha(Lighter(kWoodLight, 0.5f), 0.35f));
  }
}

// Two rows of blocks in running bond over a tile of w x h, each with its place, size and a
// random source of its own; blocks cut by the tile's edge get the same look on both sides.
template <class Fn>
void BondBlocks(float w, float h, float gap, uint64_t seed, Fn&& block) {
  const float bw = w * 0.5f, bh = h * 0.5f;
  for (int row = 0; row < 2; ++row)
    for (int i = -1; i < 3; ++i) {
      Rng r(static_cast<uint64_t>(row * 2 + ((i % 2) + 2) % 2) + seed);
      const float x0 = static_cast<float>(i) * bw + (row ? bw * 0.5f : 0);
      block(Vec2{x0 + gap * 0.5f, static_cast<float>(row) * bh + gap * 0.5f}, Vec2{bw - gap, bh - gap}, r);
    }
}

// Stone blocks in running bond with mortar, light top bevels and dark bottoms.
void BuildStoneTile(Canvas& c, float d) {
  const Color mortar = Color::Hex(0x3C4664);
  c.Clear(mortar);
  c.SetTransform(Affine2{d, 0, 0, -d, 0, kStoneTileH * d});
  BondBlocks(kStoneTileW, kStoneTileH, 0.045f, 21, [&](Vec2 pos, Vec2 size, Rng& r) {
    const Color base = Mix(Color::Hex(0x8291B4), Color::Hex(0xA3B2D2), r.Next());
    const float rad = 0.06f;
    c.FillRoundRect(pos, size, rad, Darker(base, 0.3f));
    c.FillRoundRect(pos + Vec2{0, 0.03f}, size - Vec2{0, 0.03f}, rad, Paint::Vertical(pos.y + size.y, pos.y, Lighter(base, 0.2f), base));
    c.FillRoundRect(pos + Vec2{0.03f, 0.05f}, size - Vec2{0.06f, 0.09f}, rad, Alpha(base, 0.9f));
    for (int k = 0; k < 4; ++k)
      c.FillCircle({pos.x + r.Range(0.08f, size.x - 0.08f), pos.y + r.Range(0.08f, size.y - 0.08f)}, r.Range(0.015f, 0.03f),
                   Alpha(Darker(base, 0.3f), 0.5f));
  });
}

// Riveted steel plates: a brushed vertical sheen, bevelled seams and a bolt in each corner.
void BuildMetalTile(Canvas& c, float d) {
  const Color seam = Color::Hex(0x3B4352);
  c.Clear(seam);
  c.SetTransform(Affine2{d, 0, 0, -d, 0, kMetalTileH * d});
  const float pw = kMetalTileW * 0.5f, ph = kMetalTileH, gap = 0.04f;
  for (int i = 0; i < 2; ++i) {
    const Vec2 pos{static_cast<float>(i) * pw + gap * 0.5f, gap * 0.5f}, size{pw - gap, ph - gap};
    const Color base = i ? Color::Hex(0x9AA6B8) : Color::Hex(0xA9B4C4);
    c.FillRoundRect(pos, size, 0.05f, Darker(base, 0.35f));
    c.FillRoundRect(pos + Vec2{0, 0.035f}, size - Vec2{0, 0.035f}, 0.05f,
                    Paint::Vertical(pos.y + size.y, pos.y, Lighter(base, 0.25f), Darker(base, 0.1f)));
    Rng r(static_cast<uint64_t>(i) + 41);
    for (int k = 0; k < 7; ++k) {
      const float x = pos.x + r.Range(0.05f, size.x - 0.05f);
      const Vec2 line[2] = {{x, pos.y + 0.08f}, {x + 0.05f, pos.y + size.y - 0.08f}};
      c.StrokePolyline(line, 0.012f, Alpha(Lighter(base, 0.5f), 0.35f));
    }
    const float in = 0.11f;
    for (Vec2 b : {Vec2{pos.x + in, pos.y + in}, Vec2{pos.x + size.x - in, pos.y + in}, Vec2{pos.x + in, pos.y + size.y - in},
                   Vec2{pos.x + size.x - in, pos.y + size.y - in}}) {
      c.FillCircle(b + Vec2{0.01f, -0.012f}, 0.05f, Alpha(seam, 0.7f));
      c.FillCircle(b, 0.042f, Paint::Radial(b + Vec2{-0.015f, 0.015f}, 0.05f, Color::Hex(0xF4F7FB), Color::Hex(0x6F7A8C)));
    }
  }
}

// Ice blocks: pale blue with a frosty top, white glints and a few hairline cracks.
void BuildIceTile(Canvas& c, float d) {
  const Color joint = Color::Hex(0x7FB6DA);
  c.Clear(joint);
  c.SetTransform(Affine2{d, 0, 0, -d, 0, kIceTileH * d});
  BondBlocks(kIceTileW, kIceTileH, 0.035f, 61, [&](Vec2 pos, Vec2 size, Rng& r) {
    const Color base = Mix(Color::Hex(0xBFE6FA), Color::Hex(0xD9F2FF), r.Next());
    c.FillRoundRect(pos, size, 0.07f, Paint::Vertical(pos.y + size.y, pos.y, Lighter(base, 0.35f), Darker(base, 0.12f)));
    const Vec2 glint[2] = {{pos.x + 0.1f, pos.y + size.y - 0.1f}, {pos.x + 0.32f, pos.y + size.y - 0.1f}};
    c.StrokePolyline(glint, 0.035f, Alpha(Color::Hex(0xFFFFFF), 0.8f));
    Vec2 crack[3] = {{pos.x + r.Range(0.2f, size.x - 0.2f), pos.y + 0.05f}, {}, {}};
    crack[1] = crack[0] + Vec2{r.Range(-0.12f, 0.12f), size.y * 0.45f};
    crack[2] = crack[1] + Vec2{r.Range(-0.12f, 0.12f), size.y * 0.3f};
    c.StrokePolyline(crack, 0.012f, Alpha(Color::Hex(0x4F8FBE), 0.55f));
  });
}

struct SurfaceKind {
  float tileW, tileH;
  uint64_t key;
  void (*build)(Canvas&, float);
  const SurfaceStyle* style;
};

const SurfaceKind& Kind(Surface s) {
  static const SurfaceKind kinds[] = {
      {kWoodTileW, kWoodTileH, 0x700Du, BuildWoodTile, &kWood},
      {kStoneTileW, kStoneTileH, 0x5703u, BuildStoneTile, &kStone},
      {kMetalTileW, kMetalTileH, 0x3E7Au, BuildMetalTile, &kMetal},
      {kIceTileW, kIceTileH, 0x1CEu, BuildIceTile, &kIce},
  };
  return kinds[static_cast<int>(s)];
}

ImagePtr Tile(Surface s, float ppu, float& density) {
  const SurfaceKind& k = Kind(s);
  density = static_cast<float>(TextureBucket(ppu));
  const int w = std::max(2, static_cast<int>(std::lround(k.tileW * density)));
  const int h = std::max(2, static_cast<int>(std::lround(k.tileH * density)));
  const float d = static_cast<float>(w) / k.tileW;  // keep the tile an exact period
  density = d;
  return CachedImage(KeyHash{}.Add(k.key).h, w, h, [&](Canvas& c) { k.build(c, d); });
}

Paint TilePaint(const eng::RgbaImage& img, Surface s, float density, uint64_t seed) {
  const float th = Kind(s).tileH;
  Rng r(seed);
  const float ox = r.Range(0, 1000), oy = std::floor(r.Range(0, 3)) * th / 3;
  const float k = density;
  const float sy = static_cast<float>(img.height) / th;
  return Paint::Texture(img, Affine2{k, 0, 0, -sy, ox * k, oy * sy}, true);
}

float SignedArea(std::span<const Vec2> pts) {
  float a = 0;
  for (size_t i = 0, n = pts.size(); i < n; ++i) a += Vec2::Cross(pts[i], pts[(i + 1) % n]);
  return a * 0.5f;
}

// Polylines just inside every run of upward-facing edges, `inset` in from the outline.
template <class Fn>
void TopRuns(std::span<const Vec2> pts, float inset, Fn&& stroke) {
  const size_t n = pts.size();
  const float orient = SignedArea(pts) >= 0 ? 1.0f : -1.0f;  // counter-clockwise: outward = right of travel
  auto outward = [&](size_t i) {
    Vec2 d = (pts[(i + 1) % n] - pts[i]).Normalized();
    return Vec2{d.y, -d.x} * orient;
  };
  auto isTop = [&](size_t i) { return outward(i).y > 0.3f; };
  // Start after a non-top edge so runs do not wrap.
  size_t start = 0;
  while (start < n && isTop(start)) ++start;
  if (start == n) return;
  auto& run = Scratch(1);
  run.clear();
  auto flush = [&]() {
    if (run.size() >= 2) stroke(std::span<const Vec2>(run));
    run.clear();
  };
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = (start + k) % n;
    if (!isTop(i)) {
      flush();
      continue;
    }
    const Vec2 in = outward(i) * -inset;
    Vec2 a = pts[i] + in, b = pts[(i + 1) % n] + in;
    // Pull the run's ends in so the line stays clear of the side outlines.
    const Vec2 d = (b - a).Normalized();
    if (run.empty()) {
      run.push_back(a + d * inset);
    } else {
      run.back() = (run.back() + a) * 0.5f;
    }
    run.push_back(b);
    if (!isTop((i + 1) % n)) run.back() -= d * inset;
  }
  flush();
}

// Outline, with a light lip and a groove under every upward-facing edge.
void Edges(Canvas& c, std::span<const Vec2> pts, const SurfaceStyle& st, float width) {
  TopRuns(pts, width * 2.3f, [&](std::span<const Vec2> run) { c.StrokePolyline(run, width * 0.45f, Alpha(st.shade, 0.45f)); });
  TopRuns(pts, width * 1.25f, [&](std::span<const Vec2> run) { c.StrokePolyline(run, width * 1.1f, st.topLight); });
  c.StrokePolygon(pts, width, st.outline);
}

}  // namespace

void DrawGroundPolygon(Canvas& c, std::span<const Vec2> pts, Surface s, uint64_t seed) {
  if (pts.size() < 3) return;
  const float ppu = PixelsPerUnit(c);
  if (!(ppu > 0) || !std::isfinite(ppu)) return;
  float density = 0;
  ImagePtr tile = Tile(s, ppu, density);
  c.FillPolygon(pts, TilePaint(*tile, s, density, seed));
  Edges(c, pts, *Kind(s).style, 0.09f);
}

namespace {

// A rounded wooden body with its soft drop shadow, tinted by the renderer; returns the
// outline colour for the details drawn on top.
Color WoodBody(Canvas& c, const ArtParams& p, Vec2 h, float rad, float edge, float shadowOffset,
               float shadowAlpha, float shadowFeather) {
  const float s = std::min(h.x, h.y);
  const float ppu = PixelsPerUnit(c);
  const Vec2 off = ScreenDir(c, {0.45f, 1}) * (s * shadowOffset);
  c.FillRoundRect(-h + off, h * 2, rad,
                  Paint(Color(0.04f, 0.03f, 0.16f, shadowAlpha)).Feather(std::max(1.0f, s * shadowFeather * ppu)));
  float density = 0;
  ImagePtr tile = Tile(Surface::Wood, ppu, density);
  const Color out = Tinted(kWood.outline, p);
  c.FillRoundRect(-h, h * 2, rad, TilePaint(*tile, Surface::Wood, density, p.seed), eng::Canvas::Outline{edge, out});
  if (p.color != Color(1, 1, 1, 1)) c.FillRoundRect(-h, h * 2, rad, Alpha(p.color, 0.35f));
  return out;
}

}  // namespace


void DrawWoodBox(Canvas& c, const ArtParams& p) {
  const Vec2 h{std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f};
  if (!(Drawable(h.x) && Drawable(h.y))) return;
  const float s = std::min(h.x, h.y), rad = s * 0.22f, edge = std::min(0.08f, s * 0.16f);
  const Color out = WoodBody(c, p, h, rad, edge, 0.12f, 0.3f, 0.15f);
  // Crate frame: an inner border and a diagonal brace.
  const float f = std::min(s * 0.22f, 0.16f);
  const Color frame = Tinted(Mix(kWoodDark, kWood.outline, 0.2f), p);
  const Vec2 in = h - Vec2{edge + f * 0.5f, edge + f * 0.5f};
  const Vec2 box[4] = {{-in.x, -in.y}, {in.x, -in.y}, {in.x, in.y}, {-in.x, in.y}};
  c.StrokePolygon(box, f, Alpha(frame, 0.85f));
  const Vec2 brace[2] = {{-in.x, -in.y}, {in.x, in.y}};
  c.StrokePolyline(brace, f * 0.9f, Alpha(frame, 0.85f));
  const Vec2 topLine[2] = {{-in.x, in.y + f * 0.35f}, {in.x, in.y + f * 0.35f}};
  c.StrokePolyline(topLine, f * 0.25f, Alpha(kWood.topLight, 0.7f));
  for (const Vec2& k : box) {
    c.FillCircle(k, f * 0.28f, Darker(out, 0.2f));
    c.FillCircle(k + Vec2{-f * 0.08f, f * 0.08f}, f * 0.1f, Color(1, 1, 1, 0.6f));
  }
}

void DrawPlatform(Canvas& c, const ArtParams& p) {
  const Vec2 h{std::fabs(p.size.x) * 0.5f, std::fabs(p.size.y) * 0.5f};
  if (!(Drawable(h.x) && Drawable(h.y))) return;
  const float s = std::min(h.x, h.y), rad = s * 0.6f, edge = std::min(0.08f, s * 0.25f);
  WoodBody(c, p, h, rad, edge, 0.3f, 0.28f, 0.35f);
  const float lw = std::min(edge * 0.8f, s * 0.2f);
  const Vec2 top[2] = {{-h.x + rad, h.y - edge - lw * 0.7f}, {h.x - rad, h.y - edge - lw * 0.7f}};
  c.StrokePolyline(top, lw, Alpha(kWood.topLight, 0.9f));
  c.FillRoundRect({-h.x + edge, -h.y + edge}, {2 * (h.x - edge), s * 0.35f}, rad * 0.5f, Alpha(kWood.shade, 0.35f));
  for (float sx : {-1.0f, 1.0f}) {
    const Vec2 b{sx * (h.x - std::max(rad, s * 0.9f)), 0};
    c.FillCircle(b, s * 0.26f, Paint::Radial(b + Vec2{-s * 0.08f, s * 0.08f}, s * 0.3f, Color::Hex(0xE6ECF8), Color::Hex(0x7D88A6)),
                 eng::Canvas::Outline{s * 0.07f, Color::Hex(0x3A4563)});
  }
}

}  // namespace game::art
