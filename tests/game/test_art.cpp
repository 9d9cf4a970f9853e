/*
 * Draws registered art into off-screen canvases and judges it by pixels: how much of its own
 * rectangle changed from a plain backdrop, whether anything reached the canvas corners, and how
 * two drawings differ. Drawn does the drawing in its constructor, and the tests then read its
 * canvas. Registration has to come first, which the ArtTest fixture does once for its suite, since
 * an unknown name just leaves the backdrop. The ArtSkins tests draw nothing and compare the ball
 * and pin skin tables alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/art_registry.hpp"
#include "engine/render/raster/canvas.hpp"
#include "game/art/art.hpp"
#include "game/art/skins.hpp"

using eng::Affine2;
using eng::ArtParams;
using eng::Canvas;
using eng::Color;
using eng::Material;
using eng::Vec2;

namespace {

constexpr Color kBackdrop = Color::Hex(0x203060);
constexpr float kPpu = 40;  // canvas pixels per world unit

// The tolerance of 0.001 per channel absorbs float rounding, while a change of one step in 255,
// about 0.004, still counts as painted.
bool SamePixel(Color a, Color b) {
  return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f &&
         std::fabs(a.a - b.a) < 1e-3f;
}

float ColorDistance(Color a, Color b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// A canvas three times the art's size with the art drawn at its centre, the way the render
// layer sets it up (local units, +y up).
struct Drawn {
  Canvas canvas;
  Vec2 size;
  Affine2 transform;
  // canvasSize replaces artSize for measuring the canvas, so a test can pass a zero, NaN or
  // infinite art size and still get a usable canvas: {1, 1} gives 120 by 120 pixels. Casting a NaN
  // or infinite width to int would be undefined.
  Drawn(const std::string& name, Vec2 artSize, float rotDeg = 0, const Material* material = nullptr,
        Vec2 scale = {1, 1}, Vec2 canvasSize = {})
      : canvas(static_cast<int>(std::ceil((canvasSize.x > 0 ? canvasSize.x : artSize.x) * kPpu * 3)),
               static_cast<int>(std::ceil((canvasSize.y > 0 ? canvasSize.y : artSize.y) * kPpu * 3))),
        size(artSize) {
    canvas.Clear(kBackdrop);
    // The right-hand factor works first: the art is scaled and turned about its own centre, then
    // enlarged to pixels with y flipped. On a 120 by 120 canvas the origin lands at (60.3, 60.6),
    // off the whole pixels, and the upright point (0, 0.5) at y = 60.6 - 20 = 40.6.
    transform = Affine2{kPpu, 0, 0, -kPpu, canvas.Width() * 0.5f + 0.3f, canvas.Height() * 0.5f + 0.6f} *
                Affine2::TRS({0, 0}, rotDeg, scale);
    canvas.SetTransform(transform);
    const eng::ArtFn* fn = eng::ArtRegistry::Find(name);
    if (!fn) return;
    ArtParams p;
    p.size = artSize;
    p.material = material;
    p.seed = 3;
    p.time = 0.7f;
    (*fn)(canvas, p);
  }
  // Changed pixels inside the art's own (possibly turned) rectangle, as a fraction of it.
  float CoveredInside() const {
    // Going from pixels back to art units undoes turn and scale together, so one upright rectangle
    // check serves every angle.
    const Affine2 toLocal = transform.Inverse();
    int inside = 0, changed = 0;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x) {
        const Vec2 q = toLocal.Apply({x + 0.5f, y + 0.5f});
        // Leaves out one hundredth of the size on each side, where a soft edge may cover a pixel
        // only partly.
        if (std::fabs(q.x) > size.x * 0.49f || std::fabs(q.y) > size.y * 0.49f) continue;
        ++inside;
        changed += !SamePixel(canvas.PixelAt(x, y), kBackdrop);
      }
    return static_cast<float>(changed) / static_cast<float>(std::max(1, inside));
  }
  // Changed pixels in the four corner squares of the canvas.
  int ChangedInCorners() const {
    // The squares measure an eighth of the shorter canvas side, but at least 2 pixels: 15 on a 120
    // by 120 canvas, and 2 for confetti, whose canvas is 15 wide. The art's rectangle takes up
    // only the middle third.
    const int s = std::max(2, std::min(canvas.Width(), canvas.Height()) / 8);
    int changed = 0;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        for (auto [cx, cy] : {std::pair{x, y}, {canvas.Width() - 1 - x, y}, {x, canvas.Height() - 1 - y},
                              {canvas.Width() - 1 - x, canvas.Height() - 1 - y}})
          changed += !SamePixel(canvas.PixelAt(cx, cy), kBackdrop);
    return changed;
  }
};

struct ArtCase {
  std::string name;
  Vec2 size;
  float minCovered;  // how much of its rectangle the art must paint at least
};

std::vector<ArtCase> ArtCases() {
  // The floors allow for shape: a disc fills only pi/4, about 0.79, of its square, so ball and
  // coin ask for 0.6, and the sparse background_pattern for 0.005.
  std::vector<ArtCase> cases = {
      {"ball", {1, 1}, 0.6f},          {"ball_shine", {1, 1}, 0.3f},       {"pin", {0.42f, 1.22f}, 0.5f},
      {"rope_link", {0.18f, 0.4f}, 0.5f}, {"rope_anchor", {0.5f, 0.5f}, 0.4f}, {"wood_box", {1, 1}, 0.8f},
      {"platform", {2.5f, 0.36f}, 0.8f}, {"blade", {1, 0.3f}, 0.2f},       {"swipe_trail", {2, 0.2f}, 0.3f},
      {"puff", {0.8f, 0.8f}, 0.4f},      {"spark", {0.5f, 0.5f}, 0.2f},     {"star", {0.8f, 0.8f}, 0.3f},
      {"coin", {0.6f, 0.6f}, 0.6f},      {"confetti", {0.12f, 0.22f}, 0.5f}, {"hook", {0.6f, 0.8f}, 0.1f},
      {"hook_wheel", {0.8f, 0.8f}, 0.6f}, {"rope_hanger", {0.7f, 0.7f}, 0.3f}, {"bubble", {1.2f, 1.2f}, 0.6f},
      {"background_pattern", {11.25f, 20}, 0.005f},
      {"boxing_glove", {0.85f, 0.85f}, 0.4f}, {"boxing_glove_off", {0.85f, 0.85f}, 0.4f}, {"glove_box", {1.1f, 0.9f}, 0.8f},
      {"spring_bar", {2.4f, 0.35f}, 0.7f},   {"door_button", {1.2f, 0.2f}, 0.7f},       {"door_button_base", {1.5f, 0.3f}, 0.8f},
      {"sphere", {0.8f, 0.8f}, 0.6f},        {"stone_block", {1, 1}, 0.8f},             {"stick", {2, 0.2f}, 0.7f},
      {"color_box", {1.5f, 0.4f}, 0.8f},     {"color_disc", {1, 1}, 0.6f},              {"path_dot", {0.22f, 0.22f}, 0.3f},
      {"gadget_hint_hand", {0.9f, 1.1f}, 0.3f},
  };
  for (int i = 0; i < 12; ++i) cases.push_back({"background_" + std::to_string(i), {11.25f, 20}, 0.99f});
  return cases;
}

class ArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { game::art::RegisterArt(); }
};

TEST_F(ArtTest, RegistersEveryArtName) {
  for (const ArtCase& c : ArtCases()) EXPECT_TRUE(eng::ArtRegistry::Has(c.name)) << c.name;
  for (const ArtCase& c : ArtCases())
    EXPECT_NE(std::find(game::art::ArtNames().begin(), game::art::ArtNames().end(), c.name), game::art::ArtNames().end())
        << c.name;
}

TEST_F(ArtTest, EveryArtPaintsInsideItsSizeAndStaysWithinBounds) {
  for (const ArtCase& c : ArtCases())
    for (float rot : {0.0f, 33.0f}) {
      Drawn d(c.name, c.size, rot);
      EXPECT_GE(d.CoveredInside(), c.minCovered) << c.name << " at " << rot << " degrees";
      EXPECT_EQ(d.ChangedInCorners(), 0) << c.name << " at " << rot << " degrees";
    }
}

TEST_F(ArtTest, DegenerateSizesDrawNothing) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  for (const ArtCase& c : ArtCases())
    for (Vec2 bad : {Vec2{0, 0}, Vec2{nan, nan}, Vec2{inf, inf}, Vec2{1e9f, 1e9f}}) {
      // The canvas is sized from {1, 1}, not from the bad size. The loop below counts every pixel,
      // because CoveredInside filters by the art's size and would mean nothing for zero or NaN.
      Drawn d(c.name, bad, 0, nullptr, {1, 1}, {1, 1});
      int changed = 0;
      for (int y = 0; y < d.canvas.Height(); ++y)
        for (int x = 0; x < d.canvas.Width(); ++x) changed += !SamePixel(d.canvas.PixelAt(x, y), kBackdrop);
      EXPECT_EQ(changed, 0) << c.name << " at " << bad.x;
    }
}

// Still and turning art is copied from pictures cached per size, angle step and sub-pixel
// position; the copy must land where drawing it directly would.
TEST_F(ArtTest, CachedPicturesMatchDirectDrawing) {
  struct Case {
    std::string name;
    Vec2 size;
    float rot;
    const Material* material;
  };
  const Case cases[] = {{"pin", {0.42f, 1.22f}, 0, &game::art::PinMaterial(0)},
                        {"pin", {0.42f, 1.22f}, 21, &game::art::PinMaterial(3)},
                        {"ball", {1, 1}, 47, &game::art::BallMaterial(0)},
                        {"ball_shine", {1, 1}, 0, nullptr},
                        {"coin", {0.6f, 0.6f}, 0, nullptr},
                        {"rope_link", {0.18f, 0.4f}, 64, nullptr}};
  for (const Case& c : cases) {
    // Turned by a hair and slightly stretched, the art is drawn directly (the caches want
    // an upright or an evenly scaled transform).
    Drawn cached(c.name, c.size, c.rot, c.material), direct(c.name, c.size, c.rot + 0.35f, c.material, {1, 1.006f});
    int differ = 0, painted = 0;
    for (int y = 0; y < cached.canvas.Height(); ++y)
      for (int x = 0; x < cached.canvas.Width(); ++x) {
        painted += !SamePixel(direct.canvas.PixelAt(x, y), kBackdrop);
        // Only strong differences count. At a ball's rim, 20 pixels from the centre, the extra
        // 0.35 degrees and the 0.6 percent stretch each move an edge by about 0.12 pixels, which
        // changes edge pixels slightly; a copy landing a whole pixel off changes them far more.
        differ += ColorDistance(cached.canvas.PixelAt(x, y), direct.canvas.PixelAt(x, y)) > 0.3f;
      }
    ASSERT_GT(painted, 0) << c.name;
    // Integer division: 1200 painted pixels allow at most 29 that differ.
    EXPECT_LT(differ, painted / 40) << c.name << " at " << c.rot << " degrees";
  }
}

TEST_F(ArtTest, EverySkinDrawsWithinBounds) {
  for (int i = 0; i < game::art::BallSkinCount(); ++i) {
    Drawn d("ball", {1, 1}, 10, &game::art::BallMaterial(i));
    EXPECT_GE(d.CoveredInside(), 0.6f) << "ball skin " << i;
    EXPECT_EQ(d.ChangedInCorners(), 0) << "ball skin " << i;
  }
  for (int i = 0; i < game::art::PinSkinCount(); ++i) {
    Drawn d("pin", {0.42f, 1.22f}, 0, &game::art::PinMaterial(i));
    EXPECT_GE(d.CoveredInside(), 0.5f) << "pin skin " << i;
    EXPECT_EQ(d.ChangedInCorners(), 0) << "pin skin " << i;
  }
}

TEST_F(ArtTest, BallPatternTurnsWithTheObject) {
  const Material& skin = game::art::BallMaterial(0);
  // All three share canvas size, centre, seed and time, so the angle is the sole difference. The
  // full turn has to look like no turn, give or take rounding.
  Drawn still("ball", {1, 1}, 0, &skin), turned("ball", {1, 1}, 90, &skin), fullTurn("ball", {1, 1}, 360, &skin);
  int differ = 0, differFull = 0;
  for (int y = 0; y < still.canvas.Height(); ++y)
    for (int x = 0; x < still.canvas.Width(); ++x) {
      differ += ColorDistance(still.canvas.PixelAt(x, y), turned.canvas.PixelAt(x, y)) > 0.1f;
      differFull += ColorDistance(still.canvas.PixelAt(x, y), fullTurn.canvas.PixelAt(x, y)) > 0.1f;
    }
  EXPECT_GT(differ, 100);
  EXPECT_LT(differFull, 10);
}

TEST_F(ArtTest, SurfacePolygonsFillTheirOutlineOnly) {
  const std::vector<Vec2> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  using game::art::Surface;
  for (Surface surface : {Surface::Wood, Surface::Stone, Surface::Metal, Surface::Ice}) {
    Canvas c(240, 240);
    c.Clear(kBackdrop);
    c.SetTransform(Affine2{kPpu, 0, 0, -kPpu, 120, 120});
    game::art::DrawGroundPolygon(c, square, surface, 9);
    int inside = 0, outside = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 240; ++x) {
        const bool changed = !SamePixel(c.PixelAt(x, y), kBackdrop);
        // The square spans pixels 80 to 160 on both axes. The inner block, 82 to 157, is 76 pixels
        // a side and must be filled without a gap, 5776 pixels in all; the outer zone starts 4
        // pixels beyond the outline. The band between is not counted, which tolerates soft edges.
        if (x >= 82 && x < 158 && y >= 82 && y < 158) inside += changed;
        else if (x < 76 || x >= 164 || y < 76 || y >= 164) outside += changed;
      }
    EXPECT_EQ(inside, 76 * 76);
    EXPECT_EQ(outside, 0);
  }
}

TEST(ArtSkins, CountsMeetTheShop) {
  EXPECT_GE(game::art::BallSkinCount(), 12);
  EXPECT_GE(game::art::PinSkinCount(), 18);
  // Stops the test on a mismatch, because the loop indexes BallMainColors by skin number and would
  // run past the end of a shorter list.
  ASSERT_EQ(static_cast<int>(game::art::BallMainColors().size()), game::art::BallSkinCount());
  for (int i = 0; i < game::art::BallSkinCount(); ++i)
    EXPECT_EQ(game::art::BallMainColors()[static_cast<size_t>(i)], game::art::BallMaterial(i).ColorAt(0)) << i;
}

TEST(ArtSkins, SkinsAreDistinctAtAGlance) {
  struct Set {
    const char* what;
    int count;
    const Material& (*material)(int);
    std::string (*name)(int);
  };
  for (const Set& s : {Set{"ball", game::art::BallSkinCount(), game::art::BallMaterial, game::art::BallSkinName},
                       Set{"pin", game::art::PinSkinCount(), game::art::PinMaterial, game::art::PinSkinName}})
    for (int i = 0; i < s.count; ++i) {
      EXPECT_FALSE(s.name(i).empty()) << s.what << " " << i;
      EXPECT_GE(s.material(i).colors.size(), 2u) << s.what << " " << i;
      for (int j = i + 1; j < s.count; ++j) {
        const Material &a = s.material(i), &b = s.material(j);
        // No two skins of a set may share a pattern, even in different colours, so a new skin
        // needs a pattern not yet used in its set.
        EXPECT_NE(a.pattern, b.pattern) << s.what << " skins " << i << " and " << j;
        EXPECT_GT(ColorDistance(a.ColorAt(0), b.ColorAt(0)), 0.1f) << s.what << " skins " << i << " and " << j;
        EXPECT_NE(s.name(i), s.name(j)) << s.what << " skins " << i << " and " << j;
      }
    }
}

TEST(ArtSkins, DefaultPinIsWhiteWithRedStripes) {
  const Material& m = game::art::PinMaterial(0);
  EXPECT_GT(m.ColorAt(0).r + m.ColorAt(0).g + m.ColorAt(0).b, 2.8f);
  const Color stripe = m.ColorAt(1);
  EXPECT_GT(stripe.r, 0.7f);
  EXPECT_LT(stripe.g, 0.4f);
}

TEST(ArtSkins, OutOfRangeSkinFallsBackToTheDefault) {
  // The skin count is the first index past the end, and INT_MIN and INT_MAX catch index arithmetic
  // that overflows. Each has to give skin 0, not the nearest valid one.
  for (int bad : {-1, -100, INT_MIN, INT_MAX, game::art::BallSkinCount()}) {
    EXPECT_EQ(game::art::BallMaterial(bad), game::art::BallMaterial(0)) << bad;
    EXPECT_EQ(game::art::BallSkinName(bad), game::art::BallSkinName(0)) << bad;
  }
  for (int bad : {-1, -100, INT_MIN, INT_MAX, game::art::PinSkinCount()}) {
    EXPECT_EQ(game::art::PinMaterial(bad), game::art::PinMaterial(0)) << bad;
    EXPECT_EQ(game::art::PinSkinName(bad), game::art::PinSkinName(0)) << bad;
  }
}

}  // namespace
