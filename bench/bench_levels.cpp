// The level checker over every shipped level (stored scripts replayed), headless winning runs
// of every shipped level against real time, the checker on chapter one beside chapters six
// and seven, frame cost after many levels played, and the
// solver's speed on chapter one and on the gadget chapters.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "game/sim/checker.hpp"
#include "game/sim/level_sim.hpp"
#include "game/sim/solver.hpp"
#include "game_run.hpp"

namespace {

// The checker over `levels`, as slate-fable-check runs it: one main scene on each core.
void CheckLevels(benchmark::State& state, const std::vector<game::ShippedLevel>& levels) {
  spdlog::set_level(spdlog::level::warn);
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int ok = 0;
    game::LevelSimulator sim;
    for (auto& l : levels) ok += game::CheckLevel(l, 3).ok;
    benchmark::DoNotOptimize(ok);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  state.counters["levels"] = static_cast<double>(levels.size());
  state.counters["ms_per_level"] = levels.empty() || !runs ? 0 : total / runs / static_cast<double>(levels.size());
}

void BM_CheckEveryShippedLevel(benchmark::State& state) { CheckLevels(state, game::ShippedLevels()); }
BENCHMARK(BM_CheckEveryShippedLevel)->Unit(benchmark::kMillisecond)->Iterations(2);

// Normal levels state.range(0) to state.range(1): chapter one beside the explosives and
// liquids chapters and the first generated chapter.
void BM_CheckChapters(benchmark::State& state) {
  std::vector<game::ShippedLevel> levels;
  for (auto& l : game::ShippedLevels())
    if (l.mode == game::GameMode::Normal && l.level >= state.range(0) && l.level <= state.range(1)) levels.push_back(l);
  CheckLevels(state, levels);
}
BENCHMARK(BM_CheckChapters)->Args({1, 12})->Args({61, 84})->Args({85, 96})->Unit(benchmark::kMillisecond)->Iterations(2);

// A fresh process's winning run of each shipped level, its stored script and three seconds of
// the end panel after it, in frames per second of the frames alone (set-up excluded).
void BM_HeadlessWinningRuns(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  std::vector<double> times;  // real-time multiples
  for (auto _ : state) {
    times.clear();
    for (auto& l : game::ShippedLevels()) {
      eng::InputScript win;
      win.LoadFile(l.winScript);
      game::SimOptions o;
      o.mode = l.mode;
      o.level = l.level;
      o.framesAfterOutcome = 180;
      std::chrono::steady_clock::time_point t0;
      o.beforeFrame = [&t0](uint64_t frame, eng::Input&) {
        if (frame == 1) t0 = std::chrono::steady_clock::now();
      };
      double seconds = 0;
      o.onFrame = [&](uint64_t) { seconds = bench::Since(t0); };
      auto r = game::SimulateFresh(o, &win);
      times.push_back(seconds > 0 ? r.frames / 60.0 / seconds : 0);
    }
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  state.counters["levels"] = static_cast<double>(times.size());
  if (sorted.empty()) return;
  state.counters["min_x_realtime"] = sorted.front();
  state.counters["median_x_realtime"] = sorted[sorted.size() / 2];
  state.counters["max_x_realtime"] = sorted.back();
  for (size_t i = 0; i < times.size(); ++i) state.counters["level" + std::to_string(i + 1) + "_x"] = times[i];
}
BENCHMARK(BM_HeadlessWinningRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

// One process plays level 1, then every shipped level in turn (each to its end panel, then
// home), then level 1 again: the frames of the second level 1 should cost what those of the
// first did.
void BM_FrameCostAfterEveryLevelPlayed(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  double first = 0, again = 0;
  int levels = 0;
  for (auto _ : state) {
    bench::GameRun run;
    auto level1 = [&run] {
      run.Start(1);
      auto t0 = std::chrono::steady_clock::now();
      int n = run.PlayOut(150);
      double perFrame = bench::Since(t0) / n;
      run.LeaveToHome();
      return perFrame;
    };
    first = level1();
    levels = static_cast<int>(game::ShippedLevels().size());
    for (int l = 2; l <= levels; ++l) {
      run.Start(l);
      run.PlayOut(150);
      run.LeaveToHome();
    }
    again = level1();
  }
  state.counters["levels_played"] = levels + 1;
  state.counters["first_us_per_frame"] = first * 1e6;
  state.counters["again_us_per_frame"] = again * 1e6;
  state.counters["again_over_first"] = first > 0 ? again / first : 0;
}
BENCHMARK(BM_FrameCostAfterEveryLevelPlayed)->Unit(benchmark::kMillisecond)->Iterations(1);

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
