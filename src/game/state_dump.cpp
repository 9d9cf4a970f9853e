#include "game/state_dump.hpp"

#include "engine/content/prefab.hpp"
#include "game/level/game_controller.hpp"

namespace game {

eng::Json DumpState(eng::Runtime& rt) {
  eng::Json j;
  j["frame"] = rt.clock.frame;
  j["gameTime"] = rt.clock.gameTime;
  j["timeScale"] = rt.clock.timeScale;
  if (auto* gc = GameController::Instance) {
    eng::Json l;
    l["mode"] = ModeName(gc->selectedLevelData->mode);
    l["level"] = gc->currentLevel;
    l["outcome"] = gc->outcome.empty() ? "none" : gc->outcome;
    l["panelTime"] = gc->panelTime;
    if (auto* map = gc->levelMap.get()) {
      l["pinsKnocked"] = map->currentPin;
      l["pinsToKnock"] = map->requirePin;
      l["ballsLost"] = map->deadBalls();
      l["balls"] = map->totalBall;
    }
    j["level"] = l;
  }
  j["scene"] = eng::DumpScene(rt.scene);
  return j;
}

}  // namespace game
