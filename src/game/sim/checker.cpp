#include "game/sim/checker.hpp"

#include <chrono>
#include <filesystem>

#include "engine/time/time.hpp"
#include "game/assets.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/physics/rope.hpp"
#include "game/sim/level_sim.hpp"
#include "game/sim/solver.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/ingame/hint_demo.hpp"

namespace game {

namespace fs = std::filesystem;

std::string ModeFolder(GameMode m) {
  static const char* dirs[] = {"normal", "challenge", "special", "coin"};
  return dirs[static_cast<int>(m)];
}

std::optional<GameMode> ModeFromFolder(std::string_view name) {
  for (int m = 0; m < kTotalMode; ++m)
    if (ModeFolder(static_cast<GameMode>(m)) == name) return static_cast<GameMode>(m);
  return std::nullopt;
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
                     (dir / (std::string(name) + ".lose.txt")).string(),
                     (dir / (std::string(name) + ".bonus.txt")).string()};
      out.push_back(l);
    }
  }
  return out;
}

namespace {

// The script with the events of round `round` moved by `shift` frames, and with `later` those
// of the rounds after it too: a special round is shown when the one before ends, so a player
// late there is as late in the next; the rounds of a challenge level all run from the start.
eng::InputScript ShiftRound(const eng::InputScript& s, const std::vector<int>& rounds, int round, int shift,
                            bool later) {
  eng::InputScript out;
  for (auto e : s.events()) {
    const int r = e.frame < rounds.size() ? rounds[e.frame] : rounds.back();
    if (r == round || (later && r > round)) e.frame = static_cast<uint64_t>(std::max(1LL, static_cast<long long>(e.frame) + shift));
    out.Add(e);
  }
  return out;
}

// How the hint's demonstration, asked for on the level's first frame, ends.
std::string HintOutcome(SimOptions o) {
  std::string how = "not started";
  // Room for the watch after the outcome, were the celebration to slow game time.
  const int watch = static_cast<int>(HintDemo::kWatchSeconds * 60) * 2 + 10;
  o.maxFrames += watch;
  o.framesAfterOutcome = watch;
  o.onFrame = [&](uint64_t frame) {
    HintDemo* demo = GameUI::Instance ? GameUI::Instance->GetComponent<HintDemo>() : nullptr;
    if (!demo) return;
    if (frame == 1) how = demo->Demonstrate() ? "playing" : demo->state;
    else if (how == "playing") how = demo->state;
  };
  // Frames once the demonstration has ended cannot change how it ended.
  o.until = [&](uint64_t) { return how != "playing"; };
  SimulateLevel(o, nullptr);
  return how;
}

}  // namespace

