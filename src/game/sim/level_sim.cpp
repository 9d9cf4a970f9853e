#include "game/sim/level_sim.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/content/game_types.hpp"
#include "game/level/game_controller.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/level/settle.hpp"

namespace game {

SimResult SimulateLevel(const SimOptions& o, const eng::InputScript* script) {
  SimResult r;
  RegisterGameTypes();
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  SetPrefs(&store);
  {
    eng::Runtime rt;
    rt.random.Seed(o.seed);
    rt.cosmeticRandom.Seed(o.seed ^ 0x5EEDu);
    SetUpMainScene(rt);
    eng::InputScript copy;
    if (script) {
      copy = *script;
      copy.Attach(eng::Input::Get());
    }
    if (o.beforeFrame) {
      auto& in = eng::Input::Get();
      auto scripted = in.beforeFrame;
      in.beforeFrame = [&o, scripted, &in](uint64_t frame) {
        if (scripted) scripted(frame);
        o.beforeFrame(frame, in);
      };
    }
    StartLevel(o.mode, o.level);
    auto* gc = GameController::Instance;
    int after = -1;
    int settledChecks = 0;
    // Frames after the last scripted action (a swipe's release included), once it is fed.
    uint64_t quietFrom = std::max<uint64_t>(o.inputEndsAt, script ? script->lastFrame() + 1 : 0);
    for (int f = 0; f < o.maxFrames; ++f) {
      rt.Frame(o.frameSeconds);
      r.frames = rt.clock.frame;
      if (o.onFrame) o.onFrame(rt.clock.frame);
      if (!gc) break;
      if (gc->setUpFailed) break;
      if (r.outcomeFrame == 0 && (gc->outcome == "won" || gc->outcome == "lost")) {
        r.outcomeFrame = rt.clock.frame;
        if (o.stopAtOutcome) after = o.framesAfterOutcome;
      }
      if (after == 0) break;
      if (after > 0) --after;
      // The check costs about a frame; every tenth frame is soon enough, and three answers
      // in a row rule out a body only passing through rest.
      if (o.stopWhenSettled && r.outcomeFrame == 0 && rt.clock.frame >= quietFrom && rt.clock.frame % 10 == 0) {
        bool out = gc->levelMap && PinsOutOfReach(gc->levelMap->content.get(), MoreCuts::None);
        settledChecks = out ? settledChecks + 1 : 0;
        if (settledChecks >= 3) {
          r.settled = true;
          break;
        }
      }
    }
    if (gc) {
      r.outcome = gc->setUpFailed ? "failed" : gc->outcome;
      r.panelTime = gc->panelTime;
      r.outcomeTime = gc->outcomeTime;
      if (auto* map = gc->levelMap.get()) {
        r.pinsKnocked = map->currentPin;
        r.pinsToKnock = map->requirePin;
        r.ballsLost = map->deadBalls();
        r.balls = map->totalBall;
      }
      if (auto* s = SliceController::Instance) r.cuts = s->cutsMade();
    }
  }
  SetPrefs(nullptr);
  return r;
}

}  // namespace game
