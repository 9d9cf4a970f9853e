// Level set-up cost of a representative level (about 200 objects: ground, walls, ten pins,
// two balls, two ropes of 20 segments, decoration; pins and ropes come from builders; real
// bodies, colliders and joints, made in the physics world when the level wakes): from
// the file, from the cache's parsed document, and by copying a built tree. Also checks that
// a thousand set-ups leave the heap where it was.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>

#include "engine/content/prefab.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/content/game_types.hpp"
#include "game/layers.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"

using namespace eng;

namespace {

// Stand-ins for render and game components, which are written elsewhere.
class BenchShape : public Component {
  SF_COMPONENT(BenchShape)
 public:
  Color colour;
  int sortingOrder = 0;
  std::string sprite;
  std::vector<Vec2> points;
};
class BenchPin : public Component {
  SF_COMPONENT(BenchPin)
 public:
  int number = 0;
  Handle<Rigidbody2D> body;
  Handle<GameObject> label;
};
class BenchBall : public Component {
  SF_COMPONENT(BenchBall)
 public:
  Handle<Rigidbody2D> body;
  Handle<GameObject> mask;
};
class BenchLevel : public Component {
  SF_COMPONENT(BenchLevel)
 public:
  int requirePin = 0, totalBall = 0;
};

const ComponentType& BenchShape::Type() {
  static ComponentType& t = Describe<BenchShape>("BenchShape")
                                .Field("colour", &BenchShape::colour)
                                .Field("sortingOrder", &BenchShape::sortingOrder)
                                .Field("sprite", &BenchShape::sprite)
                                .Field("points", &BenchShape::points)
                                .type();
  return t;
}
const ComponentType& BenchPin::Type() {
  static ComponentType& t = Describe<BenchPin>("BenchPin")
                                .Field("number", &BenchPin::number, 0, 1000)
                                .Field("body", &BenchPin::body)
                                .Field("label", &BenchPin::label)
                                .type();
  return t;
}
const ComponentType& BenchBall::Type() {
  static ComponentType& t =
      Describe<BenchBall>("BenchBall").Field("body", &BenchBall::body).Field("mask", &BenchBall::mask).type();
  return t;
}
const ComponentType& BenchLevel::Type() {
  static ComponentType& t = Describe<BenchLevel>("BenchLevel")
                                .Field("requirePin", &BenchLevel::requirePin, 0, 1000)
                                .Field("totalBall", &BenchLevel::totalBall, 0, 1000)
                                .type();
  return t;
}

std::string ReadPoint(const Json& p, const char* key, Vec2& out) {
  const Json& j = p.value(key, Json());
  double x = 0, y = 0;
  if (!j.is_array() || j.size() != 2 || !field::ExpectNumber(j[0], -1e4, 1e4, x).empty() ||
      !field::ExpectNumber(j[1], -1e4, 1e4, y).empty())
    return std::string(key) + ": expected [x, y]";
  out = {static_cast<float>(x), static_cast<float>(y)};
  return {};
}

// A rope along a straight path: segment bodies with boxes, each hinged to the one above and
// the first to the anchor; the last segment gets `endId` so a ball can hang from it.
std::string BuildRope(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"from", "to", "segments", "anchor", "endId"}); !e.empty()) return e;
  double segments = 0;
  if (auto e = BuildContext::ReadNumber(p, "segments", 1, 200, segments); !e.empty() || segments < 1)
    return e.empty() ? "segments: missing" : e;
  int n = static_cast<int>(segments);
  Vec2 from, to;
  if (auto e = ReadPoint(p, "from", from); !e.empty()) return e;
  if (auto e = ReadPoint(p, "to", to); !e.empty()) return e;
  std::string err;
  Rigidbody2D* prev = ctx.Resolve<Rigidbody2D>(p.value("anchor", Json()), err);
  if (!err.empty()) return "anchor: " + err;
  float len = Vec2::Distance(from, to) / static_cast<float>(n);
  GameObject* last = nullptr;
  for (int i = 0; i < n; ++i) {
    GameObject* seg = ctx.CreateChild(target, "Segment" + std::to_string(i), err);
    if (!seg) return err;
    seg->transform().SetLocalPosition(Vec2::Lerp(from, to, (static_cast<float>(i) + 0.5f) / static_cast<float>(n)));
    seg->SetLayer(target.layer());
    auto* body = seg->AddComponent<Rigidbody2D>();
    body->mass = 0.08f;
    seg->AddComponent<BoxCollider2D>()->size = {0.14f, len};
    auto* look = seg->AddComponent<BenchShape>();
    look->sprite = "rope_link";
    auto* hinge = seg->AddComponent<HingeJoint2D>();
    hinge->connectedBody = prev;
    hinge->anchor = {0, len / 2};
    prev = body;
    last = seg;
  }
  if (p.contains("endId")) {
    if (!p["endId"].is_string()) return "endId: expected a text";
    if (auto e = ctx.RegisterId(p["endId"].get<std::string>(), *last); !e.empty()) return "endId: " + e;
  }
  return {};
}

