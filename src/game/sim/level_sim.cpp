#include "game/sim/level_sim.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

#include "engine/physics/physics.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/content/game_types.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/level/settle.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

namespace {
thread_local LevelSimulator* t_current = nullptr;

// The player's way back into the same level from wherever its last run stopped.
void RetryLevel(Controller& c) {
  if (auto* over = c.gameOverPanel.get(); over && over->gameObject()->activeSelf()) {
    over->OnClickReplayButton();
    return;
  }
  if (auto* win = c.winGamePanel.get(); win && win->gameObject()->activeSelf()) {
    win->OnClickReplayButton();
    win->Deactive();
    return;
  }
  c.Retry();
}

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Float(float f) { Bytes(&f, sizeof f); }
  void Int(uint64_t v) { Bytes(&v, sizeof v); }
};
}  // namespace

struct LevelSimulator::State {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  std::unique_ptr<eng::Runtime> rt;
  GameMode lastMode = GameMode::Normal;
  int lastLevel = 0;
};

LevelSimulator::LevelSimulator() : state_(std::make_unique<State>()) {
  assert(!t_current && "one level simulator at a time");
  t_current = this;
}

LevelSimulator::~LevelSimulator() {
  t_current = nullptr;
  state_->rt.reset();
  SetPrefs(nullptr);
}

LevelSimulator* LevelSimulator::Current() { return t_current; }

void LevelSimulator::Restart() {
  state_->rt.reset();
  state_->store = eng::KeyValueStore::InMemory();
  state_->lastLevel = 0;
}

