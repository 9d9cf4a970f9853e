// Cost of drawing a typical play frame with the software rasterizer, plus its heaviest parts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/raster/canvas.hpp"

namespace {

using eng::Canvas;
using eng::Color;
using eng::Paint;
using eng::Vec2;

constexpr int kW = 540, kH = 960;

// The floor keeps the result in [0, 1) for negative input too: -0.25 gives 0.75. The stripe
// patterns rely on this, as they are evaluated on both sides of zero.
float Fract(float v) { return v - std::floor(v); }

// Builds a wavy top edge of n + 1 points from x0 to x1, then closes it with the two bottom
// corners. Those corners must stay the last two points, because DrawFrame cuts them off to stroke
// the surface alone. n must be at least 1, as it divides.
std::vector<Vec2> Hills(float x0, float x1, float top, float bottom, int n, float amp, float phase) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= n; ++i) {
    float x = x0 + (x1 - x0) * i / n;
    pts.push_back({x, top + amp * std::sin(i * 0.45f + phase) + amp * 0.4f * std::sin(i * 1.3f)});
  }
  pts.push_back({x1, bottom});
  pts.push_back({x0, bottom});
  return pts;
}

std::vector<Vec2> PinOutline(float h) {
  // Half profile (half-width, height from the base) mirrored into a closed outline.
  const float prof[][2] = {{0.11f, 0},    {0.17f, 0.14f}, {0.2f, 0.32f}, {0.17f, 0.5f},  {0.09f, 0.66f},
                           {0.075f, 0.76f}, {0.11f, 0.86f}, {0.12f, 0.93f}, {0.08f, 0.99f}, {0.0f, 1.0f}};
  std::vector<Vec2> pts;
  for (const auto& p : prof) pts.push_back({p[0] * h, -p[1] * h});
  // Starts at 8, not 9: the tip has half-width 0, so mirroring it would repeat the same point. Ten
  // points plus nine make 19.
  for (int i = 8; i >= 0; --i) pts.push_back({-prof[i][0] * h, -prof[i][1] * h});
  return pts;
}

struct Scene {
  eng::RgbaImage wood;
  std::vector<std::vector<Vec2>> ground;
  std::vector<Vec2> pin = PinOutline(90);
  eng::Font font;

  Scene() {
    Canvas t(256, 256);
    t.FillCanvas(Paint::Pattern([](Vec2 p) {
      // Rings repeat every 32 rows, so 256 rows hold exactly 8. Across, the wave reaches 256 *
      // 0.049 = 12.54, nearly two full turns (12.57), so opposite edges of the picture almost
      // match.
      float ring = Fract((p.y + 6 * std::sin(p.x * 0.049f)) / 32.0f);
      return Color::Lerp(Color::Hex(0xc98a4b), Color::Hex(0x9a5f2e), ring < 0.3f ? 1.0f : 0.0f);
    }));
    wood = t.Target();
    wood.UpdateOpaque();
    // Runs 10 units past both sides and the bottom of the canvas, so its cut ends stay out of
    // view. The next two are ledges inside it.
    ground.push_back(Hills(-10, kW + 10, 700, kH + 10, 40, 18, 0));
    ground.push_back(Hills(40, 260, 420, 470, 20, 6, 1));
    ground.push_back(Hills(300, 520, 520, 580, 20, 6, 2));
  }
};

