#pragma once
// Buttons that squash when pressed and act when the press animation ends.
#include <functional>

#include "engine/core/registry.hpp"
#include "engine/ui/animator.hpp"
#include "engine/ui/pointer_events.hpp"

namespace game {

// A press sets the animator flag "Active"; the clip calls Sfx() at its start and DoActive()
// at its end, which acts and clears the flag. Without an animator the press acts at once.
class AnimatedButton : public eng::Component, public eng::IPointerDownHandler, public eng::IAnimationEventReceiver {
  SF_COMPONENT(AnimatedButton)
 public:
  eng::Handle<eng::Animator> anim;
  bool interactable = true;
  // What a generic button does (menus wire their buttons with it).
  std::function<void()> onActive;

  void Start() override;
  void OnEnable() override;
  void OnPointerDown(eng::Vec2) override;
  void OnAnimationEvent(const std::string& function) override;
  virtual void Sfx();
  virtual void DoActive();

 protected:
  virtual void Action() {
    if (onActive) onActive();
  }
};

#define SF_ANIMATED_BUTTON(Name)                    \
  class Name : public AnimatedButton {              \
    SF_COMPONENT(Name)                              \
   protected:                                       \
    void Action() override;                         \
  };

SF_ANIMATED_BUTTON(PauseButton)
SF_ANIMATED_BUTTON(ReplayIG)
SF_ANIMATED_BUTTON(ReplayBtn)
SF_ANIMATED_BUTTON(SkipButton)
SF_ANIMATED_BUTTON(ReplayWinGame)
SF_ANIMATED_BUTTON(NextLevelWin)
SF_ANIMATED_BUTTON(HomePause)
SF_ANIMATED_BUTTON(Home)
#undef SF_ANIMATED_BUTTON

// The pause panel's continue: no press flag of its own, only the sound and the action. The
// action (the panel's continue) plays the sound, so a press sounds once.
class Continue : public eng::Component, public eng::IPointerDownHandler {
  SF_COMPONENT(Continue)
 public:
  void OnPointerDown(eng::Vec2) override { DoActive(); }
  void Sfx();
  void DoActive();
};

void RegisterFlowTypes();

}  // namespace game
