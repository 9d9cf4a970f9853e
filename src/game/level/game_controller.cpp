/*
 * Runs one level from set-up to its end. SetUp resets the state of the run and has the level
 * holder build the map; play then ends through OnFinished or GameOver, whichever comes first. Each
 * starts a coroutine that waits a little and brings up the end panel, while a win is stored before
 * its coroutine begins. isWon guards both ends, outcome records how the run went, and isWaiting
 * holds back the countdown to the panels. A failed set-up or switch is logged and sends the player
 * back through the application controller.
 */
#include "game/level/game_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/scenery.hpp"
#include "game/feedback/background_manager.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/cloud/server.hpp"
#include "game/level/map_views.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

using eng::GameObject;

const eng::ComponentType& GameController::Type() {
  static eng::ComponentType& t = eng::Describe<GameController>("GameController")
                                     .Field("levelHolder", &GameController::levelHolder)
                                     .Field("ui", &GameController::ui)
                                     .Field("sliceController", &GameController::sliceController)
                                     .Field("currentLevel", &GameController::currentLevel)
                                     .Field("totalCoin", &GameController::totalCoin)
                                     .Field("isWon", &GameController::isWon)
                                     .Field("isWaiting", &GameController::isWaiting)
                                     .Field("isReplaying", &GameController::isReplaying)
                                     .Field("star", &GameController::star)
                                     .Field("outcome", &GameController::outcome)
                                     .Field("panelTime", &GameController::panelTime)
                                     .Field("demonstration", &GameController::demonstration)
                                     .type();
  return t;
}

void GameController::Awake() {
  Instance = this;
  // The camera's parent is taken as the rig, which SetUp puts back to the origin for each level;
  // without a parent that step is skipped.
  if (auto* cam = eng::Camera::main())
    if (auto* p = cam->transform()->parent()) camTransform = p->gameObject();
  // The object starts switched off and stays so until Show or other code activates it.
  gameObject()->SetActive(false);
}

void GameController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// levelData and levelHolder must both be set, as they are used here without a check. The state is
// reset before the map is built, so whatever runs during the build already sees the new level as
// "playing".
void GameController::SetUp(LevelDataPtr levelData) {
  // The last level's end sequence never runs on into this one.
  StopAllCoroutines();
  selectedLevelData = levelData;
  currentLevel = levelData->level;
  // Before the map's set-up: its start freeze lasts as many frames of game time at any speed.
  eng::Time::SetSpeed(PrefInfo::GetSlowMotion() ? kSlowMotionSpeed : 1.0f);
  if (camTransform) camTransform->transform().SetLocalPosition({0, 0, 0});
  if (auto* walls = ColliderWithScreenSize::Instance) walls->StandAtRig();
  if (auto* shake = CameraShake::Instance) shake->Settle();
  BackGroundManager::Set(currentLevel, levelData->mode);
  isWaiting = false;
  isWon = false;
  demonstration = false;
  outcome = "playing";
  // -1 means not yet: outcomeTime is stamped when the level ends and panelTime when the end panel
  // is due.
  panelTime = -1;
  outcomeTime = -1;
  setUpFailed = false;
  // Every start of a level, a retry too, plays as the first one in a fresh process did: the
  // same draws, steps on the same frames, and a physics world holding only what is in play.
  eng::Random::Global().Restart();
  eng::Time::RestartFixedSteps();
  eng::PhysicsWorld::Get().Restart();
  eng::Trace::Event("level_start", [&] { return eng::Json{{"mode", ModeName(levelData->mode)}, {"level", currentLevel}}; });
  try {
    levelHolder->SetUp(this, levelData);
  } catch (const std::exception& e) {
    // A level that cannot be built leaves play; the game goes on.
    eng::log::Error("level {} {} cannot be set up: {}", ModeName(levelData->mode), levelData->level, e.what());
    setUpFailed = true;
    outcome = "failed";
    TraceOutcome(outcome);
    if (Controller::Instance) Controller::Instance->GameToLevel();
    // Leaves before the in-game UI and the slicing are set up, as there is no new map for them to
    // work with.
    return;
  }
  levelMap = levelHolder->selectedLevelMap;
  if (ui) ui->SetUp(levelData);
  if (sliceController) {
    sliceController->tapToCut = PrefInfo::GetTapToCut();
    sliceController->Active();
  }
  if (auto* s = SoundManager::Instance)
    if (s->MusicVolume() != 0) s->SetMusicVolume(0.5f);
  for (GameMode m : {GameMode::Challenge, GameMode::Special}) {
    // The first opening is sent with 0 as its last argument; the first win in these two modes
    // sends 1 from StoreWin.
    if (levelData->mode == m && PrefInfo::IsFirstOpen(*levelData)) {
      PrefInfo::SetFirstOpen(*levelData);
      Server::SetUserPass(levelData->level, levelData->mode, 0);
    }
  }
}

