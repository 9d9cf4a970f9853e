#include "game/ui/ingame/game_ui.hpp"

#include "game/flow/controller.hpp"

namespace game {

const eng::ComponentType& GameUI::Type() {
  static eng::ComponentType& t = eng::Describe<GameUI>("GameUI").type();
  return t;
}
void GameUI::Awake() { Instance = this; }
void GameUI::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void GameUI::SetUp(LevelDataPtr levelData) {
  previousData = std::move(levelData);
  if (auto* c = Controller::Instance) c->current = screen::game;
}
void GameUI::Clean() {}
void GameUI::Active() { gameObject()->SetActive(true); }
void GameUI::Deactive() { gameObject()->SetActive(false); }

const eng::ComponentType& WinGamePanel::Type() {
  static eng::ComponentType& t =
      eng::Describe<WinGamePanel>("WinGamePanel").Field("timesOpened", &WinGamePanel::timesOpened).type();
  return t;
}
void WinGamePanel::Awake() { Instance = this; }
void WinGamePanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void WinGamePanel::Active() {
  ++timesOpened;
  if (auto* c = Controller::Instance) c->current = screen::win;
}
void WinGamePanel::Deactive() { gameObject()->SetActive(false); }

const eng::ComponentType& GameOverPanel::Type() {
  static eng::ComponentType& t =
      eng::Describe<GameOverPanel>("GameOverPanel").Field("timesOpened", &GameOverPanel::timesOpened).type();
  return t;
}
void GameOverPanel::Awake() { Instance = this; }
void GameOverPanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void GameOverPanel::SetUp() {
  ++timesOpened;
  if (auto* c = Controller::Instance) c->current = screen::gameover;
}
void GameOverPanel::Deactive() { gameObject()->SetActive(false); }

}  // namespace game
