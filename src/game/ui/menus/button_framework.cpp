#include "game/ui/menus/button_framework.hpp"

#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/ui/menus/level_list.hpp"

namespace game {

void ButtonManager::Active() { gameObject()->SetActive(true); }
void ButtonManager::Deactive() { gameObject()->SetActive(false); }
bool ButtonManager::visible() const { return gameObject() && gameObject()->activeInHierarchy(); }

void ButtonAbstract::Sfx() {
  if (auto* s = SoundManager::Instance) s->ButtonSfx();
}
void ButtonAbstract::OnSelected() {
  if (auto* m = manager.get()) m->OnSelected(this);
}

const eng::ComponentType& SelectChapter::Type() {
  static eng::ComponentType& t = eng::Describe<SelectChapter>("SelectChapter", &AnimatedButton::Type()).type();
  return t;
}
void SelectChapter::Action() {
  if (auto* c = Controller::Instance) c->StartCoroutine(c->OnClickChapterBtn());
}

const eng::ComponentType& NextChapter::Type() {
  static eng::ComponentType& t = eng::Describe<NextChapter>("NextChapter", &AnimatedButton::Type())
                                     .Field("levelButtonManager", &NextChapter::levelButtonManager)
                                     .type();
  return t;
}
void NextChapter::OnEnable() {
  isClick = false;
  if (auto* a = GetComponent<eng::Animator>(); a && a->GetBool("Active")) a->SetBool("Active", false);
}
void NextChapter::OnPointerDown(eng::Vec2 at) {
  if (isClick) return;
  isClick = true;
  AnimatedButton::OnPointerDown(at);
  // Without an animator the press acted at once and the arrow is free again.
  if (!anim) isClick = false;
}
void NextChapter::DoActive() {
  AnimatedButton::DoActive();
  isClick = false;
}
void NextChapter::Action() {
  if (auto* m = levelButtonManager.get()) m->NextChapter();
}

const eng::ComponentType& PreviousChapter::Type() {
  static eng::ComponentType& t = eng::Describe<PreviousChapter>("PreviousChapter", &AnimatedButton::Type())
                                     .Field("levelButtonManager", &PreviousChapter::levelButtonManager)
                                     .type();
  return t;
}
void PreviousChapter::Action() {
  if (auto* m = levelButtonManager.get()) m->Previoushapter();
}

void ButtonManager::LinkList() {
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + 1 < list.size()) list[i]->next = list[i + 1];
    if (i > 0) list[i]->previous = list[i - 1];
  }
  if (!list.empty()) list.back()->next = list.front();
}

}  // namespace game