SimResult LevelSimulator::Run(const SimOptions& o, const eng::InputScript* script) {
  SimResult r;
  if (!LevelIsShipped(o.mode, o.level)) {
    // The game would not start it either.
    r.outcome = "failed";
    r.error = std::string("no file ships for ") + ModeName(o.mode) + " level " + std::to_string(o.level);
    return r;
  }
  RegisterGameTypes();
  SetPrefs(&state_->store);
  PrefInfo::SetSlowMotion(o.slowMotion);
  const bool fresh = !state_->rt;
  if (fresh) state_->rt = std::make_unique<eng::Runtime>();
  eng::Runtime& rt = *state_->rt;
  assert(&eng::Runtime::Get() == &rt && "another runtime is newer than the simulator's");
  rt.random.Seed(o.seed);
  rt.cosmeticRandom.Seed(o.seed ^ 0x5EEDu);
  if (fresh) SetUpMainScene(rt);
  auto& in = eng::Input::Get();
  in.beforeFrame = nullptr;
  // Frames of the run count from the level's start, as in a fresh process.
  const uint64_t base = rt.clock.playFrame();
  eng::InputScript copy;
  if (script) {
    copy = script->ShiftedBy(base);
    copy.Attach(in);
  }
  if (o.beforeFrame) {
    auto scripted = in.beforeFrame;
    in.beforeFrame = [&o, scripted, &in, base](uint64_t frame) {
      if (scripted) scripted(frame);
      o.beforeFrame(frame - base, in);
    };
  }
  // A script plays a level from its first round. The game resumes a special level at the round
  // its last play reached; a fresh process starts every one at round 0.
  if (auto* gen = LevelGenerator::Instance; gen && !fresh)
    if (eng::GameObject* holder = gen->Holder(GameMode::Special))
      for (int i = 0; i < holder->childCount(); ++i)
        if (auto* special = holder->GetChild(i)->GetComponent<SpecialLevelMap>()) special->round = 0;
  auto* c = Controller::Instance;
  if (!fresh && c && state_->lastLevel == o.level && state_->lastMode == o.mode) RetryLevel(*c);
  else StartLevel(o.mode, o.level);
  state_->lastMode = o.mode;
  state_->lastLevel = o.level;
  auto* gc = GameController::Instance;
  int after = -1;
  int settledChecks = 0;
  SwayWatch sway;
  bool bonus = false;
  MapProgress last;
  // Frames after the last scripted action (a swipe's release included), once it is fed.
  uint64_t quietFrom = std::max<uint64_t>(o.inputEndsAt, script ? script->lastFrame() + 1 : 0);
  while (rt.clock.playFrame() - base < static_cast<uint64_t>(std::max(0, o.maxFrames))) {
    const uint64_t before = rt.clock.playFrame();
    rt.Frame(o.frameSeconds);
    // A slow-motion frame between two play frames only draws.
    if (rt.clock.playFrame() == before) continue;
    const uint64_t frame = rt.clock.playFrame() - base;
    r.frames = frame;
    if (o.onFrame) o.onFrame(frame);
    if (o.until && o.until(frame)) break;
    if (!gc) break;
    if (gc->setUpFailed) break;
    // The switch to the coin level replaces the level in play: what the special level
    // reached is read just before.
    if (!bonus && gc->selectedLevelData->mode != o.mode) {
      bonus = true;
      r.outcomeFrame = frame;
      break;
    }
    if (gc->levelMap) last = ProgressOf(*gc->levelMap);
    if (o.stopAtRound > 0 && last.round >= o.stopAtRound && r.outcomeFrame == 0) {
      r.outcomeFrame = frame;
      break;
    }
    if (r.outcomeFrame == 0 && (gc->outcome == "won" || gc->outcome == "lost")) {
      r.outcomeFrame = frame;
      if (o.stopAtOutcome) after = o.framesAfterOutcome;
    }
    if (after == 0) break;
    if (after > 0) --after;
    // The check costs about a frame; every tenth frame is soon enough, and three answers in a
    // row rule out a body only passing through rest.
    if (o.stopWhenSettled && r.outcomeFrame == 0 && frame >= quietFrom && frame % 10 == 0) {
      bool out = gc->levelMap && PinsOutOfReach(gc->levelMap->content.get(), MoreCuts::None, &sway);
      settledChecks = out ? settledChecks + 1 : 0;
      if (settledChecks >= 3) {
        r.settled = true;
        break;
      }
    }
  }
  in.beforeFrame = nullptr;
  if (gc) {
    r.outcome = bonus ? "bonus" : (gc->setUpFailed ? "failed" : gc->outcome);
    r.panelTime = gc->panelTime;
    r.outcomeTime = gc->outcomeTime;
    if (auto* map = gc->levelMap.get(); map && !bonus) {
      r.pinsKnocked = map->currentPin;
      r.pinsToKnock = map->requirePin;
      r.ballsLost = map->deadBalls();
      last = ProgressOf(*map);
    }
    r.balls = last.balls;
    r.stars = last.stars;
    r.round = last.round;
    r.rounds = last.rounds;
    r.coins = last.coins;
    if (last.bonus && r.outcome == "playing") r.outcome = "bonus";
    if (auto* s = SliceController::Instance) r.cuts = s->cutsMade();
  }
  r.digest = PlayDigest();
  // A level that failed to set up, or a special level left for its coin level, is no longer
  // in play: the next run starts it anew.
  if (r.outcome == "failed" || bonus) state_->lastLevel = 0;
  return r;
}

SimResult SimulateLevel(const SimOptions& o, const eng::InputScript* script) {
  if (auto* sim = LevelSimulator::Current()) return sim->Run(o, script);
  return SimulateFresh(o, script);
}

SimResult SimulateFresh(const SimOptions& o, const eng::InputScript* script) {
  if (auto* sim = LevelSimulator::Current()) {
    sim->Restart();
    return sim->Run(o, script);
  }
  LevelSimulator fresh;
  return fresh.Run(o, script);
}

uint64_t PlayDigest() {
  Fnv d;
  auto* gc = GameController::Instance;
  if (!gc) return d.h;
  d.Bytes(gc->outcome.data(), gc->outcome.size());
  d.Int(eng::Runtime::Get().random.State());
  auto* map = gc->levelMap.get();
  if (!map) return d.h;
  d.Int(static_cast<uint64_t>(map->currentPin));
  d.Int(static_cast<uint64_t>(map->deadBalls()));
  if (!map->content) return d.h;
  for (auto* rb : map->content->GetComponentsInChildren<eng::Rigidbody2D>(true)) {
    eng::Vec2 p = rb->position(), v = rb->velocity();
    for (float f : {p.x, p.y, rb->rotation(), v.x, v.y, rb->angularVelocity()}) d.Float(f);
    d.Int(rb->IsAwake() ? 1 : 0);
  }
  return d.h;
}

}  // namespace game