// Paints back to front on a canvas that is reused, with the background covering the last frame
// first. Only the balls' skin depends on the frame number, so the amount of work stays about the
// same.
void DrawFrame(Canvas& cv, Scene& sc, int frame) {
  cv.SetTransform({});
  cv.FillCanvas(Paint::Vertical(0, kH, Color::Hex(0x1b2a6b), Color::Hex(0x6a2c91)));
  for (const auto& g : sc.ground) {
    cv.FillPolygon(g, Paint::Texture(sc.wood));
    cv.StrokePolyline(std::span(g).first(g.size() - 2), 8, Color::Hex(0xe0a463));
  }
  // Rope: 24 capsule links.
  for (int i = 0; i < 24; ++i) {
    // Each link's b is the next link's a: link 0 ends at (154, 112), where link 1 starts. The
    // chain ends at (246, 388).
    Vec2 a{150.0f + i * 4.0f, 100.0f + i * 12.0f}, b{154.0f + i * 4.0f, 112.0f + i * 12.0f};
    cv.FillCapsule(a, b, 5, (i & 1) ? Color::Hex(0xc98a4b) : Color::Hex(0xf0c27a),
                   Canvas::Outline{1.5f, Color::Hex(0x7a4a22)});
  }
  // Ten pins: shadow, shaded body, neck stripes, outline.
  for (int i = 0; i < 10; ++i) {
    Vec2 base{60.0f + i * 45.0f, 690.0f};
    cv.FillEllipse(base, {18, 5}, Paint(Color(0, 0, 0.1f, 0.3f)).Feather(5));
    // The outline has its base at the origin, so this places and tilts it, by -4, 0 or 4 in turn.
    // The shadow is drawn before, in canvas coordinates.
    cv.SetTransform(eng::Affine2::TRS(base, (i % 3) * 4.0f - 4.0f, {1, 1}));
    cv.FillPolygon(sc.pin, Paint::Horizontal(-18, 18, Color::Hex(0xe6e8f0), Color::Hex(0xb9bccd)));
    cv.FillPolygon(sc.pin, Paint::Pattern([](Vec2 p) {
      // Turns the upward, negative y into a fraction of the pin's height, so 90 must match the
      // height given to PinOutline. Outside the two bands the colour is transparent and the body
      // shows through.
      float y = -p.y / 90.0f;
      bool s = (y > 0.70f && y < 0.74f) || (y > 0.77f && y < 0.81f);
      return s ? Color(0.9f, 0.15f, 0.2f, 1) : Color(0, 0, 0, 0);
    }));
    cv.StrokePolygon(sc.pin, 3, Color::Hex(0x8a8fae));
    // Without this reset the next pin's shadow would be moved by this pin's transform.
    cv.SetTransform({});
  }
  // Two balls: shadow, lit sphere, rotating skin, rim, highlight.
  for (int i = 0; i < 2; ++i) {
    Vec2 c{200.0f + i * 160.0f, 380.0f};
    float r = 44;
    cv.FillEllipse(c + Vec2{0, r}, {r * 0.9f, r * 0.2f}, Paint(Color(0, 0, 0.1f, 0.3f)).Feather(8));
    cv.FillCircle(c, r, Paint::Radial(c + Vec2{-0.35f * r, -0.4f * r}, 1.5f * r,
                                      {{0, Color::Hex(0x5fa8ff)}, {0.5f, Color::Hex(0x2456c8)}, {1, Color::Hex(0x0d1f5e)}}));
    cv.SetTransform(eng::Affine2::TRS(c, frame * 3.0f, {1, 1}));
    cv.FillCircle({0, 0}, r, Paint::Pattern([r](Vec2 p) {
      // Stripes repeat every 44 * 0.55 = 24.2 units and fill 40% of that, about 9.7.
      return Fract(p.y / (r * 0.55f)) < 0.4f ? Color(1, 0.85f, 0.2f, 0.85f) : Color(0, 0, 0, 0);
    }));
    // Rim and highlight are placed in canvas coordinates, so the highlight stays put while the
    // skin turns.
    cv.SetTransform({});
    cv.StrokeCircle(c, r - 1.5f, 3, Color::Hex(0x081440, 0.9f));
    cv.FillEllipse(c + Vec2{-0.4f * r, -0.45f * r}, {0.16f * r, 0.09f * r}, Color(1, 1, 1, 0.9f));
  }
  // Four buttons.
  for (int i = 0; i < 4; ++i) {
    Vec2 p{30.0f + i * 125.0f, 860.0f};
    // The darker copy goes first, 8 lower, so only its bottom edge shows under the button.
    cv.FillRoundRect(p + Vec2{0, 8}, {110, 60}, 20, Color::Hex(0x1f8a5e));
    cv.FillRoundRect(p, {110, 60}, 20, Paint::Vertical(p.y, p.y + 60, Color::Hex(0x8ff5c4), Color::Hex(0x2fcf8a)),
                     Canvas::Outline{4, Color::Hex(0x1a6e4c)});
  }
  eng::Font::Style title;
  title.outline = 4;
  title.anchor = {0.5f, 0};
  cv.DrawText(sc.font, "LEVEL 12", {kW / 2.0f, 30}, 56, title);
  cv.DrawText(sc.font, "Score 1200", {20, 110}, 28);
  eng::Font::Style label;
  label.outline = 2;
  label.anchor = {0.5f, 0.5f};
  // Centre of the first button: 30 + 110 / 2 = 85 and 860 + 60 / 2 = 890.
  cv.DrawText(sc.font, "PLAY", {85, 890}, 30, label);
}

void BM_TypicalFrame(benchmark::State& state) {
  Canvas cv(kW, kH);
  // Built outside the loop, so making the wood picture and the outlines is not timed.
  Scene sc;
  int frame = 0;
  for (auto _ : state) {
    DrawFrame(cv, sc, frame++);
    benchmark::DoNotOptimize(cv.Pixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TypicalFrame)->Unit(benchmark::kMicrosecond);

void BM_GradientBackground(benchmark::State& state) {
  Canvas cv(kW, kH);
  for (auto _ : state) {
    cv.FillCanvas(Paint::Vertical(0, kH, Color::Hex(0x1b2a6b), Color::Hex(0x6a2c91)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GradientBackground)->Unit(benchmark::kMicrosecond);

void BM_RadialBackground(benchmark::State& state) {
  Canvas cv(kW, kH);
  for (auto _ : state) {
    cv.FillCanvas(Paint::Radial({kW / 2.0f, kH / 3.0f}, kH, Color::Hex(0x3a4aa0), Color::Hex(0x140a30)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RadialBackground)->Unit(benchmark::kMicrosecond);

void BM_GroundPolygons(benchmark::State& state) {
  Canvas cv(kW, kH);
  Scene sc;
  // 0 fills with a flat colour, 1 with the wood picture; the shapes are the same, so the
  // difference is the cost of the texture.
  const bool textured = state.range(0) != 0;
  for (auto _ : state) {
    for (const auto& g : sc.ground) cv.FillPolygon(g, textured ? Paint::Texture(sc.wood) : Paint(Color::Hex(0xc98a4b)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GroundPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