void GameController::Clean() {
  if (levelHolder) levelHolder->Clean();
  if (ui) ui->Clean();
}

void GameController::Show() {
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
}

void GameController::OnFinished(LevelMap*, int totalStar, bool) {
  // isWon really means that the level has ended: GameOver sets it too, so a finish reported after
  // a loss is ignored, and the other way round.
  if (isWon) return;
  isWon = true;
  if (sliceController) sliceController->Deactive();
  WinGame(totalStar);
}

void GameController::TraceOutcome(const std::string& how) const {
  eng::Trace::Event("level_end", [&] {
    return eng::Json{{"mode", ModeName(selectedLevelData->mode)}, {"level", currentLevel}, {"outcome", how}, {"stars", star}};
  });
}

void GameController::LeftInPlay(const std::string& how) const {
  // A level that was won, lost or failed has already traced its end, so only one still in play is
  // reported here. This keeps it to one "level_end" for a run.
  if (outcome == "playing" && selectedLevelData->level > 0) TraceOutcome(how);
}

void GameController::WinGame(int totalStar) {
  // Set before anything else because both TraceOutcome and StoreWin read star.
  star = totalStar;
  isClicked = false;
  outcome = "won";
  outcomeTime = eng::Time::time();
  TraceOutcome(outcome);
  // Stored now: leaving during the celebration only cuts the celebration short.
  if (!demonstration) StoreWin();
  StartCoroutine(WinSequence());
}

void GameController::GameOver() {
  if (isWon) return;
  isWon = true;
  outcome = "lost";
  outcomeTime = eng::Time::time();
  TraceOutcome(outcome);
  StartCoroutine(GameOverSequence());
}

// Only frames without isWaiting count towards the first 0.8 seconds. With no waiting the panel is
// due after about 0.8 + 0.4 + 0.8 = 2 seconds.
eng::Routine GameController::WinSequence() {
  float left = 0.8f;
  while (left > 0) {
    co_await eng::Wait::NextFrame();
    if (!isWaiting) left -= eng::Time::deltaTime();
  }
  isWaiting = false;
  co_await eng::Wait::Seconds(0.4f);
  if (auto* fx = EffectManager::Instance) fx->FireWork();
  if (auto* s = SoundManager::Instance) {
    s->PlayFirework();
    if (selectedLevelData->mode == GameMode::Normal) s->WinGame();
    else s->PlaySFX(s->winBonusLevel, 1.0f);
  }
  co_await eng::Wait::Seconds(0.8f);
  if (!demonstration) DisplayWinGame();
}

// The same countdown as after a win, but 1.4 seconds long and with no celebration. A demonstration
// stops after it, before the speed change, the ad and the panel.
eng::Routine GameController::GameOverSequence() {
  float left = 1.4f;
  while (left > 0) {
    co_await eng::Wait::NextFrame();
    if (!isWaiting) left -= eng::Time::deltaTime();
  }
  if (demonstration) co_return;
  eng::Time::SetSpeed(1);  // the end panels move at full speed
  MasterControl::ShowInterstitialAd(false);
  panelTime = eng::Time::time();
  if (auto* p = GameOverPanel::Instance) {
    p->gameObject()->SetActive(true);
    p->SetUp();
  }
}

void GameController::StoreStars() {
  const GameMode mode = selectedLevelData->mode;
  auto& prefs = PrefInfo1::Get();
  // Five coins a star above the level's best (a coin level pays what was collected), so they
  // are counted before the stars land.
  int coins = 0;
  if (mode == GameMode::Coin) {
    auto* map = dynamic_cast<ICoinMap*>(levelMap.get());
    // A coin level pays only while wonCoins is 0, so calling this again after a payment adds
    // nothing. A map that is no ICoinMap pays 0.
    coins = map && wonCoins == 0 ? std::max(0, map->Coin()) : 0;
  } else {
    // With a best of 1, three stars pay 5 * (3 - 1) = 10. Two stars against a best of 3 give -5,
    // which the max turns into 0.
    coins = std::max(0, 5 * (star - prefs.GetStar(currentLevel, mode)));
  }
  // The coins and the stars they pay for are one payment.
  eng::KeyValueStore::Transaction pay(Prefs());
  if (coins > 0) PrefInfo::AddCoin(coins);
  prefs.SetStarOfLevel(currentLevel, star, mode);
  // wonCoins grows only once the payment has gone through, so it does not count coins that were
  // not stored.
  if (pay.Commit()) wonCoins += coins;
}

