#include "game/flow/controller.hpp"

#include "engine/app/app.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

const eng::ComponentType& Controller::Type() {
  static eng::ComponentType& t = eng::Describe<Controller>("Controller")
                                     .Field("topUI", &Controller::topUI)
                                     .Field("isTest", &Controller::isTest)
                                     .Field("current", &Controller::current, 0, 20)
                                     .Field("prev", &Controller::prev, 0, 20)
                                     .Field("delayBack", &Controller::delayBack, 0, 10)
                                     .Field("canBack", &Controller::canBack)
                                     .type();
  return t;
}

std::string Controller::convertLv(int level) {
  if (level <= 9) return "00" + std::to_string(level);
  if (level <= 99) return "0" + std::to_string(level);
  return std::to_string(level);
}

void Controller::Awake() { Instance = this; }
void Controller::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Controller::Update() {
  if (!eng::Input::GetKeyDown(eng::Key::Escape)) return;
  if (eng::Time::time() <= timeBack || !canBack) return;
  switch (current) {
    case screen::game: GameToLevel(); break;
    case screen::gameover:
      if (GameOverPanel::Instance) GameOverPanel::Instance->Deactive();
      Retry();
      break;
    case screen::win: NextLevel(); break;
    case screen::home:
      // The quit panel comes with the menus; until then the desktop build simply closes.
      if (auto* app = eng::App::Current()) app->Quit();
      break;
    default: break;
  }
  timeBack = static_cast<float>(eng::Time::time()) + delayBack;
}

void Controller::SetTopBar(bool menu) {
  if (!topUI) return;
  if (auto* m = topUI->GetChild(0)) m->SetActive(menu);
  if (auto* h = topUI->GetChild(1)) h->SetActive(!menu);
}

void Controller::ShowTopUI(bool menu) {
  SetTopBar(menu);
  if (topUI) topUI->SetActive(true);
}

void Controller::ActiveGame(LevelDataPtr levelData) {
  eng::log::Info("ACIVE: {} {}", levelData->level, ModeName(levelData->mode));
  if (levelData->mode != GameMode::Normal && levelData->level > GetTotalLevel(levelData->mode)) {
    ShowTopUI(true);
    return;
  }
  if (auto* s = SoundManager::Instance) {
    if (levelData->mode == GameMode::Coin) {
      s->UnPauseGameTheme();
      s->PlayBonusTheme();
    } else {
      s->PlayGameTheme(false);
    }
  }
  levelDataTest = levelData;
  PrefInfo::SetLastTimePlay(std::chrono::system_clock::now());
  StartCoroutine(ActiveGameRoutine(levelData));
}

eng::Routine Controller::ActiveGameRoutine(LevelDataPtr levelData) {
  if (auto* gc = GameController::Instance) gc->Show();
  if (auto* ui = GameUI::Instance) ui->Active();
  PrepareGame(levelData);
  co_await eng::Wait::NextFrame();
}

void Controller::PrepareGame(LevelDataPtr levelData) {
  isPausing = false;
  PrefInfo::SetSelectedLevel(levelData->level, GameMode::Normal);
  if (auto* gc = GameController::Instance) {
    gc->Clean();
    gc->SetUp(levelData);
  }
  PrefInfo::SetTotalPlayTime(PrefInfo::GetTotalPlayTime() + 1);
  lastSelectedLevelData = levelData;
}

void Controller::Retry() {
  auto* gc = GameController::Instance;
  if (!gc) return;
  if (topUI && topUI->activeSelf()) topUI->SetActive(false);
  gc->StopCorou();
  if (gc->levelHolder && gc->levelHolder->listLevel) {
    if (auto* obj = gc->levelHolder->listLevel->GetChild(gc->currentLevel - 1)) {
      obj->SetActive(true);
      gc->levelMap = obj->GetComponent<LevelMap>();
    }
  }
  gc->isWon = false;
  gc->isClicked = false;
  gc->canPress = true;
  if (gc->selectedLevelData->mode != GameMode::Normal)
    if (auto* s = SoundManager::Instance) s->OpenGame();
  ActiveGame(gc->selectedLevelData);
}

void Controller::NextLevel() {
  auto* gc = GameController::Instance;
  if (!gc) return;
  LevelDataPtr l = gc->selectedLevelData;
  if (l->level < GetTotalLevel(l->mode) && l->next) {
    if (auto* ui = GameUI::Instance) ui->Active();
    gc->PrePareNextLevel(l->next);
  } else {
    gc->ClearLevel();
    if (auto* ui = GameUI::Instance) ui->Deactive();
    ShowTopUI(true);
    current = screen::comingsoon;
  }
}

void Controller::GameToLevel() {
  auto* gc = GameController::Instance;
  if (gc) {
    gc->StopCorou();
    gc->ResetGame();
    if (gc->levelMap) gc->levelMap->HideLevel();
    gc->selectedLevelData = MakeLevelData(0, GameMode::Normal);
  }
  if (topUI) topUI->SetActive(true);
  if (auto* ui = GameUI::Instance) ui->Deactive();
  current = screen::home;
}

}  // namespace game
