/*
 * Runs the screens that interrupt or end a level: game over, pause, the skip question and the
 * timed three-star offer. Opening records the current screen in Controller, where a panel has one
 * to record, and takes the HUD away. Leaving gives back what was taken: the canBack flag, the time
 * scale, the sound or the HUD, depending on the way out. Progress goes through PrefInfo1, while
 * moving to another level or to the home screen is handed to Controller and GameController. The
 * singletons are tested before use, so a screen still opens and closes when one of them is absent.
 */
#include "game/ui/ingame/panels.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/master_ads_controller.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

namespace {
void ShowObj(const eng::Handle<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
// Looks GameUI up on each call and does nothing when there is none, so panels can open without a
// HUD.
void HideHud() {
  if (auto* ui = GameUI::Instance) ui->Deactive();
}
}  // namespace

// ---- game over ----

const eng::ComponentType& GameOverPanel::Type() {
  static eng::ComponentType& t = eng::Describe<GameOverPanel>("GameOverPanel")
                                     .Field("replayButton", &GameOverPanel::replayButton)
                                     .Field("skipButton", &GameOverPanel::skipButton)
                                     .Field("levelText", &GameOverPanel::levelText)
                                     .Field("bg", &GameOverPanel::bg)
                                     .type();
  return t;
}
void GameOverPanel::OnDestroy() {
  // Cleared only when it still points here: Awake of a newer panel may already have put its own
  // pointer in Instance, and that one has to survive the old panel's destruction.
  if (Instance == this) Instance = nullptr;
}
void GameOverPanel::Init() {
  try {
    SetUp();
  } catch (const std::exception& e) {
    eng::log::Error("game-over panel: {}", e.what());
  }
}
// Here SetUp itself opens the panel by calling Active. PausePanel works the other way round, with
// Active calling Init and SetUp, so copying a call from one class to the other would recurse.
void GameOverPanel::SetUp() {
  if (auto* s = SoundManager::Instance) s->GameOver();
  // Normal is the fallback when there is no GameController, and it leaves the skip button shown.
  GameMode mode = GameMode::Normal;
  if (auto* gc = GameController::Instance) mode = gc->selectedLevelData->mode;
  ShowObj(skipButton, mode == GameMode::Normal || mode == GameMode::Challenge);
  Active();
}
void GameOverPanel::Active() {
  if (auto* c = Controller::Instance) c->current = screen::gameover;
  if (levelText)
    if (auto* gc = GameController::Instance) levelText->SetText("Level " + std::to_string(gc->currentLevel));
  Panel::Active();
  HideHud();
}
void GameOverPanel::Deactive() { gameObject()->SetActive(false); }
void GameOverPanel::OnClickReplayButton() {
  if (auto* c = Controller::Instance) c->Retry();
  Deactive();
}
void GameOverPanel::OnClickSkipButton() {
  // The callback captures nothing and looks Instance up again, because the panel may have been
  // destroyed while the advertisement played. Without success nothing changes and the panel stays
  // open.
  MasterControl::ShowRewardedAd([](bool success, bool) {
    if (success && GameOverPanel::Instance) GameOverPanel::Instance->OnRewardedSkip();
  });
}
void GameOverPanel::OnRewardedSkip() {
  if (auto* gc = GameController::Instance) {
    auto& prefs = PrefInfo1::Get();
    const GameMode mode = gc->selectedLevelData->mode;
    // The level's state, the current level and the skip total are written inside one transaction,
    // so that they are stored together. Commit comes before NextLevel below, which means the skip
    // is on record before the game moves on.
    eng::KeyValueStore::Transaction skip(Prefs());
    prefs.SaveStateLevel(gc->currentLevel, mode, 1);
    prefs.SetCurrentLevel(gc->currentLevel, mode);
    prefs.SetTotalSkipLevel(1);
    skip.Commit();
  }
  if (auto* c = Controller::Instance) c->NextLevel();
  Deactive();
}

// ---- pause ----

const eng::ComponentType& PausePanel::Type() {
  static eng::ComponentType& t = eng::Describe<PausePanel>("PausePanel")
                                     .Field("levelText", &PausePanel::levelText)
                                     .Field("anim", &PausePanel::anim)
                                     .Field("SoundOn", &PausePanel::SoundOn)
                                     .Field("soundOff", &PausePanel::soundOff)
                                     .Field("sfxOn", &PausePanel::sfxOn)
                                     .Field("sfxOff", &PausePanel::sfxOff)
                                     .type();
  return t;
}
void PausePanel::Start() {
  if (!anim) anim = GetComponent<eng::Animator>();
}
void PausePanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void PausePanel::Init() {
  try {
    SetUp();
  } catch (const std::exception& e) {
    eng::log::Error("pause panel: {}", e.what());
  }
}
// Called through Init from Active, so it must not call Active itself. The back key is locked here,
// and ReturnGame and MoveToHome are the exits that unlock it.
void PausePanel::SetUp() {
  if (auto* c = Controller::Instance) c->canBack = false;
  DisplayButtonPause();
  if (levelText)
    if (auto* gc = GameController::Instance) levelText->SetText("LEVEL " + std::to_string(gc->currentLevel));
}
void PausePanel::Active() {
  if (auto* c = Controller::Instance) c->current = screen::pause;
  Init();
  Panel::Active();
  // Active may run before Start has cached the animator, so the lookup is repeated here. Resetting
  // the flag keeps an earlier closing animation from carrying over into this opening.
  if (!anim) anim = GetComponent<eng::Animator>();
  if (anim) anim->SetBool("CloseToGame", false);
  HideHud();
}
void PausePanel::DisplayButtonPause() {
  auto& a = eng::Audio::Get();
  // The two tests differ on purpose of the values in use: music counts as on at any volume but 0,
  // since OnClickContinueButton sets it to 0.5, while effects count as on only at exactly 1. A
  // volume of 0.5 therefore reads as on for music and off for effects.
  const bool music = a.MusicVolume() != 0, sfx = a.EffectsVolume() == 1;
  ShowObj(SoundOn, music);
  ShowObj(soundOff, !music);
  ShowObj(sfxOn, sfx);
  ShowObj(sfxOff, !sfx);
}
// The button names tell the state shown, not the action: SoundOn is visible while music is on, so
// pressing it saves 0 and swaps in soundOff. The other three handlers follow the same pattern.
void PausePanel::OnClickSoundOn() {
  ShowObj(SoundOn, false);
  ShowObj(soundOff, true);
  PrefInfo1::Get().SaveSound(0);
  if (auto* s = SoundManager::Instance) s->UpdatePitch();
}
void PausePanel::OnClickSoundOff() {
  ShowObj(SoundOn, true);
  ShowObj(soundOff, false);
  PrefInfo1::Get().SaveSound(1);
  if (auto* s = SoundManager::Instance) s->UpdatePitch();
}
// Effects have their own stored setting, so this leaves the music choice as it was.
void PausePanel::OnClickSfxOn() {
  ShowObj(sfxOn, false);
  ShowObj(sfxOff, true);
  PrefInfo1::Get().SaveSfx(0);
  if (auto* s = SoundManager::Instance) s->UpdatePitch();
}
void PausePanel::OnClickSfxOff() {
  ShowObj(sfxOn, true);
  ShowObj(sfxOff, false);
  PrefInfo1::Get().SaveSfx(1);
  if (auto* s = SoundManager::Instance) s->UpdatePitch();
}
void PausePanel::OnClickContinueButton() {
  auto* s = SoundManager::Instance;
  // Music that is muted stays muted; only a volume other than 0 is set to 0.5.
  if (s && s->MusicVolume() != 0) s->SetMusicVolume(0.5f);
  if (s) s->ButtonSfx();
  if (!anim) anim = GetComponent<eng::Animator>();
  // With the clip present, this only starts the closing animation, and ReturnGame follows when the
  // clip's event reaches OnAnimationEvent. An animator without that clip would send no such event
  // and the panel would stay open, hence the direct call in the other branch.
  if (anim && anim->FindClip("CloseToGame")) anim->SetBool("CloseToGame", true);
  else ReturnGame();
}
void PausePanel::OnAnimationEvent(const std::string& function) {
  if (function == "ReturnGame") ReturnGame();
}
void PausePanel::ReturnGame() {
  if (auto* c = Controller::Instance) {
    c->canBack = true;
    // Back in play: the back key acts on the level again.
    if (c->current == screen::pause) c->current = screen::game;
  }
  // Time has to run again before play goes on. This exit also shows the HUD, which Hide does not.
  eng::Time::SetTimeScale(1);
  if (auto* ui = GameUI::Instance) ui->Show();
  Deactive();
}
void PausePanel::MoveToHome() {
  auto* c = Controller::Instance;
  if (c) c->canBack = true;
  if (auto* gc = GameController::Instance) {
    // The departure is reported before StopCorou and ResetGame, while the play has not been reset
    // yet. The level is hidden last, and only then does Controller prepare the home screen.
    gc->LeftInPlay("left");
    if (gc->sliceController) gc->sliceController->Deactive();
    gc->StopCorou();
    gc->ResetGame();
    if (gc->levelMap) gc->levelMap->HideLevel();
  }
  if (c) {
    c->PrepareHome(false);
    c->ShowTopUI(false);
  }
  // The time scale is global, so leaving it changed would carry the pause over to the home screen.
  eng::Time::SetTimeScale(1);
  Deactive();
}
// Lets time run and closes the panel, but leaves canBack, the current screen and the HUD
// untouched; ReturnGame is the exit that restores those.
void PausePanel::Hide() {
  eng::Time::SetTimeScale(1);
  Deactive();
}
// The common end of ReturnGame, MoveToHome and Hide: it drops the pausing flag and resumes the
// sound. The animator flag is cleared before the object is switched off, so the next opening does
// not begin in the closing state.
void PausePanel::Deactive() {
  if (auto* c = Controller::Instance) c->isPausing = false;
  if (auto* s = SoundManager::Instance) s->ContinueSound();
  if (anim) anim->SetBool("CloseToGame", false);
  gameObject()->SetActive(false);
}
void PausePanel::Close() {
  eng::log::Info("Close");
  eng::Time::SetTimeScale(1);
}

// ---- skip confirmation ----

const eng::ComponentType& SkipConfirm::Type() {
  static eng::ComponentType& t = eng::Describe<SkipConfirm>("SkipConfirm").type();
  return t;
}
void SkipConfirm::OnEnable() {
  if (auto* c = Controller::Instance) c->current = screen::skip;
}
void SkipConfirm::OnClickOkButton() {
  // The question is closed before GameUI carries out the skip. OnClickOK, despite its similar
  // name, only closes the question.
  Hide();
  if (auto* ui = GameUI::Instance) ui->OnRewardedSkip();
}

// ---- three stars for an advertisement ----

const eng::ComponentType& Get3StarController::Type() {
  static eng::ComponentType& t = eng::Describe<Get3StarController>("Get3StarController")
                                     .Field("star", &Get3StarController::star, 0, 3)
                                     .Field("subText", &Get3StarController::subText)
                                     .Field("listStar", &Get3StarController::listStar)
                                     .Field("time", &Get3StarController::time, 0.02, 600)
                                     .Field("timing", &Get3StarController::timing)
                                     .Field("progressImg", &Get3StarController::progressImg)
                                     .Field("isCountDown", &Get3StarController::isCountDown)
                                     .Field("success", &Get3StarController::success)
                                     .type();
  return t;
}
void Get3StarController::Active() {
  if (subText)
    subText->SetText("You only get " + std::to_string(star) + " stars\nWatch a video to get 3 stars now!");
  // Lights the first `star` icons: with star = 2, icons 0 and 1 are on and the rest are off.
  for (int i = 0; i < static_cast<int>(listStar.size()); ++i) ShowObj(listStar[static_cast<size_t>(i)], i < star);
  isCountDown = true;
  success = false;
  timing = time;
  steps_ = 0;
  // Deactive leaves closing_ set, so it must be cleared here or the next offer could not be
  // closed.
  closing_ = false;
  if (progressImg) progressImg->fillAmount = 1;
  PanelInterface::Active();
  if (auto* c = Controller::Instance) c->canBack = false;
  if (auto* ads = MasterControl::Scheduler()) ads->SetInterstitialTimer(20);
}
void Get3StarController::FixedUpdate() {
  if (!isCountDown) return;
  // Counted in whole steps so that a 5 s offer ends on its 250th step, not a step later or
  // earlier as the sum of 0.02 drifts.
  ++steps_;
  timing = time - static_cast<float>(steps_ * static_cast<double>(eng::Time::kFixedStep));
  // `time` is the divisor, so it has to stay above 0. After 100 steps of a 5 s offer, timing is 3
  // and the bar stands at 0.6.
  if (progressImg) progressImg->fillAmount = std::clamp(timing / time, 0.0f, 1.0f);
  // The small tolerance absorbs rounding in the subtraction; it is far below one step of 0.02, so
  // it cannot end the offer a step early.
  if (timing <= 1e-4f) {
    success = false;
    isCountDown = false;
    Deactive();
  }
}
void Get3StarController::OnClickBackBtn() {
  success = true;
  Deactive();
}
void Get3StarController::OnClickWatch() {
  // The clock stands while the advertisement plays.
  isCountDown = false;
  MasterControl::ShowRewardedAd([this](bool ok, bool) {
    if (ok) {
      if (auto* c = Controller::Instance) c->On3StarRewarded();
    } else if (visible() && !closing_) {
      // A failed advertisement resumes the countdown where it stood, because steps_ was not reset:
      // an offer stopped with 3 s left goes on with 3 s. If the panel has closed meanwhile, the
      // clock stays off.
      isCountDown = true;
    }
  });
}
void Get3StarController::Deactive() {
  // One ending only: a second way out while the offer closes does nothing.
  if (closing_ || !visible()) return;
  closing_ = true;
  isCountDown = false;
  for (auto& s : listStar) ShowObj(s, false);
  PanelInterface::Deactive();
  // Without an animator there is no closing animation to wait for, so the panel is closed at once.
  // Until ClosePanel runs, canBack stays false.
  if (!GetComponent<eng::Animator>()) ClosePanel();
  if (auto* gc = GameController::Instance) gc->DisplayWinGame();
}
void Get3StarController::ClosePanel() {
  Hide();
  if (auto* c = Controller::Instance) c->canBack = true;
}

}  // namespace game