void GameController::StoreWin() {
  GameMode mode = selectedLevelData->mode;
  auto& prefs = PrefInfo1::Get();
  // The win, its stars and its coins land together or not at all.
  eng::KeyValueStore::Transaction win(Prefs());
  // Cleared before StoreStars runs: a total left from an earlier win would make a coin level pay
  // nothing.
  wonCoins = 0;
  prefs.SaveStateLevel(currentLevel, mode, 2);
  auto& kv = Prefs();
  // Added on every normal win, replays included, unlike the counters below.
  if (mode == GameMode::Normal) kv.SetFloat("PinProgress", kv.GetFloat("PinProgress", 0) + 0.1f);
  // No stars stored yet marks the first win of this level, so replays do not raise the totals
  // again.
  if (prefs.GetStar(currentLevel, mode) == 0) {
    if (mode == GameMode::Challenge) Server::SetUserPass(currentLevel, mode, 1);
    if (mode == GameMode::Special) {
      kv.SetInt("KnockedStar", PrefInfo::GetCount("KnockedStar") + 9);
      Server::SetUserPass(currentLevel, mode, 1);
    }
    prefs.IncreaseLevelFinished(mode);
    std::string key = std::string("KnockedPin") + PrefInfo1::ModeSuffix(mode);
    // Counts 0 pins when there is no map to ask.
    int pinsOfLevel = levelHolder && levelHolder->selectedLevelMap ? levelHolder->selectedLevelMap->requirePin : 0;
    kv.SetInt(key, PrefInfo::GetCount(key) + pinsOfLevel);
  }
  prefs.SetCurrentLevel(currentLevel, mode);
  // Must follow the GetStar test above: it writes this win's stars, after which the level would no
  // longer look like a first win.
  StoreStars();
  win.Commit();
}

void GameController::DisplayWinGame() {
  eng::Time::SetSpeed(1);  // the end panels move at full speed
  MasterControl::ShowInterstitialAd(false);
  panelTime = eng::Time::time();
  if (auto* panel = WinGamePanel::Instance) {
    panel->gameObject()->SetActive(true);
    if (auto* c = Controller::Instance) c->ShowTopUI(true);
    panel->Active();
  }
}

// Moves to another level without leaving the game screen. Missing pieces are thrown as errors so
// that they end in the same handler as a failed load, which logs them and returns to the level
// list if there is a controller.
void GameController::SwitchInPlace(LevelDataPtr levelData) {
  currentLevel = levelData->level;
  try {
    HomeController::HideTop();
    if (!levelHolder) throw LevelLoadError("no level generator");
    LevelMap* map = levelHolder->ActivateMap(levelData->mode, levelData->level);
    if (!map) throw LevelLoadError("no map object for level " + std::to_string(levelData->level));
    // Set before ActiveGame, so the controller's code already finds the new map here.
    levelMap = map;
    if (!Controller::Instance) throw LevelLoadError("no application controller");
    Controller::Instance->ActiveGame(levelData);
  } catch (const std::exception& e) {
    eng::log::Error("switching to {} level {} failed: {}", ModeName(levelData->mode), levelData->level, e.what());
    if (Controller::Instance) Controller::Instance->GameToLevel();
    return;
  }
  // Input is opened again only after the whole switch has succeeded; the failure path returns
  // before this.
  canPress = true;
  isClicked = false;
}

void GameController::PrePareNextLevel(LevelDataPtr levelData) { SwitchInPlace(std::move(levelData)); }
void GameController::PrePareCoinLevel(LevelDataPtr levelData) { SwitchInPlace(std::move(levelData)); }

void GameController::ClearLevel() {
  if (auto* c = Controller::Instance) c->ShowTopUI(true);
  // Hides the map but keeps levelMap pointing to it; Clean is the call that goes on to the level
  // holder and the UI.
  if (levelMap) levelMap->HideLevel();
}

void GameController::ResetGame() { isClicked = false; }

// Also cancels a pending end sequence, so its panel does not appear. A win is not lost by this,
// since WinGame stored it before the sequence began.
void GameController::StopCorou() { StopAllCoroutines(); }

IRoundDisplay* GameController::RoundDisplay() const { return ui.get(); }

}  // namespace game
