#pragma once
// The whole game headless in one runtime, for benchmarks that measure shipped levels as a
// player meets them: the main scene built once, levels started the way a level button does.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/assets.hpp"
#include "game/content/game_types.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/sim/solver.hpp"

namespace bench {

inline std::string ScriptPath(int level, const char* kind) {
  char name[64];
  std::snprintf(name, sizeof name, "levels/normal/%03d.%s.txt", level, kind);
  return game::AssetPath(name);
}

struct GameRun {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  eng::Runtime rt;
  eng::InputScript script;

  explicit GameRun(uint64_t seed = 1) {
    eng::Screen::SetSize(1080, 1920);
    game::RegisterGameTypes();
    game::SetPrefs(&store);
    rt.random.Seed(seed);
    rt.cosmeticRandom.Seed(seed ^ 0x5EEDu);
    game::SetUpMainScene(rt);
  }
  ~GameRun() { game::SetPrefs(nullptr); }

  // Starts a normal level with its stored script (kind "win" or "lose"; null: no input),
  // counted from now.
  void Start(int level, const char* kind = "win") {
    eng::InputScript stored;
    if (kind) stored.LoadFile(ScriptPath(level, kind));
    script = game::ShiftScript(stored, static_cast<int>(rt.clock.frame));
    script.Attach(eng::Input::Get());
    game::StartLevel(game::GameMode::Normal, level);
  }
  std::string Outcome() const {
    auto* gc = game::GameController::Instance;
    return gc ? gc->outcome : "none";
  }
  void Frame() { rt.Frame(eng::Time::kHeadlessFrame); }
  // The end panel's home button, and a few frames for the home screen to come up.
  void LeaveToHome() {
    if (auto* c = game::Controller::Instance) c->OnClickButtonHome();
    for (int i = 0; i < 5; ++i) Frame();
  }
  // Frames until the level is decided and `after` more; the frames run.
  int PlayOut(int after, int most = 3000) {
    int n = 0;
    for (; n < most && Outcome() != "won" && Outcome() != "lost"; ++n) Frame();
    for (int i = 0; i < after; ++i, ++n) Frame();
    return n;
  }
};

inline double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bench
