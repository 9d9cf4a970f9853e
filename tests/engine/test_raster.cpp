/*
 * Draws on small in-memory canvases and compares the pixels read back with results worked out by
 * hand. Where a shape is painted white on black, one channel reads as coverage, and its sum over
 * the canvas is checked against the area given by a formula. Clips, blending, gradients and images
 * are probed at single pixels picked clear of the edges, while the text tests compare measured
 * widths, image sizes, cached pointers and the font size really used. Each test builds its own
 * canvases and fonts, so the tests do not depend on one another's order.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/raster/canvas.hpp"

using namespace eng;

namespace {

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

// White shapes on black: the red channel is the coverage.
float Cov(const Canvas& c, int x, int y) { return c.PixelAt(x, y).r; }

// Adds fractional edge pixels as well as full ones, so the sum is the drawn area in square pixels.
// That holds while the shape is opaque white on black and lies wholly on the canvas; a part cut
// off at the border would be missing from the sum.
float TotalCoverage(const Canvas& c) {
  float sum = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) sum += Cov(c, x, y);
  return sum;
}

// The modulo joins the last point to the first, and fabs makes the winding direction irrelevant.
// For (0,0), (4,0), (0,3) the cross products are 0, 12 and 0, so the area is 6.
float ShoelaceArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += Vec2::Cross(p[i], p[(i + 1) % p.size()]);
  return std::fabs(a) * 0.5f;
}

// The default tolerance lets each channel be off by one step of 1/255 but not by two. Alpha is
// compared too.
bool Near(Color a, Color b, float tol = 1.5f / 255) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
         std::fabs(a.a - b.a) <= tol;
}

// Ten points 36 degrees apart, even ones on the outer radius and odd ones on the inner. The first
// angle is -90 degrees, which is up on a canvas whose y grows downwards: centre (32,32) with outer
// radius 28 starts at (32,4).
std::vector<Vec2> Star(Vec2 c, float outer, float inner) {
  std::vector<Vec2> p;
  for (int i = 0; i < 10; ++i) {
    float a = -kPi / 2 + i * kPi / 5, r = (i & 1) ? inner : outer;
    p.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
  }
  return p;
}

}  // namespace

TEST(RasterCanvas, DiscCoversItsAreaWithSoftEdgesOnly) {
  Canvas c(64, 64);
  c.Clear(kBlack);
  // Fractional centre and radius make the edge cross pixels at many different offsets; a centre on
  // the grid would repeat the same few coverages by symmetry.
  const Vec2 ctr{31.6f, 30.3f};
  const float r = 20.3f;
  c.FillCircle(ctr, r, kWhite);
  EXPECT_FLOAT_EQ(Cov(c, 31, 30), 1.0f);
  int partial = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Distances are taken from the pixel's centre. The farthest point of a pixel is its corner,
      // 0.71 away, so one whose centre is more than 0.75 from the circle cannot be touched by it
      // and must be exactly 0 or 1.
      float d = Vec2::Distance({x + 0.5f, y + 0.5f}, ctr);
      float v = Cov(c, x, y);
      if (d > r + 0.75f) {
        ASSERT_EQ(v, 0.0f) << x << "," << y;
      }
      if (d < r - 0.75f) {
        ASSERT_EQ(v, 1.0f) << x << "," << y;
      }
      if (v > 0.05f && v < 0.95f) {
        ++partial;
        ASSERT_NEAR(d, r, 0.75f) << "soft pixel away from the edge at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(partial, 60);  // a ring of anti-aliased pixels all around
  // The area is about 1294.6 pixels, so 0.4 percent allows an error of roughly 5 pixels in total.
  EXPECT_NEAR(TotalCoverage(c), kPi * r * r, 0.004f * kPi * r * r);
}

TEST(RasterCanvas, RoundShapesCoverTheirExactAreaUnderRotation) {
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    float area;
  };
  const float r = 9.5f, w = 4, L = 30;
  // Shapes are centred on the origin and the transform only turns and moves them, so the formulas
  // need no correction. A rounded rectangle loses (4 - pi) r^2 at its corners: 1500 - 77.5 =
  // 1422.5. The capsule is a 30.6 by 19 strip plus one full disc, about 865. The outlined
  // rectangle expects the plain one's area, because its outline must not grow the shape.
  const Case cases[] = {
      {"ellipse", [&](Canvas& c) { c.FillEllipse({0, 0}, {25, 12}, kWhite); }, kPi * 25 * 12},
      {"round rect", [&](Canvas& c) { c.FillRoundRect({-25, -15}, {50, 30}, r, kWhite); },
       50 * 30 - (4 - kPi) * r * r},
      {"capsule", [&](Canvas& c) { c.FillCapsule({-L / 2, 3}, {L / 2, -3}, r, kWhite); },
       2 * r * std::hypot(L, 6.0f) + kPi * r * r},
      {"ring", [&](Canvas& c) { c.StrokeCircle({0, 0}, 20, w, kWhite); },
       kPi * ((20 + w / 2) * (20 + w / 2) - (20 - w / 2) * (20 - w / 2))},
      {"outlined rect", [&](Canvas& c) { c.FillRoundRect({-25, -15}, {50, 30}, r, kWhite, Canvas::Outline{3, kWhite}); },
       50 * 30 - (4 - kPi) * r * r},
  };
  for (const Case& k : cases) {
    Canvas c(80, 80);
    c.Clear(kBlack);
    // Rotation makes straight sides cross the pixel grid at a slant. The farthest reach from the
    // centre is below hypot(25, 15) = 29.2, so the shapes stay on the 80 pixel canvas and the sum
    // misses nothing.
    c.SetTransform(Affine2::TRS({40.3f, 39.6f}, 33, {1, 1}));
    k.draw(c);
    EXPECT_NEAR(TotalCoverage(c), k.area, 0.006f * k.area) << k.name;
  }
}

TEST(RasterCanvas, ConcavePolygonsFillInsideLeaveNotchesAndHaveExactArea) {
  struct Case {
    const char* name;
    std::vector<Vec2> pts;
    std::vector<Vec2> inside, outside;
  };
  // The L is 30.4 x 10.3 plus 10.2 x 30.4, or 623.2 pixels. The points (35,35) and (30,25) lie in
  // its bounding box but in the notch, so filling the convex hull or the box would be noticed. For
  // the star, (32,55) sits between the two lower arms, below the inner corner at (32,43).
  const std::vector<Case> cases = {
      {"L", {{10.3f, 10.2f}, {40.7f, 10.2f}, {40.7f, 20.5f}, {20.5f, 20.5f}, {20.5f, 50.9f}, {10.3f, 50.9f}},
       {{15, 15}, {35, 15}, {15, 45}},
       {{35, 35}, {30, 25}, {45, 45}}},
      {"star", Star({32, 32}, 28, 11), {{32, 32}, {32, 8}, {32, 40}}, {{12, 20}, {52, 20}, {32, 55}, {5, 5}}},
  };
  for (const Case& k : cases) {
    Canvas c(64, 64);
    c.Clear(kBlack);
    c.FillPolygon(k.pts, kWhite);
    // The cast picks the pixel whose top left corner is the point, and the comparison is exact, so
    // a new probe must be at least a whole pixel away from the edges.
    for (Vec2 p : k.inside) EXPECT_EQ(Cov(c, int(p.x), int(p.y)), 1.0f) << k.name << " inside " << p.x << "," << p.y;
    for (Vec2 p : k.outside) EXPECT_EQ(Cov(c, int(p.x), int(p.y)), 0.0f) << k.name << " notch " << p.x << "," << p.y;
    EXPECT_NEAR(TotalCoverage(c), ShoelaceArea(k.pts), 1.0f) << k.name;
  }
}

TEST(RasterCanvas, TransformRotatesShapesAboutItsOrigin) {
  Canvas c(100, 100);
  c.Clear(kBlack);
  // Local x axis along +y in pixels after 90 degrees.
  c.PushTransform(Affine2::TRS({50, 50}, 90, {1, 1}));
  // Local x 10..40 and y -3..3 land on pixel columns 47..53 and rows 60..90. The edges fall on
  // whole pixels, which is why the area below may be off by only half a pixel.
  c.FillRect({10, -3}, {30, 6}, kWhite);
  c.PopTransform();
  EXPECT_EQ(Cov(c, 50, 75), 1.0f);   // local (25, 0)
  EXPECT_EQ(Cov(c, 75, 50), 0.0f);   // where it would be unrotated
  EXPECT_EQ(Cov(c, 50, 55), 0.0f);   // before the rect starts
  EXPECT_NEAR(TotalCoverage(c), 30 * 6, 0.5f);
  EXPECT_EQ(c.Transform().a, 1.0f);  // popped back to identity
}

TEST(RasterCanvas, ClipRectanglesNestAndPop) {
  Canvas c(40, 40);
  c.Clear(kBlack);
  c.PushClip(5, 5, 20, 20);
  c.PushClip(15, 0, 40, 40);  // intersects to x 15..25, y 5..25
  c.FillCanvas(kWhite);
  // Radius 30 reaches past the canvas corners, which are 28.3 away, so without clipping this
  // circle would colour the probes below red.
  c.FillCircle({20, 20}, 30, Color(1, 0, 0, 1));
  c.PopClip();
  c.PopClip();
  c.FillRect({30, 30}, {5, 5}, Color(0, 1, 0, 1));
  EXPECT_TRUE(Near(c.PixelAt(20, 10), {1, 0, 0, 1}));
  // One probe for each side of the intersection. (10,10) is inside the first clip but not the
  // second, and the other three are inside the second but not the first, so a nested clip that
  // replaced its parent would fail here.
  for (auto [x, y] : {std::pair{10, 10}, {26, 10}, {20, 3}, {20, 26}}) EXPECT_TRUE(Near(c.PixelAt(x, y), kBlack)) << x << "," << y;
  EXPECT_TRUE(Near(c.PixelAt(32, 32), {0, 1, 0, 1}));  // drawing after the pops reaches outside again
}

TEST(RasterCanvas, AlphaAndOpacityBlendOver) {
  struct Case {
    Color under;
    Paint paint;
    float opacity;
    Color expect;
  };
  const Color halfRed{1, 0, 0, 0.5f};
  // The colour's alpha and the canvas opacity multiply: 0.5 x 0.5 over green gives red 0.25, green
  // 0.25 + 0.75 = 1 and blue 0.25. Flat, gradient and pattern paints each appear over blue with
  // the same expected result, so they have to blend alike.
  const Case cases[] = {
      {kBlack, Color{1, 1, 1, 0.5f}, 1, {0.5f, 0.5f, 0.5f, 1}},
      {{0, 0, 1, 1}, halfRed, 1, {0.5f, 0, 0.5f, 1}},
      {{0, 0, 1, 1}, Color{1, 0, 0, 1}, 0.5f, {0.5f, 0, 0.5f, 1}},
      {{0, 1, 0, 1}, Color{1, 1, 1, 0.5f}, 0.5f, {0.25f, 1, 0.25f, 1}},
      {{0, 0, 1, 1}, Paint::Vertical(0, 8, halfRed, halfRed), 1, {0.5f, 0, 0.5f, 1}},
      {{0, 0, 1, 1}, Paint::Pattern([](Vec2) { return Color{1, 0, 0, 1}; }), 0.5f, {0.5f, 0, 0.5f, 1}},
      {{0, 0, 0, 0}, halfRed, 1, {1, 0, 0, 0.5f}},  // straight colour read back from premultiplied
  };
  for (const Case& k : cases) {
    Canvas c(8, 8);
    c.Clear(k.under);
    c.SetOpacity(k.opacity);
    c.FillRect({0, 0}, {8, 8}, k.paint);
    Color got = c.PixelAt(4, 4);
    EXPECT_TRUE(Near(got, k.expect, 2.5f / 255)) << got.r << " " << got.g << " " << got.b << " " << got.a;
  }
}

TEST(RasterCanvas, GradientsRunBetweenTheirEndColours) {
  // With 101 rows the centre of row 50 is at 50.5, exactly half way down, so the two colours must
  // be mixed equally there. Row 0 has its centre at 0.5 of 101, well within the tolerance of the
  // pure end colour.
  Canvas c(16, 101);
  c.FillCanvas(Paint::Vertical(0, 101, Color(1, 0, 0, 1), Color(0, 0, 1, 1)));
  EXPECT_TRUE(Near(c.PixelAt(8, 0), {1, 0, 0, 1}, 0.02f));
  EXPECT_TRUE(Near(c.PixelAt(8, 100), {0, 0, 1, 1}, 0.02f));
  EXPECT_TRUE(Near(c.PixelAt(8, 50), {0.5f, 0, 0.5f, 1}, 0.02f));
  Canvas r(41, 41);
  r.Clear(kBlack);
  r.FillCircle({20.5f, 20.5f}, 20, Paint::Radial({20.5f, 20.5f}, 20, kWhite, kBlack));
  // These columns are 0, 8 and 16 units from the centre of a gradient 20 long. Just the falling
  // order is checked, not the exact curve.
  EXPECT_GT(Cov(r, 20, 20), 0.95f);
  EXPECT_GT(Cov(r, 20, 20), Cov(r, 28, 20));
  EXPECT_GT(Cov(r, 28, 20), Cov(r, 36, 20));
}

TEST(RasterCanvas, PatternIsEvaluatedOnlyInsideTheShapeInLocalCoordinates) {
  Canvas c(80, 80);
  c.Clear(kBlack);
  int calls = 0;
  float farthest = 0;
  c.PushTransform(Affine2::TRS({40, 40}, 30, {1, 1}));
  // The callback runs during FillCircle and writes to the captured locals. Its argument has to be
  // in the circle's own coordinates: the canvas position (40,40) has length 56.6 and would break
  // the limit of 16 below.
  c.FillCircle({0, 0}, 15, Paint::Pattern([&](Vec2 p) {
    ++calls;
    farthest = std::max(farthest, p.Length());
    return p.x > 0 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1);
  }));
  c.PopTransform();
  EXPECT_LE(farthest, 15.0f + 1.0f);
  // The limit is 855 calls, less than the 900 pixels of the circle's 30 x 30 bounding square, so
  // evaluating the pattern over the whole square fails.
  EXPECT_LT(calls, int(kPi * 16.5f * 16.5f));
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      if (Vec2::Distance({x + 0.5f, y + 0.5f}, {40, 40}) > 16) {
        ASSERT_TRUE(Near(c.PixelAt(x, y), kBlack)) << x << "," << y;
      }
    }
  }
  // Local +x is rotated by 30 degrees: the red half faces down-right.
  EXPECT_TRUE(Near(c.PixelAt(48, 44), {1, 0, 0, 1}));
  // This pixel's centre is (-8.5,-4.5) from the circle's centre. Turned back by 30 degrees its
  // local x is about -9.6, on the green side.
  EXPECT_TRUE(Near(c.PixelAt(31, 35), {0, 1, 0, 1}));
}

TEST(RasterCanvas, StrokesCoverOverlapsOnceAndRoundRectOutlinesSitInside) {
  // A translucent closed stroke: corners (where segments and joins overlap) must match the
  // middle of a side, or overlaps are blended twice.
  Canvas c(60, 60);
  c.Clear(kBlack);
  std::vector<Vec2> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
  c.StrokePolygon(square, 6, Color(1, 1, 1, 0.5f));
  // The stroke is centred on the path, so it covers y 7 to 13 here. Blending the half-transparent
  // white a second time at a corner would give 0.75 instead of 0.5.
  EXPECT_NEAR(Cov(c, 30, 10), 0.5f, 0.01f);
  EXPECT_NEAR(Cov(c, 10, 10), Cov(c, 30, 10), 0.01f);
  EXPECT_NEAR(Cov(c, 50, 50), Cov(c, 30, 10), 0.01f);
  EXPECT_EQ(Cov(c, 30, 30), 0.0f);
  // Same with a soft (feathered) stroke, which takes the other path.
  Canvas s(60, 60);
  s.Clear(kBlack);
  s.StrokePolygon(square, 6, Paint(Color(1, 1, 1, 0.5f)).Feather(3));
  EXPECT_NEAR(Cov(s, 10, 10), Cov(s, 30, 10), 0.01f);
  EXPECT_GT(Cov(s, 30, 10), 0.4f);
  // Row 13 has its centre at 13.5, half a pixel beyond the hard edge at 13.
  EXPECT_GT(Cov(s, 30, 13), 0.05f);  // the soft edge reaches past the hard one
  EXPECT_LT(Cov(s, 30, 13), Cov(s, 30, 10));

  Canvas r(60, 40);
  r.Clear(kBlack);
  r.FillRoundRect({10, 10}, {40, 20}, 6, Color(0, 0, 1, 1), Canvas::Outline{3, Color(1, 0, 0, 1)});
  EXPECT_TRUE(Near(r.PixelAt(30, 20), {0, 0, 1, 1}));  // fill
  EXPECT_TRUE(Near(r.PixelAt(30, 11), {1, 0, 0, 1}));  // outline band just inside the top edge
  EXPECT_TRUE(Near(r.PixelAt(30, 8), kBlack));         // nothing outside
  // The corner arc is centred at (16,16) with radius 6, and this pixel's centre is 7.8 away from
  // it.
  EXPECT_TRUE(Near(r.PixelAt(10, 10), kBlack));        // rounded corner
}

TEST(RasterCanvas, TrianglesShareEdgesWithoutSeamsAndBlendVertexColours) {
  Canvas c(40, 40);
  c.Clear(kBlack);
  std::vector<Canvas::Vertex> v = {{{5.3f, 5.3f}, kWhite}, {{35.3f, 5.3f}, kWhite}, {{35.3f, 35.3f}, kWhite},
                                   {{5.3f, 35.3f}, kWhite}};
  std::vector<uint32_t> idx = {0, 1, 2, 0, 2, 3};
  c.FillTriangles(v, idx);
  // The shared edge cuts each of these pixels in half. Blending the two halves separately would
  // give 0.5 + 0.5 x 0.5 = 0.75 and show as a dark line, so coverage has to be joined before
  // blending. The range stays clear of the soft outer corners.
  for (int i = 7; i < 34; ++i) EXPECT_EQ(Cov(c, i, i), 1.0f) << "seam on the shared diagonal at " << i;
  EXPECT_NEAR(TotalCoverage(c), 30 * 30, 3.0f);

  Canvas g(40, 40);
  g.Clear(kBlack);
  std::vector<Canvas::Vertex> tri = {{{0, 0}, {1, 0, 0, 1}}, {{40, 0}, {0, 1, 0, 1}}, {{0, 40}, {0, 0, 1, 1}}};
  g.FillTriangles(tri);
  // Vertex weights at the centre (10.5,10.5) are 0.475 red and 0.2625 each for green and blue. At
  // (1.5,1.5) red still has 0.925.
  Color nearRed = g.PixelAt(1, 1), mid = g.PixelAt(10, 10);
  EXPECT_GT(nearRed.r, 0.9f);
  EXPECT_NEAR(mid.r, 0.5f, 0.05f);
  EXPECT_NEAR(mid.g, 0.25f, 0.05f);
  EXPECT_NEAR(mid.b, 0.25f, 0.05f);
}

TEST(RasterCanvas, ImagesBlitWithScaleAndTint) {
  RgbaImage img(4, 4);
  for (uint32_t& p : img.pixels) p = 0xFFFFFFFFu;  // opaque white
  Canvas c(40, 40);
  c.Clear(kBlack);
  c.DrawImage(img, {10, 10}, 1, Color(1, 0, 0, 1));
  c.DrawImage(img, {20, 20}, 2.5f);
  EXPECT_TRUE(Near(c.PixelAt(11, 11), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(c.PixelAt(14, 14), kBlack));
  EXPECT_TRUE(Near(c.PixelAt(25, 25), kWhite));
  // The window leaves a margin around the image at 20..30, so soft edge pixels count towards the
  // area.
  float white = 0;
  for (int y = 18; y < 34; ++y)
    for (int x = 18; x < 34; ++x) white += c.PixelAt(x, y).g;
  EXPECT_NEAR(white, 10 * 10, 2.0f);  // 4 px at 2.5x covers 10x10
}

TEST(RasterText, RendersCachesMeasuresAndOutlines) {
  Font font;
  ASSERT_TRUE(font.Ok());
  Vec2 small = font.Measure("Hi", 24), big = font.Measure("Hi there", 24);
  EXPECT_GT(small.x, 0);
  EXPECT_GT(big.x, small.x);
  const RgbaImage* plain = font.Render("PLAY", 32, 0, kWhite, kBlack);
  ASSERT_NE(plain, nullptr);
  // Copied out so that the size checks below do not rely on the cached image staying as it is
  // after further renders.
  const int pw = plain->width, ph = plain->height;
  const RgbaImage* again = font.Render("PLAY", 32, 0, kWhite, kBlack);
  EXPECT_EQ(again, plain);  // served from the cache
  const RgbaImage* outlined = font.Render("PLAY", 32, 3, kWhite, kBlack);
  ASSERT_NE(outlined, nullptr);
  // The outline adds its width on both sides: 2 x 3 = 6 pixels.
  EXPECT_EQ(outlined->width, pw + 6);
  EXPECT_EQ(outlined->height, ph + 6);

  Canvas c(200, 80);
  c.Clear(Color(0, 0, 1, 1));
  Font::Style st;
  st.outline = 3;
  st.outlineColor = kBlack;
  st.anchor = {0.5f, 0.5f};
  c.DrawText(font, "PLAY", {100, 40}, 32, st);
  int white = 0, dark = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x) {
      Color p = c.PixelAt(x, y);
      // The blue background counts as neither: its red is too low for white and its blue too high
      // for dark. The two counts therefore come from the glyphs and their outline.
      white += p.r > 0.9f && p.b > 0.9f;
      dark += p.r < 0.1f && p.b < 0.1f;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(dark, 100);

  // The second argument limits how many rendered texts are kept, so the third one must push an
  // earlier one out.
  Font small2("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 2);
  small2.Render("a", 20, 0, kWhite, kBlack);
  small2.Render("b", 20, 0, kWhite, kBlack);
  small2.Render("c", 20, 0, kWhite, kBlack);
  EXPECT_EQ(small2.CachedTexts(), 2u);
}

TEST(RasterText, AFrameRendersAFewNewSizesAndServesTheRestAtTheNearestDrawnOne) {
  Font font;
  ASSERT_TRUE(font.Ok());
  int px = 0;
  // Outside frames there is no budget.
  for (int size : {20, 30, 40}) {
    // px receives the size the returned image was really drawn at, which may differ from the size
    // asked for; a caller has to scale by the difference.
    ASSERT_NE(font.Render("GO", size, 0, kWhite, kBlack, &px), nullptr);
    EXPECT_EQ(px, size);
  }
  // From here two new sizes of a known text may be drawn, 21 and 22. The third request, 38, gets
  // 40, which is 2 away, while 30 is 8 away.
  font.NewFrame();
  font.Render("GO", 21, 0, kWhite, kBlack, &px);
  EXPECT_EQ(px, 21);
  font.Render("GO", 22, 0, kWhite, kBlack, &px);
  EXPECT_EQ(px, 22);
  const RgbaImage* near = font.Render("GO", 38, 0, kWhite, kBlack, &px);
  EXPECT_EQ(px, 40);  // the budget is spent: the nearest size already drawn
  const RgbaImage* exact40 = font.Render("GO", 40, 0, kWhite, kBlack);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(exact40, nullptr);
  EXPECT_EQ(near->width, exact40->width);
  // Another colour of a size already drawn, and a text never drawn, still come as asked.
  EXPECT_NE(font.Render("GO", 22, 0, kBlack, kWhite, &px), nullptr);
  EXPECT_EQ(px, 22);
  EXPECT_NE(font.Render("NEW", 25, 0, kWhite, kBlack, &px), nullptr);
  EXPECT_EQ(px, 25);
  // A new frame restores the budget. The check below also shows that the image lent at size 40 was
  // not remembered as the answer for 38.
  font.NewFrame();
  font.Render("GO", 38, 0, kWhite, kBlack, &px);
  EXPECT_EQ(px, 38);  // the next frame draws it at its own size
}

// A font that failed to load gives quiet results: Render returns null, Measure has zero width and
// DrawText leaves the canvas as it was, so drawing code need not test Ok first.
TEST(RasterText, MissingFontDrawsNothingAndDoesNotCrash) {
  Font font("/nonexistent/font.ttf", 256, 32u << 20, "");
  EXPECT_FALSE(font.Ok());
  EXPECT_EQ(font.Render("x", 20, 0, kWhite, kBlack), nullptr);
  EXPECT_EQ(font.Measure("x", 20).x, 0.0f);
  Canvas c(20, 20);
  c.Clear(kBlack);
  c.DrawText(font, "x", {0, 0}, 20);
  EXPECT_EQ(TotalCoverage(c), 0.0f);
}

// Titles take the display face; a word with a character it lacks is drawn whole in the
// fallback face, and a missing display face leaves the fallback drawing everything.
TEST(RasterText, TheFallbackFaceDrawsWhatTheDisplayFaceLacks) {
  Font display;
  // Uses the fallback face as its main face, which makes its widths the reference for telling
  // which face the other fonts drew with.
  Font plain(Font::kFallbackPath, 256, 32u << 20, "");
  ASSERT_TRUE(display.Ok() && plain.Ok());
  EXPECT_TRUE(display.Covers("LEVEL 10"));
  EXPECT_NE(display.Measure("LEVEL 10", 40).x, plain.Measure("LEVEL 10", 40).x);  // not DejaVu
  const std::string cyrillic = "\xD0\x9F\xD0\xA0\xD0\x98";  // a word the display face lacks
  EXPECT_FALSE(display.Covers(cyrillic));
  EXPECT_EQ(display.Measure(cyrillic, 40).x, plain.Measure(cyrillic, 40).x);
  // Though the added "x" is a plain Latin letter, the width must match the fallback for the whole
  // string; mixing faces within the word would change it.
  EXPECT_EQ(display.Measure("x" + cyrillic, 40).x, plain.Measure("x" + cyrillic, 40).x);

  Font missing("/nonexistent/font.ttf");
  EXPECT_TRUE(missing.Ok());
  EXPECT_EQ(missing.Measure("LEVEL 10", 40).x, plain.Measure("LEVEL 10", 40).x);
  EXPECT_NE(missing.Render("LEVEL 10", 40, 0, kWhite, kBlack), nullptr);
}

TEST(RasterPng, SaveRoundTripsSizeAndColour) {
  Canvas c(37, 21);
  c.Clear(Color(0.2f, 0.4f, 0.6f, 1));
  c.FillRect({0, 0}, {5, 5}, Color(1, 0, 0, 0.5f));
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "raster_roundtrip.png").string();
  ASSERT_TRUE(SavePng(c, path));
  SDL_Surface* s = IMG_Load(path.c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  EXPECT_EQ(s->w, 37);
  EXPECT_EQ(s->h, 21);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  ASSERT_NE(rgba, nullptr);
  // Row 10, column 20, at four bytes a pixel. Rows are stepped by pitch because SDL may pad them.
  // The point lies outside the translucent square, so it holds the clear colour: 0.2, 0.4 and 0.6
  // of 255 are 51, 102 and 153.
  const uint8_t* px = static_cast<const uint8_t*>(rgba->pixels) + 10 * rgba->pitch + 20 * 4;
  EXPECT_NEAR(px[0], 51, 1);
  EXPECT_NEAR(px[1], 102, 1);
  EXPECT_NEAR(px[2], 153, 1);
  EXPECT_EQ(px[3], 255);
  // The conversion returned a new surface, so both have to be freed.
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(s);
  std::filesystem::remove(path);
  EXPECT_FALSE(SavePng(c, "/nonexistent-dir/x.png"));
}
