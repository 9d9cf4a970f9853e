/*
 * Builds small scenes, renders them through the camera into an in-memory canvas and checks chosen
 * pixels against world positions. Components live in a Runtime's scene, RenderSystem draws what is
 * visible in sorted order, and overlays follow on top. Other tests step the Runtime frame by frame
 * for particles, load component fields from JSON, and feed SDL events through the window platform
 * into Input. Screen size, time scale, the art registry and the overlay list outlive a single
 * test, so tests set or restore what they touch.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/sdl_window_platform.hpp"
#include "engine/platform/software_platform.hpp"
#include "engine/render/render.hpp"

using namespace eng;

namespace {

// Differs clearly from the pure test colours, so a pixel that nothing covered can be told apart
// from a drawn one.
constexpr Color kSky = Color::Hex(0x203060);
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// Alpha is not compared. The tolerance is about five steps of 1/255.
bool Near(Color a, Color b, float tol = 0.02f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// A 90x160 canvas over the 1080x1920 logical screen: 8 canvas pixels per world unit, the
// camera's position at pixel (45, 80).
struct RenderTest : ::testing::Test {
  Runtime rt;
  Canvas canvas{90, 160};
  // Points into the scene held by rt, which owns the object; the fixture does not delete it.
  Camera* cam = nullptr;

  void SetUp() override {
    // The screen size is global, so it is set again for each test. It has the same 9:16 shape as
    // the canvas, which leaves no bars and keeps the pixel arithmetic simple.
    Screen::SetSize(1080, 1920);
    auto* go = rt.scene.CreateObject("Main Camera");
    go->SetTag("MainCamera");
    go->transform().SetPosition({0, 0, -10});
    cam = go->AddComponent<Camera>();
    cam->backgroundColor = kSky;
  }
  // A box at world (x, y) is centred on pixel (45 + 8x, 80 - 8y), since world y points up and
  // canvas y down. The component is returned so that a test can change it between frames.
  ShapeRenderer* Box(Vec2 pos, Vec2 size, Color fill, GameObject* parent = nullptr) {
    auto* go = rt.scene.CreateObject("Box", parent);
    go->transform().SetPosition({pos, 0});
    auto* s = go->AddComponent<ShapeRenderer>();
    s->shape = ShapeRenderer::Shape::Box;
    s->size = size;
    s->fill = fill;
    return s;
  }
  // Renders a complete frame and returns one pixel of it. Tests that need more pixels of the same
  // frame read them from canvas afterwards, so a Draw call must come before those reads.
  Color Draw(int x, int y) {
    RenderSystem::Get().RenderFrame(canvas);
    return canvas.PixelAt(x, y);
  }
};

TEST_F(RenderTest, BoxCoversItsWorldRectangleThroughTheCamera) {
  RenderSystem::Get().RenderFrame(canvas);
  EXPECT_TRUE(Near(canvas.PixelAt(45, 80), kSky));

  Box({2, 3}, {2, 2}, kRed);  // pixels x 53..69, y 48..64
  RenderSystem::Get().RenderFrame(canvas);
  EXPECT_TRUE(Near(canvas.PixelAt(61, 56), kRed));
  EXPECT_TRUE(Near(canvas.PixelAt(54, 49), kRed));
  EXPECT_TRUE(Near(canvas.PixelAt(68, 63), kRed));
  EXPECT_TRUE(Near(canvas.PixelAt(70, 56), kSky));
  EXPECT_TRUE(Near(canvas.PixelAt(61, 65), kSky));
  EXPECT_TRUE(Near(canvas.PixelAt(52, 56), kSky));

  // The view follows the camera's world pose, including a parent rig.
  auto* rig = rt.scene.CreateObject("Rig");
  // The rig is still at the origin when the camera is attached, so the camera does not move yet.
  // Moving the rig then carries it to (2,3), straight over the box.
  cam->gameObject()->SetParent(rig);
  rig->transform().SetPosition({2, 3, 0});
  RenderSystem::Get().RenderFrame(canvas);
  EXPECT_TRUE(Near(canvas.PixelAt(45, 80), kRed));
  // This pixel now shows world (4,6), outside the box that covers 1..3 by 2..4.
  EXPECT_TRUE(Near(canvas.PixelAt(61, 56), kSky));
}

TEST_F(RenderTest, HiddenObjectsAndDisabledRenderersDrawNothing) {
  struct Case {
    const char* name;
    std::function<void(GameObject* parent, ShapeRenderer*)> hide, show;
  };
  // Each row hides the box in a different way and then undoes exactly that, so the same box has to
  // vanish and come back.
  const Case cases[] = {
      {"object inactive", [](GameObject*, ShapeRenderer* s) { s->gameObject()->SetActive(false); },
       [](GameObject*, ShapeRenderer* s) { s->gameObject()->SetActive(true); }},
      {"parent inactive", [](GameObject* p, ShapeRenderer*) { p->SetActive(false); },
       [](GameObject* p, ShapeRenderer*) { p->SetActive(true); }},
      {"renderer disabled", [](GameObject*, ShapeRenderer* s) { s->SetEnabled(false); },
       [](GameObject*, ShapeRenderer* s) { s->SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* parent = rt.scene.CreateObject("Parent");
    auto* s = Box({0, 0}, {2, 2}, kRed, parent);
    c.hide(parent, s);
    EXPECT_TRUE(Near(Draw(45, 80), kSky));
    c.show(parent, s);
    EXPECT_TRUE(Near(Draw(45, 80), kRed));
    // Destroying the parent takes the box with it, leaving an empty scene for the next row.
    rt.scene.DestroyImmediate(parent);
    EXPECT_TRUE(Near(Draw(45, 80), kSky));
  }
  // Created under an inactive parent: drawn only once it becomes active.
  auto* parent = rt.scene.CreateObject("Late");
  parent->SetActive(false);
  Box({0, 0}, {2, 2}, kGreen, parent);
  EXPECT_TRUE(Near(Draw(45, 80), kSky));
  parent->SetActive(true);
  EXPECT_TRUE(Near(Draw(45, 80), kGreen));
}

TEST_F(RenderTest, SortingLayerThenOrderThenCreationDecidesWhoIsOnTop) {
  struct Case {
    int layerA, orderA, layerB, orderB;
    Color top;
  };
  // The last row passes only if kEffectLayer is above 99, because an order of 1000 cannot lift the
  // blue box over a higher layer.
  const Case cases[] = {
      {0, 0, 0, 0, kBlue},     // tie: the later one
      {0, 5, 0, 1, kRed},      // order
      {1, -9, 0, 9, kRed},     // layer beats order
      {0, 0, -1, 100, kRed},
      {Renderer::kEffectLayer, 0, 99, 1000, kRed},
  };
  // The boxes overlap from x -1 to 1.5, and pixel 47 lies at about x 0.3, inside both. They are
  // reused for all rows, so changed sort keys have to take effect on the next frame.
  ShapeRenderer* a = Box({0, 0}, {3, 3}, kRed);
  ShapeRenderer* b = Box({0.5f, 0}, {3, 3}, kBlue);
  for (const Case& c : cases) {
    a->sortingLayer = c.layerA;
    a->sortingOrder = c.orderA;
    b->sortingLayer = c.layerB;
    b->sortingOrder = c.orderB;
    EXPECT_TRUE(Near(Draw(47, 80), c.top)) << c.layerA << "/" << c.orderA << " vs " << c.layerB << "/" << c.orderB;
  }
}

TEST_F(RenderTest, DrawingInterpolatesBodiesBetweenPhysicsSteps) {
  ShapeRenderer* s = Box({0, 0}, {1, 1}, kRed);
  // Fills in by hand what a physics step would leave behind. The accumulator is then the part of a
  // step not yet simulated, and the drawn x is -4 + 0.75 x 8 = 2, or pixel 61.
  auto& ip = s->transform()->interp;
  ip.valid = true;
  ip.prevPos = {-4, 0};
  ip.curPos = {4, 0};
  rt.clock.accumulator = 0.75 * Time::kFixedStep;  // alpha 0.75: x = 2
  EXPECT_TRUE(Near(Draw(45 + 16, 80), kRed));
  // The transform itself still stands at 0, so sky here proves that the blended position is drawn
  // instead of the stored one.
  EXPECT_TRUE(Near(canvas.PixelAt(45, 80), kSky));
}

TEST_F(RenderTest, ScreenAndWorldPointsRoundTripAndTheViewIsTwentyUnitsTall) {
  cam->transform()->SetPosition({3, -2, -10});
  EXPECT_FLOAT_EQ(cam->aspect(), 1080.0f / 1920.0f);
  // The z passed in is the distance from the camera: 10 in front of z -10 gives world z 0.
  Vec3 bottom = cam->ScreenToWorldPoint({0, 0, 10});
  Vec3 top = cam->ScreenToWorldPoint({0, 1920, 10});
  EXPECT_NEAR(top.y - bottom.y, 20, 1e-4);
  EXPECT_NEAR(bottom.y, -12, 1e-4);
  // Half the view is 10 units high and 10 x 9/16 = 5.625 wide, which puts the left edge at 3 -
  // 5.625 = -2.625.
  EXPECT_NEAR(bottom.x, 3 - 10 * 1080.0f / 1920.0f, 1e-4);
  EXPECT_NEAR(bottom.z, 0, 1e-5);  // camera z + distance

  // With a rotation the conversion back has to undo a turn as well as a shift. Depth is not
  // affected, as the turn is about the z axis.
  cam->transform()->SetRotation(30);
  for (Vec3 w : {Vec3{0, 0, 0}, Vec3{4.5f, 7, 0}, Vec3{-6, -9.5f, 2}}) {
    Vec3 s = cam->WorldToScreenPoint(w);
    EXPECT_NEAR(s.z, w.z + 10, 1e-5);
    Vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, w.x, 1e-3);
    EXPECT_NEAR(back.y, w.y, 1e-3);
    EXPECT_NEAR(back.z, w.z, 1e-5);
  }
  // The camera's own position maps to the middle of the screen whatever its rotation.
  Vec3 centre = cam->WorldToScreenPoint({3, -2, 0});
  EXPECT_NEAR(centre.x, 540, 1e-2);
  EXPECT_NEAR(centre.y, 960, 1e-2);

  // The script's world swipes go through the main camera.
  InstallCameraConversions();
  Vec2 s = InputScript::worldToScreen({3, -2});
  EXPECT_NEAR(s.x, 540, 1e-2);
  // This hook is static and would otherwise stay installed for the tests that follow.
  InputScript::worldToScreen = nullptr;
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedEnabledOne) {
  auto* other = rt.scene.CreateObject("Other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  cam->gameObject()->SetTag("Untagged");
  EXPECT_EQ(Camera::main(), cam);  // first camera
  other->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), other);
  other->SetEnabled(false);
  // The tagged camera is passed over because it is disabled, so the choice falls back to the
  // untagged one. Once that is inactive too, the result is null rather than an unusable camera.
  EXPECT_EQ(Camera::main(), cam);
  cam->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(RenderViewport, LetterboxKeepsNineBySixteen) {
  struct Case {
    int w, h;
    ViewportRect want;
  };
  // For 1000 x 600 the height is the limit: 600 x 9/16 = 337.5 rounds to 338, and (1000 - 338) / 2
  // = 331 is the left bar. For 600 x 2000 the width is: 600 x 16/9 rounds to 1067, and half of the
  // remaining 933 is cut to 466.
  const Case cases[] = {
      {1000, 600, {331, 0, 338, 600}},    // wide: bars left and right
      {600, 2000, {0, 466, 600, 1067}},   // tall: bars top and bottom
      {540, 960, {0, 0, 540, 960}},
      {1080, 1920, {0, 0, 1080, 1920}},
  };
  for (const Case& c : cases) {
    ViewportRect r = FitViewport(c.w, c.h, 1080, 1920);
    EXPECT_EQ(r, c.want) << c.w << "x" << c.h;
    EXPECT_NEAR(static_cast<double>(r.w) / r.h, 9.0 / 16.0, 0.003);
  }
  // Window pixels to logical screen: origin bottom left, bars clamp to the edge.
  ViewportRect vp = FitViewport(1000, 600, 1080, 1920);
  Vec2 mid = OuterToLogical({500, 300}, vp, 1080, 1920);
  EXPECT_NEAR(mid.x, 540, 2);
  EXPECT_NEAR(mid.y, 960, 1e-3);
  // Window y 0 is the top edge and becomes logical 1920. An x of 10 lies in the left bar, which
  // ends at 331, so it clamps to 0.
  EXPECT_EQ(OuterToLogical({10, 0}, vp, 1080, 1920), (Vec2{0, 1920}));
  EXPECT_EQ(OuterToLogical({990, 600}, vp, 1080, 1920), (Vec2{1080, 0}));
}

TEST_F(RenderTest, WideCanvasIsLetterboxedAndOverlaysDrawOnTopInOrder) {
  // Logs its order when drawn and paints the same corner as its sibling, so both the call order
  // and the overlap can be checked.
  struct Probe : Overlay {
    int order;
    Color fill;
    std::vector<std::string>* log;
    float seenScale = 0;
    Probe(int o, Color f, std::vector<std::string>* l) : order(o), fill(f), log(l) {}
    int overlayOrder() const override { return order; }
    // k is canvas pixels per logical pixel, here 160 / 1920 = 1/12, which makes the square 10
    // pixels wide. Coordinates start at the top left of the screen area, not of the canvas, so
    // bars need no offset here.
    void DrawOverlay(Canvas& c, float k) override {
      seenScale = k;
      log->push_back(std::to_string(order));
      // A 120x120 logical square at the bottom left of the screen.
      c.FillRect({0, (1920 - 120) * k}, {120 * k, 120 * k}, Paint(fill));
    }
  };
  std::vector<std::string> log;
  Canvas wide(200, 160);  // screen is 90x160 in the middle, bars of 55 px
  // The box is 40 units wide and the screen shows 11.25, so it would spill over the bars if they
  // were not kept black.
  Box({0, 0}, {40, 40}, kRed);
  // Held by pointer so that it can be destroyed in the middle of the test. It is added first
  // despite its higher order, so the log shows sorting and not the order of adding.
  auto later = std::make_unique<Probe>(5, kBlue, &log);
  Probe first(-1, kGreen, &log);
  RenderSystem::Get().AddOverlay(later.get());
  RenderSystem::Get().AddOverlay(&first);
  RenderSystem::Get().RenderFrame(wide);
  EXPECT_EQ(log, (std::vector<std::string>{"-1", "5"}));
  EXPECT_NEAR(later->seenScale, 160.0f / 1920, 1e-5);
  EXPECT_TRUE(Near(wide.PixelAt(2, 80), Color{0, 0, 0, 1}));  // bar
  EXPECT_TRUE(Near(wide.PixelAt(100, 80), kRed));
  // The screen begins at column 55, so the square spans columns 55..65 and rows 150..160. Blue is
  // on top because order 5 draws after -1.
  EXPECT_TRUE(Near(wide.PixelAt(58, 157), kBlue));  // overlay square, inside the screen
  EXPECT_TRUE(Near(wide.PixelAt(52, 157), Color{0, 0, 0, 1}));

  later.reset();  // a destroyed overlay takes itself off the list
  log.clear();
  RenderSystem::Get().RenderFrame(wide);
  EXPECT_EQ(log, (std::vector<std::string>{"-1"}));
  RenderSystem::Get().RemoveOverlay(&first);
}

TEST_F(RenderTest, ParticlesEmitStopAndFreezeWithTimeScaleZero) {
  auto* go = rt.scene.CreateObject("Puff");
  auto* ps = go->AddComponent<ParticleSystem>();
  // Together with Stop(true) and a zero rate this keeps the system silent, whether or not it has
  // already started when AddComponent returns.
  ps->playOnAwake = false;
  ps->Stop(true);
  ps->emissionRate = 0;
  // Equal ends of a range take the randomness out, so each particle has speed 2 and lives one
  // second.
  ps->startSpeed = {2, 2};
  ps->startLifetime = {1, 1};
  EXPECT_FALSE(ps->isPlaying());

  ps->Emit(12);
  EXPECT_EQ(ps->particleCount(), 12);
  rt.Frame(1.0f / 60);
  // auto makes a copy here, not a reference, so these values stay fixed while the frames below
  // run.
  auto before = ps->particles();
  // The time scale is global, hence the return to 1 below. At zero the frames still run, but
  // neither position nor age may change.
  Time::SetTimeScale(0);
  for (int i = 0; i < 10; ++i) rt.Frame(1.0f / 60);
  ASSERT_EQ(ps->particleCount(), 12);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(ps->particles()[i].pos, before[i].pos);
    EXPECT_EQ(ps->particles()[i].age, before[i].age);
  }
  Time::SetTimeScale(1);
  rt.Frame(1.0f / 60);
  EXPECT_NE(ps->particles()[0].pos, before[0].pos);
  for (int i = 0; i < 70; ++i) rt.Frame(1.0f / 60);  // past their one-second life
  EXPECT_EQ(ps->particleCount(), 0);

  // Emission while playing; Stop ends it, Stop(true) also clears.
  ps->emissionRate = 60;
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  // Half a second at 60 a second gives 30 particles, and with a life of one second none has died
  // yet.
  for (int i = 0; i < 30; ++i) rt.Frame(1.0f / 60);
  EXPECT_NEAR(ps->particleCount(), 30, 1);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  rt.Frame(1.0f / 60);
  int left = ps->particleCount();
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 30);
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);

  // A one-shot system stops playing once its duration is over and its particles are gone.
  ps->loop = false;
  ps->duration = 0.25f;
  ps->startLifetime = {0.2f, 0.2f};
  ps->Play();
  // One second of frames is well past the 0.25 s of emission plus the 0.2 s of the last particle's
  // life.
  for (int i = 0; i < 60; ++i) rt.Frame(1.0f / 60);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);

  ps->maxParticles = 5;
  // The cap wins over the request: 45 of the 50 are not created.
  ps->Burst(50);
  EXPECT_EQ(ps->particleCount(), 5);
}

TEST(RenderParticles, SameSeedGivesTheSameParticles) {
  // Each run has a Runtime of its own, so the seed is the one thing that differs. Positions are
  // copied out because the particles are gone when the Runtime is destroyed on return.
  auto run = [](uint64_t seed) {
    Runtime rt;
    rt.cosmeticRandom.Seed(seed);
    auto* ps = rt.scene.CreateObject("Sparks")->AddComponent<ParticleSystem>();
    ps->gravity = 1;
    for (int i = 0; i < 20; ++i) rt.Frame(1.0f / 60);
    ps->Emit(5);
    rt.Frame(1.0f / 60);
    std::vector<Vec2> out;
    for (auto& p : ps->particles()) out.push_back(p.pos);
    return out;
  };
  auto a = run(7), b = run(7), c = run(8);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  // Without this check a generator that ignored its seed would pass.
  EXPECT_NE(a, c);
}

TEST_F(RenderTest, LinePositionsApiAndDrawing) {
  auto* lr = rt.scene.CreateObject("Cut")->AddComponent<LineRenderer>();
  // The count makes the slots first; positions may then be set in any order, and an index beyond
  // the count changes nothing.
  lr->SetPositionCount(3);
  EXPECT_EQ(lr->positionCount(), 3);
  lr->SetPosition(0, {-4, 2, 0});
  lr->SetPosition(2, {4, 2, 0});
  lr->SetPosition(7, {9, 9, 9});  // ignored
  lr->SetPosition(1, {0, 2, 0});
  EXPECT_EQ(lr->GetPosition(2), (Vec3{4, 2, 0}));
  EXPECT_EQ(lr->GetPosition(-1), Vec3{});
  // A width of 0.5 is 4 pixels, so the line covers rows 62..66 around row 64. The sky probe at row
  // 58 is clear of it.
  lr->startWidth = lr->endWidth = 0.5f;
  lr->startColor = lr->endColor = kGreen;
  EXPECT_TRUE(Near(Draw(45 + 16, 80 - 16), kGreen));
  EXPECT_TRUE(Near(canvas.PixelAt(45 + 16, 80 - 22), kSky));

  // Tapered, in local space: follows the object.
  lr->useWorldSpace = false;
  lr->endWidth = 0.1f;
  lr->endColor = kBlue;
  lr->transform()->SetPosition({0, -4, 0});
  // The points keep y 2 while the object is at y -4, so the line is drawn at y -2, or row 96. This
  // column is an eighth of the way along, where the colour is already one eighth blue; that
  // explains the wider tolerance.
  EXPECT_TRUE(Near(Draw(45 - 24, 80 + 16), kGreen, 0.15f));
  EXPECT_TRUE(Near(canvas.PixelAt(45 + 16, 80 - 16), kSky));

  lr->SetPositions({{0, 0, 0}});
  EXPECT_EQ(lr->positionCount(), 1);
  EXPECT_TRUE(Near(Draw(45 - 24, 80 + 16), kSky));  // one point: nothing to draw
  lr->SetPositionCount(0);
  EXPECT_EQ(lr->positionCount(), 0);
}

TEST_F(RenderTest, ArtFunctionsDrawInLocalUnitsAndUnknownNamesShowMagenta) {
  ArtParams seen;
  int calls = 0;
  // The function captures locals of this test by reference while the registry is global, so it has
  // to be removed before the test ends.
  ArtRegistry::Register("test-disc", [&](Canvas& c, const ArtParams& p) {
    seen = p;
    ++calls;
    // One unit right of the centre, so rotation and scale are visible.
    c.FillCircle({1, 0}, 0.5f, Paint(p.material ? p.material->ColorAt(0) : p.color));
  });
  auto* go = rt.scene.CreateObject("Sprite");
  go->transform().SetRotation(90);
  go->transform().SetLocalScale({2, 2, 1});
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = "test-disc";
  sr->size = {3, 1};
  sr->color = kGreen;
  EXPECT_TRUE(Near(Draw(45, 80 - 16), kGreen));  // (1, 0) turned 90 degrees, doubled: (0, 2)
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.size, (Vec2{3, 1}));
  EXPECT_EQ(seen.material, nullptr);

  go->transform().SetRotation(0);
  go->transform().SetLocalScale({1, 1, 1});
  sr->flipX = true;  // the disc moves to the left
  // Unflipped and unrotated the disc would be at pixel 53; mirrored about the object's centre it
  // is at 37.
  EXPECT_TRUE(Near(Draw(45 - 8, 80), kGreen));
  EXPECT_TRUE(Near(canvas.PixelAt(45 + 8, 80), kSky));
  // The sprite is switched off so that the mesh is alone in calling the shared art function from
  // here on.
  sr->SetEnabled(false);

  auto* mr = rt.scene.CreateObject("Ball")->AddComponent<MeshRenderer>();
  mr->mesh = "test-disc";
  mr->SetMaterial({"Gold", {kRed}, 2, 0.5f});
  EXPECT_TRUE(Near(Draw(45 + 8, 80), kRed));
  // The copied params hold a pointer to the renderer's material, not a copy, so this reads the
  // material while mr still exists.
  ASSERT_NE(seen.material, nullptr);
  EXPECT_EQ(seen.material->name, "Gold");
  EXPECT_EQ(seen.material->pattern, 2);

  mr->mesh = "no-such-art";
  EXPECT_TRUE(Near(Draw(47, 80), Color{1, 0, 1, 1}));
  ArtRegistry::Remove("test-disc");
}

TEST_F(RenderTest, ShapesOfEveryKindCoverTheirCentreAndOutlinesTheirEdge) {
  using S = ShapeRenderer::Shape;
  struct Case {
    S shape;
    Vec2 inside, outside;  // world points
  };
  // The outside points are close to their shapes on purpose. For the rounded box, (0.97,0.97) is
  // 0.66 from the corner arc's centre at (0.5,0.5), beyond its radius of 0.5, though a plain box
  // would cover it.
  const Case cases[] = {
      {S::Circle, {0, 0.8f}, {0.9f, 0.9f}},     // radius 1: the corner is outside
      {S::Box, {0.9f, 0.9f}, {1.3f, 0}},
      {S::RoundedBox, {0, 0.9f}, {0.97f, 0.97f}},
      {S::Capsule, {1.5f, 0}, {1.8f, 0.8f}},    // 4x2: round ends centred at x = +-1
      {S::Polygon, {0.5f, -0.5f}, {-0.5f, 0.5f}},
      {S::Ring, {0, 0.8f}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    auto* go = rt.scene.CreateObject("Shape");
    auto* s = go->AddComponent<ShapeRenderer>();
    s->shape = c.shape;
    s->size = c.shape == S::Capsule ? Vec2{4, 2} : Vec2{2, 2};
    s->radius = 1;
    s->cornerRadius = 0.5f;
    s->ringWidth = 0.4f;
    s->points = {{-1, -1}, {1, -1}, {1, 1}};  // lower-right triangle
    s->fill = kRed;
    // Row 79 holds world y from 0 to 1/8, so 79 minus the floor turns upward y into downward rows.
    // World y 0.8 gives floor(6.4) = 6 and row 73. Floor, unlike a cast, also rounds negative
    // values down.
    auto px = [&](Vec2 w) { return canvas.PixelAt(45 + static_cast<int>(std::floor(w.x * 8)), 79 - static_cast<int>(std::floor(w.y * 8))); };
    RenderSystem::Get().RenderFrame(canvas);
    EXPECT_TRUE(Near(px(c.inside), kRed));
    EXPECT_TRUE(Near(px(c.outside), kSky));
    rt.scene.DestroyImmediate(go);
  }
  // An outline sits on the edge; a vertical gradient runs from fill (top) to fill2.
  ShapeRenderer* s = Box({0, 0}, {4, 4}, kRed);
  s->outline = kBlue;
  s->outlineWidth = 0.5f;
  s->gradient = ShapeRenderer::Gradient::Vertical;
  s->fill2 = kGreen;
  RenderSystem::Get().RenderFrame(canvas);
  EXPECT_TRUE(Near(canvas.PixelAt(45 + 14, 80), kBlue));
  // Ten pixels are 1.25 units, inside the 4 unit box and clear of the outline. The upper sample is
  // about a fifth of the way down, so red is near 0.8.
  Color top = canvas.PixelAt(45, 80 - 10), bottom = canvas.PixelAt(45, 80 + 10);
  EXPECT_GT(top.r, 0.7f);
  EXPECT_GT(bottom.g, 0.7f);
}

TEST_F(RenderTest, TextMeshDrawsItsStringCentred) {
  auto* go = rt.scene.CreateObject("Number");
  go->transform().SetPosition({0, 2, 0});
  auto* t = go->AddComponent<TextMesh>();
  t->SetText("88");
  t->fontSize = 3;
  t->color = kGreen;
  if (!RenderSystem::Get().font().Ok()) GTEST_SKIP() << "no font";
  RenderSystem::Get().RenderFrame(canvas);
  // Green pixels around the anchor, balanced left and right of it.
  int left = 0, right = 0, far = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 90; ++x) {
      Color c = canvas.PixelAt(x, y);
      // Drops the sky and the blended glyph edges. What remains is counted as text; pixels outside
      // a box around the anchor go to far.
      if (c.g < 0.6f || c.r > 0.4f) continue;
      if (std::abs(y - 64) > 14 || std::abs(x - 45) > 24) ++far;
      else (x < 45 ? left : right)++;
    }
  EXPECT_GT(left, 10);
  EXPECT_GT(right, 10);
  // The same digit twice should put about as many pixels on each side. A text anchored at its left
  // end would leave one side nearly empty.
  EXPECT_LT(std::abs(left - right), (left + right) / 4);
  EXPECT_EQ(far, 0);
}

TEST_F(RenderTest, PrefabFieldsLoadIntoRenderComponents) {
  // Types have to be registered before the registry can find them by name.
  RegisterRenderTypes();
  for (const char* name : {"Camera", "ShapeRenderer", "SpriteRenderer", "MeshRenderer", "LineRenderer", "TextMesh",
                           "ParticleSystem"})
    EXPECT_NE(Registry::Get().Find(name), nullptr) << name;
  // Refuses each lookup with an error, so a field loaded below cannot quietly depend on another
  // object.
  struct NoRefs : RefResolver {
    Object* ById(const std::string&, const std::string&, std::string& e) override { e = "none"; return nullptr; }
  } refs;
  // An empty string means success and other text is the error. A missing field is reported the
  // same way, so a misspelt name fails the check instead of being dereferenced as null.
  auto load = [&](Component& c, const char* field, const Json& j) {
    const FieldInfo* f = c.type().FindField(field);
    if (!f) return std::string("no field ") + field;
    return f->load(c, j, refs);
  };
  auto* go = rt.scene.CreateObject("Loaded");
  auto* s = go->AddComponent<ShapeRenderer>();
  EXPECT_EQ(load(*s, "shape", 4), "");
  EXPECT_EQ(load(*s, "points", Json::parse("[[0,0],[1,0],[0,1]]")), "");
  EXPECT_EQ(load(*s, "fill", "#00FF00"), "");
  EXPECT_EQ(load(*s, "sortingOrder", 7), "");
  EXPECT_NE(load(*s, "shape", 9), "");
  // The refused value 9 must leave the 4 loaded before it in place.
  EXPECT_EQ(s->shape, ShapeRenderer::Shape::Polygon);
  EXPECT_EQ(s->points.size(), 3u);
  EXPECT_EQ(s->fill, kGreen);
  EXPECT_EQ(s->sortingOrder, 7);

  auto* m = go->AddComponent<MeshRenderer>();
  EXPECT_EQ(load(*m, "material", Json::parse(R"({"name":"Stripes","colors":["#FF0000"],"pattern":3})")), "");
  EXPECT_EQ(m->material().name, "Stripes");
  EXPECT_EQ(m->material().colors, std::vector<Color>{kRed});
  EXPECT_EQ(m->material().pattern, 3);
  EXPECT_NE(load(*m, "material", Json::parse(R"({"colors":"red"})")), "");
  // A bare string is accepted as a short form that gives the material's name.
  EXPECT_EQ(load(*m, "material", "Plain"), "");
  EXPECT_EQ(m->material().name, "Plain");

  // Instantiate copies fields, the material included.
  m->SetMaterial({"Gold", {kRed, kBlue}, 1, 2});
  // The copy is compared by value, so it must carry fields set from code as well as those loaded
  // from JSON.
  auto* copy = rt.scene.Instantiate(*go);
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->material(), m->material());
  EXPECT_EQ(copy->GetComponent<ShapeRenderer>()->points, s->points);
}

TEST_F(RenderTest, SoftwarePlatformWritesTheFrameAsPng) {
  Box({0, 0}, {4, 4}, kRed);
  SoftwarePlatform platform(90, 160);
  auto path = (std::filesystem::temp_directory_path() / "sf_render_test_shot.png").string();
  // A file left by an earlier run would otherwise let the loading below succeed even if nothing
  // was written.
  std::filesystem::remove(path);
  // The test draws no frame beforehand, so the scene has to be rendered by the time the file is
  // written.
  ASSERT_TRUE(platform.SaveScreenshot(path));
  SDL_Surface* img = IMG_Load(path.c_str());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->w, 90);
  EXPECT_EQ(img->h, 160);
  SDL_FreeSurface(img);
  EXPECT_TRUE(Near(platform.canvas().PixelAt(45, 80), kRed));
  EXPECT_TRUE(Near(platform.canvas().PixelAt(2, 2), kSky));
  std::filesystem::remove(path);
}

// The window back end on SDL's dummy video driver: mouse events land on the logical screen
// through the letterbox, keys reach Input, window events reach the app's hooks.
TEST(RenderWindow, EventsMapThroughTheLetterboxIntoInput) {
  // Never a real window here, whatever the environment says.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  // Restores the driver hint on each way out, including the early skips. It is declared before the
  // window and therefore destroyed after it.
  struct ResetHint {
    ~ResetHint() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }
  } resetHint;
  App app(AppOptions{});
  std::vector<std::string> hooks;
  app.onPause = [&](bool p) { hooks.push_back(p ? "pause" : "resume"); };
  app.onFocus = [&](bool f) { hooks.push_back(f ? "focus" : "blur"); };
  Screen::SetSize(1080, 1920);
  SdlWindowPlatform::Options o;
  o.width = 1000;
  o.height = 600;
  o.vsync = false;
  auto win = SdlWindowPlatform::Create(o);
  if (!win) GTEST_SKIP() << "no SDL video driver";
  ViewportRect vp = win->viewport();
  // The pixel values below assume a height of 600, so another size makes them meaningless and the
  // test is skipped.
  if (vp.h != 600) GTEST_SKIP() << "window manager changed the size";
  EXPECT_EQ(vp, (ViewportRect{331, 0, 338, 600}));

  // SDL copies the event into its queue, so passing the address of a local is fine.
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  auto mouse = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    push(e);
  };
  auto key = [&](SDL_Keycode k, bool down, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    push(e);
  };
  auto window = [&](Uint8 ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    push(e);
  };
  // Events have to be pumped before the frame runs, so that presses queued here show as down in
  // that same frame. The ASSERT leaves just this lambda, not the whole test.
  auto frame = [&] {
    ASSERT_TRUE(win->PumpEvents());
    app.runtime().Frame(1.0f / 60);
  };

  mouse(SDL_MOUSEBUTTONDOWN, 500, 300);
  key(SDLK_ESCAPE, true);
  frame();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_NEAR(Input::mousePosition().x, 540, 4);
  EXPECT_NEAR(Input::mousePosition().y, 960, 1);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));

  mouse(SDL_MOUSEMOTION, 10, 15);  // on the left bar, near the top
  key(SDLK_ESCAPE, false);
  key(SDLK_F11, true);  // window control: not game input
  key(SDLK_a, true);
  frame();
  EXPECT_TRUE(Input::GetMouseButton());
  EXPECT_NEAR(Input::mousePosition().x, 0, 1e-3);
  // Row 15 is measured at its centre, 15.5: 15.5 x 3.2 = 49.6 below the top gives about 1870.
  EXPECT_NEAR(Input::mousePosition().y, 1920 - 15.5f * 1920 / 600, 4);
  EXPECT_FALSE(Input::GetKey(Key::F11));
  EXPECT_TRUE(Input::GetKeyDown(Key::A));

  // The release carries its own position, with no motion event before it. x 995 is past the
  // viewport's right edge at 669, so it clamps to 1080.
  mouse(SDL_MOUSEBUTTONUP, 995, 599);
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  window(SDL_WINDOWEVENT_MINIMIZED);
  window(SDL_WINDOWEVENT_RESTORED);
  window(SDL_WINDOWEVENT_FOCUS_GAINED);
  frame();
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_NEAR(Input::mousePosition().x, 1080, 1e-3);
  // The hooks must fire in the order the window events were queued.
  EXPECT_EQ(hooks, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));

  EXPECT_TRUE(win->fullscreen());  // F11 above
  win->Present();  // draws through the streaming texture without complaint
  // Read again because fullscreen may have changed the window size. The screenshot must have the
  // size of this rectangle, so the bars are not part of it.
  ViewportRect full = win->viewport();
  EXPECT_NEAR(static_cast<double>(full.w) / full.h, 9.0 / 16.0, 0.003);
  auto path = (std::filesystem::temp_directory_path() / "sf_render_window_shot.png").string();
  ASSERT_TRUE(win->SaveScreenshot(path));
  SDL_Surface* img = IMG_Load(path.c_str());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->w, full.w);
  EXPECT_EQ(img->h, full.h);
  SDL_FreeSurface(img);
  std::filesystem::remove(path);

  key(SDLK_RETURN, true, KMOD_LALT);  // Alt+Enter toggles back, and is not a Return press
  frame();
  EXPECT_FALSE(win->fullscreen());
  EXPECT_FALSE(Input::GetKeyDown(Key::Return));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // The return value is how a quit request reaches the main loop: false means stop.
  EXPECT_FALSE(win->PumpEvents());
}

}  // namespace
