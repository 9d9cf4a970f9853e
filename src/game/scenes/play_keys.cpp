#include "game/scenes/play_keys.hpp"

#include "engine/input/input.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"

namespace game {

const eng::ComponentType& PlayKeys::Type() {
  static eng::ComponentType& t = eng::Describe<PlayKeys>("PlayKeys").type();
  return t;
}

void PlayKeys::Update() {
  auto* c = Controller::Instance;
  auto* gc = GameController::Instance;
  if (!c || !gc || gc->selectedLevelData->level == 0) return;
  using eng::Input;
  using eng::Key;
  bool ended = gc->panelTime >= 0;
  if (Input::GetKeyDown(Key::R)) {
    c->Retry();
  } else if (ended && (Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::Return))) {
    if (gc->outcome == "won") c->NextLevel();
    else c->Retry();
  }
}

}  // namespace game
