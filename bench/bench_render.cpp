// One play frame of a representative level: the engine's update and the software render at
// 540x960; the same for the game's own screens (a shipped level in play, its level-complete
// panel, the pause pop-up), a pool of 200 drops of liquid in level 1, and the longest frame
// around the first win of a process.
// `bench_render --screenshot=FILE.png` writes the representative scene as a picture instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/prefab.hpp"
#include "engine/core/screen.hpp"
#include "engine/render/render.hpp"
#include "game_run.hpp"

namespace {

using namespace eng;

constexpr int kW = 540, kH = 960;

ShapeRenderer* Shape(GameObject* go, ShapeRenderer::Shape kind, Color fill, int order) {
  auto* s = go->AddComponent<ShapeRenderer>();
  s->shape = kind;
  s->fill = fill;
  s->sortingOrder = order;
  return s;
}

GameObject* At(Scene& scene, const char* name, Vec2 pos, float rot = 0, GameObject* parent = nullptr) {
  GameObject* go = scene.CreateObject(name, parent);
  go->transform().SetLocalPosition({pos, 0});
  go->transform().SetLocalRotation(rot);
  return go;
}

std::vector<Vec2> PinOutline() {
  // Half profile (half-width, height) of a 1.2 unit pin, mirrored.
  const float prof[][2] = {{0.10f, -0.6f}, {0.17f, -0.45f}, {0.2f, -0.25f}, {0.18f, -0.05f}, {0.1f, 0.15f},
                           {0.075f, 0.28f}, {0.11f, 0.42f}, {0.11f, 0.52f}, {0.06f, 0.59f}, {0, 0.6f}};
  std::vector<Vec2> pts;
  for (const auto& p : prof) pts.push_back({p[0], p[1]});
  for (int i = 8; i >= 0; --i) pts.push_back({-prof[i][0], prof[i][1]});
  return pts;
}

// A level as the game lays it out: background, ground, walls, a pyramid of pins, two balls
// hanging from ropes, the swipe line and a puff of particles.
struct LevelScene {
  Runtime rt;
  Canvas canvas{kW, kH};