// A pin: body, box, the pin itself and its look, with a head and a number label below it.
std::string BuildPin(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"number"}); !e.empty()) return e;
  double num = 0;
  if (auto e = BuildContext::ReadNumber(p, "number", 0, 99, num); !e.empty()) return e;
  int number = static_cast<int>(num);
  std::string err;
  GameObject* head = ctx.CreateChild(target, "Head", err);
  GameObject* label = head ? ctx.CreateChild(target, "Number", err) : nullptr;
  if (!label) return err;
  auto* body = target.AddComponent<Rigidbody2D>();
  body->mass = 1.5f;
  auto* box = target.AddComponent<BoxCollider2D>();
  box->size = {0.45f, 1.2f};
  box->offset = {0, 0.6f};
  auto* pin = target.AddComponent<BenchPin>();
  pin->number = number;
  pin->body = body;
  pin->label = label;
  target.AddComponent<BenchShape>()->sprite = "pin";
  head->transform().SetLocalPosition({0, 1.1f});
  head->AddComponent<CircleCollider2D>()->radius = 0.22f;
  head->AddComponent<BenchShape>()->colour = Color::Hex(0xE03C31);
  label->transform().SetLocalPosition({0, 0.5f});
  label->AddComponent<BenchShape>()->sprite = "digit" + std::to_string(number % 10);
  return {};
}

void Register() {
  RegisterPhysicsTypes();
  BenchShape::Type();
  BenchPin::Type();
  BenchBall::Type();
  BenchLevel::Type();
  PrefabBuilders::Register("BenchRope", BuildRope);
  PrefabBuilders::Register("BenchPin", BuildPin);
}

std::string LevelPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / "representative_level.json").string();
}

size_t CountObjects(const GameObject& g) {
  size_t n = 1;
  for (auto& c : g.children()) n += CountObjects(*c);
  return n;
}

// What a level change does: the old level goes, pending starts and destroyed slots are
// cleared (a frame would do the same).
void TearDown(Scene& scene, GameObject* root) {
  scene.DestroyImmediate(root);
  scene.RunPendingStarts();
  scene.FlushDestroyed();
}

GameObject* Check(const LoadResult& r, benchmark::State& state) {
  if (!r) state.SkipWithError(r.error.c_str());
  return r.root;
}

