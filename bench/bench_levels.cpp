// The level checker over every shipped level (stored scripts replayed), and the solver's
// speed on chapter one and on the gadget chapters.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "game/sim/checker.hpp"
#include "game/sim/solver.hpp"

namespace {

void BM_CheckEveryShippedLevel(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  auto levels = game::ShippedLevels();
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int ok = 0;
    for (auto& l : levels) ok += game::CheckLevel(l, 3).ok;
    benchmark::DoNotOptimize(ok);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  state.counters["levels"] = static_cast<double>(levels.size());
  state.counters["ms_per_level"] = levels.empty() || !runs ? 0 : total / runs / static_cast<double>(levels.size());
}
BENCHMARK(BM_CheckEveryShippedLevel)->Unit(benchmark::kMillisecond)->Iterations(2);

// Levels state.range(0) to state.range(1): chapter one, and the gadget chapters beside it.
void BM_Solver(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  double sims = 0, seconds = 0;
  std::vector<double> firstWin;
  for (auto _ : state) {
    for (int level = static_cast<int>(state.range(0)); level <= state.range(1); ++level) {
      game::SolveOptions o;
      o.workers = 2;
      o.maxSeconds = 60;
      auto t0 = std::chrono::steady_clock::now();
      auto rep = game::SolveLevel(game::GameMode::Normal, level, o);
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      sims += rep.simulations;
      seconds += s;
      if (rep.solved) firstWin.push_back(s);
    }
  }
  std::sort(firstWin.begin(), firstWin.end());
  state.counters["simulations_per_s"] = seconds > 0 ? sims / seconds : 0;
  state.counters["median_s_to_a_win"] = firstWin.empty() ? -1 : firstWin[firstWin.size() / 2];
}
BENCHMARK(BM_Solver)->Args({1, 12})->Args({37, 52})->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