  LevelScene() {
    Screen::SetSize(1080, 1920);
    rt.random.Seed(42);
    ArtRegistry::Register("bench-background", [](Canvas& c, const ArtParams& p) {
      Vec2 h = p.size * 0.5f;
      c.FillRect(-h, p.size, Paint::Vertical(h.y, -h.y, Color::Hex(0x2A2F7A), Color::Hex(0x6B3FA0)));
      for (int i = 0; i < 6; ++i) {
        float x = -h.x + (i * 2.3f + 0.7f), y = h.y * (0.7f - 0.28f * i);
        c.FillCircle({x, y}, 0.9f + 0.3f * (i % 3), Paint(Color{1, 1, 1, 0.05f}));
      }
    });
    Scene& s = rt.scene;
    GameObject* cam = At(s, "Main Camera", {0, 0});
    cam->SetTag("MainCamera");
    cam->transform().SetLocalPosition({0, 0, -10});
    cam->AddComponent<Camera>()->backgroundColor = Color::Hex(0x1B1640);

    auto* bg = At(s, "Background", {0, 0}, 0, cam)->AddComponent<SpriteRenderer>();
    bg->sprite = "bench-background";
    bg->size = {11.6f, 20.4f};
    bg->sortingLayer = -100;

    const Color wood = Color::Hex(0xB5793F), woodDark = Color::Hex(0x7E4F27), woodEdge = Color::Hex(0x5A3417);
    auto* ground = Shape(At(s, "Ground", {0, 0}), ShapeRenderer::Shape::Polygon, wood, 10);
    ground->points = {{-6, -10.5f}, {6, -10.5f}, {6, -6.2f}, {3.5f, -6.0f}, {1.5f, -6.6f},
                      {-1.5f, -6.6f}, {-3.5f, -6.0f}, {-6, -6.4f}};
    ground->gradient = ShapeRenderer::Gradient::Vertical;
    ground->fill2 = woodDark;
    ground->points.shrink_to_fit();
    ground->outline = woodEdge;
    ground->outlineWidth = 0.12f;
    for (float x : {-5.35f, 5.35f}) {
      auto* wall = Shape(At(s, "Wall", {x, -2}), ShapeRenderer::Shape::RoundedBox, wood, 10);
      wall->size = {0.6f, 8};
      wall->cornerRadius = 0.25f;
      wall->gradient = ShapeRenderer::Gradient::Horizontal;
      wall->fill2 = woodDark;
      wall->outline = woodEdge;
      wall->outlineWidth = 0.08f;
    }

    // Ten pins in a 4-3-2-1 pyramid on a shelf.
    auto* shelf = Shape(At(s, "Shelf", {0, -4.9f}), ShapeRenderer::Shape::RoundedBox, wood, 11);
    shelf->size = {4.8f, 0.4f};
    shelf->outline = woodEdge;
    shelf->outlineWidth = 0.08f;
    const std::vector<Vec2> outline = PinOutline();
    int number = 1;
    for (int row = 0; row < 4; ++row)
      for (int i = 0; i < 4 - row; ++i, ++number) {
        Vec2 p{(i - (3 - row) * 0.5f) * 0.95f, -4.1f + row * 1.25f};
        GameObject* pin = At(s, "Pin", p, number == 7 ? 12.0f : 0.0f);
        auto* body = Shape(pin, ShapeRenderer::Shape::Polygon, Color::Hex(0xFAFAFF), 20);
        body->points = outline;
        body->gradient = ShapeRenderer::Gradient::Horizontal;
        body->fill2 = Color::Hex(0xC9CCDD);
        body->outline = Color::Hex(0x9094AE);
        body->outlineWidth = 0.04f;
        body->shadow = true;
        for (float y : {0.2f, 0.31f}) {
          auto* stripe = Shape(At(s, "Stripe", {0, y}, 0, pin), ShapeRenderer::Shape::Box, Color::Hex(0xE5383B), 21);
          stripe->size = {0.17f, 0.045f};
        }
        auto* text = At(s, "Number", {0, -0.25f}, 0, pin)->AddComponent<TextMesh>();
        text->SetText(std::to_string(number));
        text->fontSize = 0.28f;
        text->color = Color::Hex(0x2B2B44);
        text->sortingOrder = 22;
      }

    // Two ropes of 20 links, each holding a ball.
    for (int side = -1; side <= 1; side += 2) {
      Vec2 top{side * 2.6f, 8.5f}, end{side * 1.4f, 1.8f};
      Vec2 d = (end - top) / 20.0f;
      float rot = std::atan2(d.y, d.x) * kRad2Deg - 90;
      auto* hook = Shape(At(s, "Hook", top), ShapeRenderer::Shape::Circle, Color::Hex(0xC9CCDD), 14);
      hook->radius = 0.2f;
      hook->outline = Color::Hex(0x6D7090);
      hook->outlineWidth = 0.06f;
      for (int i = 0; i < 20; ++i) {
        Vec2 sag{0, -0.35f * std::sin(kPi * (i + 0.5f) / 20)};
        auto* link = Shape(At(s, "Link", top + d * (i + 0.5f) + sag, rot), ShapeRenderer::Shape::Capsule,
                           i % 2 ? Color::Hex(0xE9C46A) : Color::Hex(0xC08B3C), 5);
        link->size = {0.16f, d.Length() * 1.25f};
        link->outline = Color::Hex(0x7A5520);
        link->outlineWidth = 0.03f;
      }
      auto* ball = Shape(At(s, "Ball", end + Vec2{0, -0.55f}), ShapeRenderer::Shape::Circle, Color::Hex(0x6FB7FF), 30);
      ball->radius = 0.55f;
      ball->gradient = ShapeRenderer::Gradient::Radial;
      ball->fill2 = Color::Hex(0x1D4E9E);
      ball->outline = Color::Hex(0x143470);
      ball->outlineWidth = 0.06f;
      ball->shadow = true;
      auto* shine = Shape(At(s, "Shine", {-0.18f, 0.2f}, 0, ball->gameObject()), ShapeRenderer::Shape::Circle,
                          Color{1, 1, 1, 0.55f}, 31);
      shine->radius = 0.14f;
    }

    // The swipe line and a puff.
    auto* line = At(s, "Swipe", {0, 0})->AddComponent<LineRenderer>();
    for (int i = 0; i < 10; ++i) line->positions.push_back({-3.5f + i * 0.8f, 4.5f + 0.6f * std::sin(i * 0.5f), 0});
    line->startWidth = 0.2f;
    line->endWidth = 0.04f;
    line->startColor = Color{1, 1, 1, 0.95f};
    line->endColor = Color{0.7f, 0.9f, 1, 0.3f};
    line->sortingLayer = Renderer::kEffectLayer;
    auto* puff = At(s, "Puff", {1.2f, -3})->AddComponent<ParticleSystem>();
    puff->emissionRate = 60;
    puff->startLifetime = {0.8f, 1.2f};
    puff->startSpeed = {1, 3};
    puff->startSize = {0.12f, 0.3f};
    puff->gravity = 0.3f;
    puff->particleShape = ParticleSystem::ParticleShape::Confetti;
    puff->sortingLayer = Renderer::kEffectLayer;
    puff->Emit(60);
    for (int i = 0; i < 60; ++i) rt.Frame(1.0f / 60);  // settle the particles at about 60
  }
};

void BM_FrameUpdateAndRender(benchmark::State& state) {
  LevelScene scene;
  for (auto _ : state) {
    scene.rt.Frame(1.0f / 60);
    RenderSystem::Get().RenderFrame(scene.canvas);
    benchmark::DoNotOptimize(scene.canvas.Pixels());
  }
  state.counters["renderers"] = static_cast<double>(RenderSystem::Get().drawnLastFrame());
  state.counters["particles"] = static_cast<double>(scene.rt.scene.FindObjectOfType<ParticleSystem>()->particleCount());
}
BENCHMARK(BM_FrameUpdateAndRender)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_RenderOnly(benchmark::State& state) {
  LevelScene scene;
  for (auto _ : state) {
    RenderSystem::Get().RenderFrame(scene.canvas);
    benchmark::DoNotOptimize(scene.canvas.Pixels());
  }
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// 0: level 1 in play, 1: its level-complete panel, 2: the pause pop-up over it. Only the
// panel's run plays the stored win: the others would reach the panel too while timed.
void BM_GameScreen(benchmark::State& state) {
  const int screen = static_cast<int>(state.range(0));
  bench::GameRun run;
  Canvas canvas{kW, kH};
  run.Start(1, screen == 1 ? "win" : nullptr);
  if (screen == 1) {
    run.PlayOut(240);  // the panel is up 2 s after the win, then its counting and stars
  } else {
    for (int i = 0; i < 60; ++i) run.Frame();
    if (screen == 2)
      if (auto* c = game::Controller::Instance) c->OnClickPauseButton();
    for (int i = 0; i < 60; ++i) run.Frame();
  }
  for (auto _ : state) {
    run.Frame();
    RenderSystem::Get().RenderFrame(canvas);
    benchmark::DoNotOptimize(canvas.Pixels());
  }
  state.counters["renderers"] = static_cast<double>(RenderSystem::Get().drawnLastFrame());
  if (const char* dir = std::getenv("SF_BENCH_SHOTS"))
    SavePng(canvas, std::string(dir) + "/screen" + std::to_string(screen) + ".png");
}
BENCHMARK(BM_GameScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 200 drops of liquid poured into a basin beside level 1 in play: 0 the frame's update alone
// (the physics step with the drops among it), 1 the whole frame, update and software render
// at 540x960: the figure to hold under 8 ms. Their difference is the render.
void BM_Liquid200(benchmark::State& state) {
  const bool render = state.range(0) == 1;
  bench::GameRun run;
  Canvas canvas{kW, kH};
  run.Start(1);
  auto r = eng::LoadPrefab(R"({"format":1,"root":{"name":"Basin","children":[
    {"name":"Floor","components":[{"type":"PolygonCollider2D","points":[[-4,-2],[4,-2],[4,-2.4],[-4,-2.4]]}]},
    {"name":"Left","components":[{"type":"PolygonCollider2D","points":[[-4.4,2],[-4,2],[-4,-2.4],[-4.4,-2.4]]}]},
    {"name":"Right","components":[{"type":"PolygonCollider2D","points":[[4,2],[4.4,2],[4.4,-2.4],[4,-2.4]]}]},
    {"name":"Liquid","position":[0,1],"builder":{"type":"Liquid","count":200,"size":[6,2],"drop":0.12}}]}})",
                           "liquid.json", nullptr, run.rt.scene);
  if (!r.root) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  for (int i = 0; i < 30; ++i) run.Frame();  // poured and still sloshing
  for (auto _ : state) {
    run.Frame();
    if (render) RenderSystem::Get().RenderFrame(canvas);
    benchmark::DoNotOptimize(canvas.Pixels());
  }
  state.counters["drops"] = 200;
  if (const char* dir = std::getenv("SF_BENCH_SHOTS")) SavePng(canvas, std::string(dir) + "/liquid.png");
}
BENCHMARK(BM_Liquid200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A fresh process plays level 1 to its win and on until the panel has settled, rendering
// every frame: the longest frame is where a first sound or picture would be made.
void BM_FirstWinLongestFrame(benchmark::State& state) {
  double longest = 0, atFrame = 0, updateMs = 0;
  for (auto _ : state) {
    bench::GameRun run;
    Canvas canvas{kW, kH};
    run.Start(1);
    for (int i = 0; i < 120; ++i) run.Frame();  // the first frames of a process are not asked about
    longest = 0;
    for (int i = 0; i < 600; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      run.Frame();
      double update = bench::Since(t0) * 1000;
      RenderSystem::Get().RenderFrame(canvas);
      double ms = bench::Since(t0) * 1000;
      if (ms > longest) longest = ms, updateMs = update, atFrame = static_cast<double>(run.rt.clock.frame);
    }
  }
  state.counters["longest_ms"] = longest;
  state.counters["its_update_ms"] = updateMs;
  state.counters["at_frame"] = atFrame;
}
BENCHMARK(BM_FirstWinLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--screenshot=", 13) == 0) {
      LevelScene scene;
      RenderSystem::Get().RenderFrame(scene.canvas);
      return SavePng(scene.canvas, argv[i] + 13) ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
