// The level generator: composing a candidate with its shape checks, and judging one in play
// (settle, idle run, solver, checker) on one core. Candidates a minute per worker are
// 60 / the judging time; the generator's own report gives them for a whole batch.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/assets.hpp"
#include "game/sim/generator.hpp"

namespace {
namespace fs = std::filesystem;

game::Recipe Recipe() {
  std::string error;
  return game::ParseRecipe(R"({"name": "bench", "allow": ["rope", "swing", "double", "ramp", "steps", "quarterpipe",
                               "spikes", "water", "saw"], "band": [0, 100], "seed": 8})",
                           error);
}

void BM_Compose(benchmark::State& state) {
  const game::Recipe r = Recipe();
  int i = 0, sound = 0;
  for (auto _ : state) {
    game::Composed c = game::ComposeLevel(r, i++);
    sound += game::CheckShapes(c.shapes) == game::Verdict::Kept;
  }
  state.counters["sound_share"] = i ? static_cast<double>(sound) / i : 0;
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMicrosecond);

void BM_JudgeCandidate(benchmark::State& state) {
  spdlog::set_level(spdlog::level::err);
  const game::Recipe r = Recipe();
  const std::string keep = game::AssetDir();
  const fs::path dir = fs::temp_directory_path() / ("sf-bench-gen-" + std::to_string(::getpid()));
  fs::create_directories(dir / "levels" / "normal");
  if (fs::exists(fs::path(keep) / "lang")) fs::create_directory_symlink(fs::path(keep) / "lang", dir / "lang");
  game::SolveOptions o;
  o.workers = 1;
  o.maxCuts = 2;
  o.maxSimulations = 900;
  int i = 0, kept = 0;
  for (auto _ : state) {
    game::Composed c = game::ComposeLevel(r, i++);
    std::ofstream(dir / "levels" / "normal" / "085.json") << c.json;
    game::SetAssetDir(dir.string());
    kept += game::JudgeLevel(r, 85, c.shapes, o).verdict == game::Verdict::Kept;
    game::SetAssetDir(keep);
  }
  fs::remove_all(dir);
  state.counters["kept_share"] = i ? static_cast<double>(kept) / i : 0;
}
BENCHMARK(BM_JudgeCandidate)->Unit(benchmark::kSecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
