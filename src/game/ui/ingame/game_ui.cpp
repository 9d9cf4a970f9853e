#include "game/ui/ingame/game_ui.hpp"

#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/ui/kit.hpp"

namespace game {

const eng::ComponentType& GameUI::Type() {
  static eng::ComponentType& t = eng::Describe<GameUI>("GameUI").Field("levelText", &GameUI::levelText).type();
  return t;
}
void GameUI::Awake() { Instance = this; }
void GameUI::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void GameUI::SetUp(LevelDataPtr levelData) {
  if (levelText) {
    std::string title = levelData->mode == GameMode::Normal ? "LEVEL " + std::to_string(levelData->level)
                                                            : std::string(ModeName(levelData->mode)) + " " +
                                                                  std::to_string(levelData->level);
    for (auto& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    levelText->SetText(title);
  }
  previousData = std::move(levelData);
  if (auto* c = Controller::Instance) c->current = screen::game;
}
void GameUI::Clean() {}
void GameUI::Active() { gameObject()->SetActive(true); }
void GameUI::Deactive() { gameObject()->SetActive(false); }
bool GameUI::visible() const { return gameObject() && gameObject()->activeInHierarchy(); }

const eng::ComponentType& WinGamePanel::Type() {
  static eng::ComponentType& t =
      eng::Describe<WinGamePanel>("WinGamePanel").Field("timesOpened", &WinGamePanel::timesOpened).type();
  return t;
}
void WinGamePanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void WinGamePanel::Active() {
  ++timesOpened;
  if (auto* c = Controller::Instance) c->current = screen::win;
  Panel::Active();
}
void WinGamePanel::Deactive() { gameObject()->SetActive(false); }
void WinGamePanel::OnNextLevelButton() {
  Deactive();
  if (auto* c = Controller::Instance) c->NextLevel();
}
void WinGamePanel::OnClickReplayButton() {
  Deactive();
  if (auto* c = Controller::Instance) c->Retry();
}

const eng::ComponentType& GameOverPanel::Type() {
  static eng::ComponentType& t =
      eng::Describe<GameOverPanel>("GameOverPanel").Field("timesOpened", &GameOverPanel::timesOpened).type();
  return t;
}
void GameOverPanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void GameOverPanel::SetUp() {
  ++timesOpened;
  if (auto* c = Controller::Instance) c->current = screen::gameover;
  Panel::Active();
}
void GameOverPanel::Deactive() { gameObject()->SetActive(false); }
void GameOverPanel::OnClickReplayButton() {
  Deactive();
  if (auto* c = Controller::Instance) c->Retry();
}
void GameOverPanel::OnClickSkipButton() {
  MasterControl::ShowRewardedAd([this](bool success, bool) {
    if (!success) return;
    if (auto* gc = GameController::Instance) PrefInfo1::Get().SaveStateLevel(gc->currentLevel, gc->selectedLevelData->mode, 1);
    Deactive();
    if (auto* c = Controller::Instance) c->NextLevel();
  });
}

const eng::ComponentType& PausePanel::Type() {
  static eng::ComponentType& t = eng::Describe<PausePanel>("PausePanel").type();
  return t;
}
void PausePanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void PausePanel::Active() {
  if (auto* c = Controller::Instance) {
    c->current = screen::pause;
    c->canBack = false;
  }
  Panel::Active();
}
void PausePanel::Deactive() { gameObject()->SetActive(false); }
void PausePanel::ReturnGame() {
  eng::Time::SetTimeScale(1);
  if (auto* s = SoundManager::Instance) s->ContinueSound();
  if (auto* c = Controller::Instance) {
    c->isPausing = false;
    c->canBack = true;
    c->current = screen::game;
  }
  Deactive();
}
void PausePanel::MoveToHome() {
  Deactive();
  if (auto* c = Controller::Instance) {
    c->canBack = true;
    c->OnClickButtonHome();
  }
}

const eng::ComponentType& SkipConfirm::Type() {
  static eng::ComponentType& t = eng::Describe<SkipConfirm>("SkipConfirm").type();
  return t;
}
void SkipConfirm::SetUp() {
  if (auto* c = Controller::Instance) c->current = screen::skip;
  Active();
}

const eng::ComponentType& Get3StarController::Type() {
  static eng::ComponentType& t = eng::Describe<Get3StarController>("Get3StarController")
                                     .Field("isCountDown", &Get3StarController::isCountDown)
                                     .Field("success", &Get3StarController::success)
                                     .type();
  return t;
}

namespace {
using ui::pal::Go;
template <typename B>
B* Act(eng::GameObject* button) {
  return button->AddComponent<B>();
}
}  // namespace

InGameScreens BuildInGameScreens(eng::GameObject* canvas) {
  InGameScreens s;
  // HUD: pause on the left, the level's name in the middle, replay on the right.
  eng::GameObject* hud = ui::Fill(canvas, "GameUI");
  s.hud = hud->AddComponent<GameUI>();
  eng::GameObject* bar = ui::Widget(hud, "TopBar", {0, -110}, {1080, 200}, {0.5f, 1});
  Act<PauseButton>(ui::RoundButton(bar, "PauseButton", "icon_pause", {-430, 0}, 150, ui::pal::Sky));
  Act<ReplayIG>(ui::RoundButton(bar, "ReplayButton", "icon_replay", {430, 0}, 150, ui::pal::Violet));
  eng::GameObject* plate = ui::Widget(bar, "Title", {0, 0}, {480, 120});
  auto* plateImg = ui::Box(plate, ui::Color(0.1f, 0.07f, 0.25f, 0.55f), ui::Color(0.1f, 0.07f, 0.25f, 0.7f), 60, false);
  plateImg->outlineWidth = 0;
  plateImg->raycastTarget = false;
  s.hud->levelText = ui::Label(plate, "LevelText", "LEVEL 1", {0, 2}, {440, 100}, 64);
  hud->SetActive(false);

  ui::Popup win = ui::MakePopup(canvas, "WinGamePanel", {860, 900}, "LEVEL COMPLETE");
  s.win = win.root->AddComponent<WinGamePanel>();
  for (int i = 0; i < 3; ++i)
    ui::Picture(win.card, "Star" + std::to_string(i + 1), "star", {(i - 1) * 210.0f, i == 1 ? 150.0f : 110.0f},
                {i == 1 ? 230.0f : 190.0f, i == 1 ? 230.0f : 190.0f});
  Act<NextLevelWin>(ui::ChunkyButton(win.card, "NextButton", "NEXT", {0, -150}, {520, 170}, Go, "icon_play"));
  Act<ReplayWinGame>(ui::RoundButton(win.card, "ReplayButton", "icon_replay", {-160, -340}, 140, ui::pal::Violet));
  Act<Home>(ui::RoundButton(win.card, "HomeButton", "icon_home", {160, -340}, 140, ui::pal::Sky));
  win.root->SetActive(false);

  ui::Popup over = ui::MakePopup(canvas, "GameOverPanel", {860, 860}, "LEVEL FAILED");
  s.over = over.root->AddComponent<GameOverPanel>();
  ui::Label(over.card, "Message", "The pins are still standing!", {0, 210}, {720, 90}, 50);
  Act<ReplayBtn>(ui::ChunkyButton(over.card, "ReplayButton", "RETRY", {0, 40}, {520, 170}, Go, "icon_replay"));
  Act<SkipButton>(ui::ChunkyButton(over.card, "SkipButton", "SKIP", {0, -150}, {520, 150}, ui::pal::Gold, "icon_video"));
  Act<Home>(ui::RoundButton(over.card, "HomeButton", "icon_home", {0, -330}, 130, ui::pal::Sky));
  over.root->SetActive(false);

  ui::Popup pause = ui::MakePopup(canvas, "PausePanel", {820, 760}, "PAUSED");
  s.pause = pause.root->AddComponent<PausePanel>();
  eng::GameObject* cont = ui::ChunkyButton(pause.card, "ContinueButton", "CONTINUE", {0, 90}, {560, 170}, Go, "icon_play");
  cont->AddComponent<Continue>();
  Act<HomePause>(ui::ChunkyButton(pause.card, "HomeButton", "HOME", {0, -120}, {560, 150}, ui::pal::Sky, "icon_home"));
  pause.root->SetActive(false);

  ui::Popup skip = ui::MakePopup(canvas, "SkipConfirm", {820, 640}, "SKIP LEVEL?");
  s.skip = skip.root->AddComponent<SkipConfirm>();
  skip.root->SetActive(false);

  ui::Popup get3 = ui::MakePopup(canvas, "Get3StarPanel", {820, 700}, "GET 3 STARS");
  s.get3Star = get3.root->AddComponent<Get3StarController>();
  get3.root->SetActive(false);
  return s;
}

}  // namespace game
