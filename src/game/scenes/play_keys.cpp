/*
 * Polls the keyboard and turns key presses into calls on the panel or controller in use. The first
 * matching branch wins, so a visible win panel takes Space or Return ahead of a game-over panel.
 * Nothing happens while either controller is missing or the selected level number is 0.
 */
#include "game/scenes/play_keys.hpp"

#include "engine/input/input.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/ui/ingame/game_ui.hpp"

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
  const bool go = Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::Return);
  // The keys press the panels' own buttons, so they do exactly what a tap does.
  if (go && c->winGamePanel && c->winGamePanel->visible()) {
    c->winGamePanel->OnNextLevelButton();
  } else if (go && c->gameOverPanel && c->gameOverPanel->visible()) {
    c->gameOverPanel->OnClickReplayButton();
  } else if (Input::GetKeyDown(Key::R) && c->current == screen::game && !c->isPausing) {
    c->Retry();
  }
}

}  // namespace game
