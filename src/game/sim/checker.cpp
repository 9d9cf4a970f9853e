#include "game/sim/checker.hpp"

#include <chrono>
#include <filesystem>

#include "game/assets.hpp"
#include "game/flow/controller.hpp"
#include "game/sim/level_sim.hpp"
#include "game/sim/solver.hpp"

namespace game {

namespace fs = std::filesystem;

std::string ModeFolder(GameMode m) {
  static const char* dirs[] = {"normal", "challenge", "special", "coin"};
  return dirs[static_cast<int>(m)];
}

std::vector<ShippedLevel> ShippedLevels() {
  std::vector<ShippedLevel> out;
  for (int m = 0; m < kTotalMode; ++m) {
    auto mode = static_cast<GameMode>(m);
    for (int n = 1; n <= Controller::GetTotalLevel(mode); ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d", n);
      fs::path dir = fs::path(AssetDir()) / "levels" / ModeFolder(mode);
      fs::path f = dir / (std::string(name) + ".json");
      if (!fs::exists(f)) continue;
      ShippedLevel l{mode, n, f.string(), (dir / (std::string(name) + ".win.txt")).string(),
                     (dir / (std::string(name) + ".lose.txt")).string()};
      out.push_back(l);
    }
  }
  return out;
}

CheckResult CheckLevel(const ShippedLevel& l, int margin) {
  auto t0 = std::chrono::steady_clock::now();
  CheckResult r;
  auto fail = [&](std::string m) {
    r.ok = false;
    r.problems.push_back(std::move(m));
  };
  SimOptions o;
  o.mode = l.mode;
  o.level = l.level;
  SimOptions idleRun = o;
  idleRun.stopWhenSettled = true;  // once no pin can fall, doing nothing can no longer win
  SimResult idle = SimulateLevel(idleRun, nullptr);
  if (idle.outcome == "failed") fail("the level file does not load");
  else {
    if (idle.pinsToKnock <= 0) fail("the level has no pins");
    if (idle.balls <= 0) fail("the level has no balls");
    if (idle.outcome == "won") fail("doing nothing wins");
  }
  // A stored script must play the same in a fresh process and after a retry in a live one:
  // hints, replays and the solver rely on both.
  auto sameAsFresh = [&](const SimResult& again, const eng::InputScript& script, const char* what) {
    SimResult fresh = SimulateFresh(o, &script);
    if (fresh.outcome != again.outcome || fresh.outcomeFrame != again.outcomeFrame || fresh.digest != again.digest)
      fail(std::string("the stored ") + what + " script plays differently after a retry (" + again.outcome +
           " on frame " + std::to_string(again.outcomeFrame) + ", fresh " + fresh.outcome + " on frame " +
           std::to_string(fresh.outcomeFrame) + ")");
  };
  eng::InputScript win;
  if (auto e = win.LoadFile(l.winScript); !e.empty()) {
    fail("no stored winning script: " + e);
  } else if (r.ok) {
    SimResult a = SimulateLevel(o, &win);
    SimResult b = SimulateLevel(o, &win);
    if (a.outcome != "won") fail("the stored script does not win (" + a.outcome + ")");
    if (a.outcome != b.outcome || a.outcomeFrame != b.outcomeFrame || a.pinsKnocked != b.pinsKnocked ||
        a.ballsLost != b.ballsLost || a.digest != b.digest)
      fail("two runs with the same seed differ");
    sameAsFresh(b, win, "winning");
    for (int d = -margin; d <= margin && r.ok; ++d) {
      if (d == 0) continue;
      eng::InputScript shifted = ShiftScript(win, d);
      if (SimulateLevel(o, &shifted).outcome != "won")
        fail("the stored script stops winning when moved " + std::to_string(d) + " frames");
    }
  }
  if (fs::exists(l.loseScript)) {
    eng::InputScript lose;
    if (auto e = lose.LoadFile(l.loseScript); !e.empty()) fail(e);
    else {
      SimResult x = SimulateLevel(o, &lose);
      if (x.outcome != "lost") fail("the stored losing script does not lose");
      sameAsFresh(x, lose, "losing");
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

}  // namespace game