CheckResult CheckLevel(const ShippedLevel& l, int margin, bool slowMotion) {
  auto t0 = std::chrono::steady_clock::now();
  CheckResult r;
  auto fail = [&](std::string m) {
    r.ok = false;
    r.problems.push_back(std::move(m));
  };
  SimOptions o;
  o.mode = l.mode;
  o.level = l.level;
  // Three rounds with a camera move between them take longer than one.
  if (l.mode == GameMode::Challenge || l.mode == GameMode::Special) o.maxFrames = kRoundLevelFrames;
  SimOptions idleRun = o;
  idleRun.stopWhenSettled = true;  // once no pin can fall, doing nothing can no longer win
  // A newcomer needs a moment to look: nothing may fall, get lost or be caught before it.
  std::string early;
  bool looked = false;
  double start = -1;  // game time of the first frame: a simulator may run many levels in turn
  idleRun.onFrame = [&](uint64_t) {
    auto* gc = GameController::Instance;
    LevelMap* map = gc ? gc->levelMap.get() : nullptr;
    if (looked || !map || !map->content) return;
    if (start < 0) start = eng::Time::time();
    if (map->currentPin > 0) early = "a pin falls";
    else if (map->deadBalls() > 0) early = "a ball is lost";
    else if (gc->outcome == "won" || gc->outcome == "lost") early = "the level ends";
    for (RopeHanger* h : map->content->GetComponentsInChildren<RopeHanger>(false))
      if (!h->list.empty()) early = "a hanger catches a ball";
    looked = !early.empty() || eng::Time::time() - start >= kLevelLookTime;
  };
  SimResult idle = SimulateLevel(idleRun, nullptr);
  if (!early.empty()) fail(early + " in the first second with no input");
  const bool special = l.mode == GameMode::Special;
  if (idle.outcome == "failed") fail("the level file does not load");
  else {
    // A special level's pins are bonus pins: its stars decide it.
    if (idle.pinsToKnock <= 0 && !special) fail("the level has no pins");
    if (idle.balls <= 0) fail(special ? "a round of the level has no ball" : "the level has no balls");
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
    // One run after a retry and one in a new main scene: equal, they show both that the same
    // seed plays the same twice and that a retry plays as a fresh process does.
    // The first also notes the round in play on each frame (frame 0 first).
    std::vector<int> rounds{0};
    SimOptions noting = o;
    noting.onFrame = [&](uint64_t) {
      auto* gc = GameController::Instance;
      rounds.push_back(gc && gc->levelMap ? ProgressOf(*gc->levelMap).round : rounds.back());
    };
    SimResult a = SimulateLevel(noting, &win);
    SimResult b = SimulateFresh(o, &win);
    r.coins = a.coins;
    r.stars = a.stars;
    if (a.outcome != "won") fail("the stored script does not win (" + a.outcome + ")");
    if (l.mode == GameMode::Coin && a.coins < 1) fail("the stored win collects no coin");
    if (special && a.stars != 9) fail("the stored win collects " + std::to_string(a.stars) + " stars, not 9");
    if (a.outcome != b.outcome || a.outcomeFrame != b.outcomeFrame || a.pinsKnocked != b.pinsKnocked ||
        a.ballsLost != b.ballsLost || a.stars != b.stars || a.coins != b.coins || a.digest != b.digest)
      fail("two runs of the stored winning script differ, one after a retry and one fresh (" + a.outcome +
           " on frame " + std::to_string(a.outcomeFrame) + ", fresh " + b.outcome + " on frame " +
           std::to_string(b.outcomeFrame) + ")");
    if (slowMotion) {
      SimOptions slow = o;
      slow.slowMotion = true;
      SimResult s = SimulateLevel(slow, &win);
      if (s.outcome != a.outcome || s.outcomeFrame != a.outcomeFrame || s.digest != a.digest)
        fail("under slow motion the stored script plays differently (" + s.outcome + " on frame " +
             std::to_string(s.outcomeFrame) + ", at full speed " + a.outcome + " on frame " +
             std::to_string(a.outcomeFrame) + ")");
      if (std::string how = HintOutcome(slow); how != "won")
        fail("under slow motion the hint's demonstration does not win (" + how + ")");
    }
    if (std::string how = HintOutcome(o); how != "won") fail("the hint's demonstration does not win (" + how + ")");
    // Each round is timed on its own.
    if (a.rounds <= 1) rounds = {0};
    for (int round = 0; round < a.rounds && r.ok; ++round) {
      for (int d = -margin; d <= margin && r.ok; ++d) {
        if (d == 0) continue;
        eng::InputScript shifted = ShiftRound(win, rounds, round, d, special);
        if (SimulateLevel(o, &shifted).outcome != "won")
          fail("the stored script stops winning when round " + std::to_string(round + 1) + " is moved " +
               std::to_string(d) + " frames");
      }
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
  if (special) {
    eng::InputScript bonus;
    if (auto e = bonus.LoadFile(l.bonusScript); !e.empty()) fail("no stored bonus script: " + e);
    else {
      SimResult x = SimulateLevel(o, &bonus);
      if (x.outcome != "bonus") fail("the stored bonus script does not reach the coin level");
      else sameAsFresh(x, bonus, "bonus");
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

}  // namespace game
