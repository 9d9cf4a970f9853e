#include "game/scenes/play_keys.hpp"

#include "engine/input/input.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/scenes/main_scene.hpp"

namespace game {

const eng::ComponentType& PlayKeys::Type() {
  static eng::ComponentType& t = eng::Describe<PlayKeys>("PlayKeys").type();
  return t;
}

void PlayKeys::Update() {
  auto* c = Controller::Instance;
  auto* gc = GameController::Instance;
  if (!c || !gc) return;
  using eng::Input;
  using eng::Key;
  if (gc->selectedLevelData->level == 0) {
    // Out of a level (until the home screen exists): Space or Return plays on from the last one.
    if ((Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::Return)) && c->lastSelectedLevelData) {
      auto last = c->lastSelectedLevelData;
      StartLevel(last->mode, last->level);
    }
    return;
  }
  bool ended = gc->panelTime >= 0;
  if (Input::GetKeyDown(Key::R)) {
    c->Retry();
  } else if (ended && (Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::Return))) {
    if (gc->outcome == "won") c->NextLevel();
    else c->Retry();
  }
}

}  // namespace game
