/*
 * Turns a pointer press into a sound and an action, timed by the press animation. OnPointerDown
 * raises the animator's Active flag, the clip's events come back through OnAnimationEvent, and
 * DoActive lowers the flag before it runs Action, which the subclasses direct to the controller or
 * a panel. Those targets are looked up at the time of the action, and a missing one leaves the
 * press without effect beyond its sound. Continue has no animation and goes straight to the pause
 * panel.
 */
#include "game/flow/buttons.hpp"

#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/flow/game_loader.hpp"
#include "game/flow/panel.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

const eng::ComponentType& AnimatedButton::Type() {
  static eng::ComponentType& t = eng::Describe<AnimatedButton>("AnimatedButton")
                                     .Field("anim", &AnimatedButton::anim)
                                     .Field("interactable", &AnimatedButton::interactable)
                                     .type();
  return t;
}

void AnimatedButton::Start() {
  if (!anim) anim = GetComponent<eng::Animator>();
}

void AnimatedButton::OnEnable() {
  // A button hidden in the middle of its press must take the next press when shown again.
  if (auto* a = anim ? anim.get() : GetComponent<eng::Animator>()) a->SetBool("Active", false);
}

void AnimatedButton::OnPointerDown(eng::Vec2) {
  if (!interactable) return;
  // Looks again in case Start found no animator or has not run yet.
  if (!anim) anim = GetComponent<eng::Animator>();
  if (auto* a = anim.get()) {
    // A second press while the first still plays is the same press.
    if (a->GetBool("Active")) return;
    a->SetBool("Active", true);
  } else {
    Sfx();
    DoActive();
  }
}

void AnimatedButton::OnAnimationEvent(const std::string& function) {
  // The flag test drops a DoActive event that has no press behind it, such as one arriving after
  // OnEnable cleared the flag.
  if (function == "Sfx") Sfx();
  else if (function == "DoActive" && anim && anim->GetBool("Active")) DoActive();
}

void AnimatedButton::Sfx() {
  if (auto* s = SoundManager::Instance) s->ButtonSfx();
}

void AnimatedButton::DoActive() {
  // Lowered before acting, because Action may hide this button or leave the screen, and a flag
  // left up would refuse the next press.
  if (auto* a = anim.get()) a->SetBool("Active", false);
  Action();
}

#define SF_BUTTON_TYPE(Name)                                                                             \
  const eng::ComponentType& Name::Type() {                                                               \
    static eng::ComponentType& t = eng::Describe<Name>(#Name, &AnimatedButton::Type()).type();          \
    return t;                                                                                            \
  }
// A class declared with SF_ANIMATED_BUTTON needs its line here, which defines its Type().
SF_BUTTON_TYPE(PauseButton)
SF_BUTTON_TYPE(ReplayIG)
SF_BUTTON_TYPE(ReplayBtn)
SF_BUTTON_TYPE(SkipButton)
SF_BUTTON_TYPE(ReplayWinGame)
SF_BUTTON_TYPE(NextLevelWin)
SF_BUTTON_TYPE(HomePause)
SF_BUTTON_TYPE(Home)
#undef SF_BUTTON_TYPE

void PauseButton::Action() {
  if (auto* c = Controller::Instance) c->OnClickPauseButton();
}
void ReplayIG::Action() {
  if (auto* c = Controller::Instance) c->Retry();
}
void ReplayBtn::Action() {
  if (auto* p = GameOverPanel::Instance) p->OnClickReplayButton();
}
void SkipButton::Action() {
  if (auto* p = GameOverPanel::Instance) p->OnClickSkipButton();
}
void ReplayWinGame::Action() {
  if (auto* p = WinGamePanel::Instance) p->OnClickReplayButton();
}
void NextLevelWin::Action() {
  if (auto* p = WinGamePanel::Instance) p->OnNextLevelButton();
}
void HomePause::Action() {
  if (auto* p = PausePanel::Instance) p->MoveToHome();
}
void Home::Action() {
  if (auto* c = Controller::Instance) c->OnClickButtonHome();
}

const eng::ComponentType& Continue::Type() {
  static eng::ComponentType& t = eng::Describe<Continue>("Continue").type();
  return t;
}
void Continue::Sfx() {
  if (auto* s = SoundManager::Instance) s->ButtonSfx();
}
void Continue::DoActive() {
  if (auto* p = PausePanel::Instance) p->OnClickContinueButton();
}

// Calling Type() runs the static initializer inside it, which describes the component to the
// engine. A new flow component belongs in this list, or it stays undescribed until something else
// asks for its type. The loop body merely silences the unused variable.
void RegisterFlowTypes() {
  for (const eng::ComponentType* t :
       {&AnimatedButton::Type(), &PauseButton::Type(), &ReplayIG::Type(), &ReplayBtn::Type(), &SkipButton::Type(),
        &ReplayWinGame::Type(), &NextLevelWin::Type(), &HomePause::Type(), &Home::Type(), &Continue::Type(),
        &Exit::Type(), &Controller::Type(), &GameLoader::Type(), &GameHandler::Type()})
    (void)t;
}

}  // namespace game