// The first set-up of a level: read, check and build.
void BM_LoadLevelFile(benchmark::State& state) {
  Runtime rt;
  std::string path = LevelPath();
  size_t objects = 0;
  for (auto _ : state) {
    GameObject* root = Check(LoadPrefabFile(path, nullptr, rt.scene), state);
    if (!root) break;
    state.PauseTiming();
    objects = CountObjects(*root);
    TearDown(rt.scene, root);
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadLevelFile)->Unit(benchmark::kMicrosecond);

// A later set-up: the cache holds the parsed file and builds from it.
void BM_SetUpFromCache(benchmark::State& state) {
  Runtime rt;
  PrefabCache cache;
  std::string path = LevelPath();
  for (auto _ : state) {
    GameObject* root = Check(cache.Instantiate(path, nullptr, rt.scene), state);
    if (!root) break;
    state.PauseTiming();
    TearDown(rt.scene, root);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetUpFromCache)->Unit(benchmark::kMicrosecond);

// The other way a cache could work: copy a built, sleeping tree with Scene::Instantiate.
void BM_CopyBuiltTemplate(benchmark::State& state) {
  Runtime rt;
  GameObject* holder = rt.scene.CreateObject("templates");
  holder->SetActive(false);
  GameObject* tmpl = Check(LoadPrefabFile(LevelPath(), holder, rt.scene), state);
  if (!tmpl) return;
  for (auto _ : state) {
    GameObject* root = rt.scene.Instantiate(*tmpl);
    state.PauseTiming();
    TearDown(rt.scene, root);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyBuiltTemplate)->Unit(benchmark::kMicrosecond);

// The start of a run: a fresh runtime with the main scene and every screen in it, which the
// app, the simulator and the checker all pay once per run.
void BM_MainSceneStart(benchmark::State& state) {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  game::SetPrefs(&store);
  for (auto _ : state) {
    Runtime rt;
    game::SetUpMainScene(rt);
    benchmark::DoNotOptimize(rt.scene.Find("Main"));
  }
  game::SetPrefs(nullptr);
}
BENCHMARK(BM_MainSceneStart)->Unit(benchmark::kMillisecond);

// A level file of `ropes` ropes of 200 segments each under the game's own builders: the
// shape of file that used to grow quadratically (builders outside the object limit, a
// linear search per unqueued joint). Reads, builds, wakes every body and joint and runs one
// frame with a physics step (the tear-down is not timed); the reported complexity should
// be O(N) in the objects made, and time per object flat across sizes.
std::string RopeLevel(int ropes) {
  Json dyn = Json::array();
  for (int i = 0; i < ropes; ++i)
    dyn.push_back({{"name", "Rope" + std::to_string(i)},
                   // A grid with a fixed spacing, so a larger file is more of the same, not denser.
                   {"position", {-4.5 + 0.9 * (i % 10), 5 + 4 * (i / 10)}},
                   {"builder", {{"type", "Rope"}, {"path", {{0, 0}, {0, -3}}}, {"segments", 200}}}});
  Json level = {{"name", "Ropes"}, {"children", {{{"name", "Dynamic"}, {"children", dyn}}}}};
  return Json{{"format", 1}, {"root", level}}.dump();
}

void BM_RopeLevelSetUp(benchmark::State& state) {
  game::RegisterGameTypes();
  const std::string text = RopeLevel(static_cast<int>(state.range(0)));
  Runtime rt;
  PhysicsWorld::Get().SetLayerCollision(game::layer::Rope, game::layer::Rope, false);  // as the game has it
  size_t objects = 0;
  for (auto _ : state) {
    GameObject* root = Check(LoadPrefab(text, "ropes.json", nullptr, rt.scene), state);
    if (!root) break;
    rt.Frame(1.0f / 30);  // past one fixed step: joints and contacts made
    state.PauseTiming();
    objects = CountObjects(*root);
    TearDown(rt.scene, root);
    state.ResumeTiming();
  }
  state.SetComplexityN(static_cast<int64_t>(objects));
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RopeLevelSetUp)->Arg(12)->Arg(25)->Arg(50)->Arg(99)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Heap in use before and after a thousand cached set-ups; 0 means nothing piles up.
bool HeapStaysFlat() {
  Runtime rt;
  PrefabCache cache;
  std::string path = LevelPath();
  auto setUp = [&] {
    auto r = cache.Instantiate(path, nullptr, rt.scene);
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
      return false;
    }
    rt.Frame(1.0f / 60);
    TearDown(rt.scene, r.root);
    return true;
  };
  // The first set-ups fill the cache, the scene's lists and glibc's caches of freed blocks
  // (which mallinfo2 counts as in use; they settle within about 250 set-ups here); after
  // that nothing may pile up.
  for (int i = 0; i < 500; ++i)
    if (!setUp()) return false;
  size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 1000; ++i)
    if (!setUp()) return false;
  size_t after = mallinfo2().uordblks;
  long long diff = static_cast<long long>(after) - static_cast<long long>(before);
  std::printf("heap in use before 1000 set-ups: %zu bytes, after: %zu bytes, difference: %lld bytes\n", before, after, diff);
  return diff == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  bool flat = HeapStaysFlat();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return flat ? 0 : 1;
}
