/*
 * Gives button lists and page arrows their shared behaviour, and answers a refused tap with a
 * shake and a short message. A picked list button passes itself to its manager, and does nothing
 * without one. The arrows run an Action that forwards to the level list, while the chapter button
 * starts a coroutine on the Controller. The next-page arrow also holds a lock, isClick, from the
 * press until DoActive has finished.
 */
#include "game/ui/menus/button_framework.hpp"

#include <cmath>

#include "engine/time/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/ui/menus/level_list.hpp"

namespace game {

void ButtonManager::Active() { gameObject()->SetActive(true); }
void ButtonManager::Deactive() { gameObject()->SetActive(false); }
// False also when a parent is hidden, even after Active.
bool ButtonManager::visible() const { return gameObject() && gameObject()->activeInHierarchy(); }

void ButtonAbstract::Sfx() {
  if (auto* s = SoundManager::Instance) s->ButtonSfx();
}
void ButtonAbstract::OnSelected() {
  if (auto* m = manager.get()) m->OnSelected(this);
}

namespace {

void Shake(eng::GameObject* target) {
  auto* r = target->GetComponent<eng::RectTransform>();
  if (!r) return;
  eng::Tweens::Kill(r, true);  // a second tap starts from the resting place
  const eng::Vec2 rest = r->anchoredPosition;
  eng::Handle<eng::RectTransform> h(r);
  eng::Tweens::Float(r, 0, 1, 0.4f, [h, rest](float t) {
    // Three full swings in 0.4 s that shrink to nothing: at t = 1/12 the offset is 22 * 11/12,
    // about 20 px, and at t = 1 it is back at rest.x.
    if (auto* rt = h.get()) rt->anchoredPosition = {rest.x + 22 * std::sin(t * 6 * 3.14159265f) * (1 - t), rest.y};
  })->SetEase(eng::Ease::Linear).SetRealTime();
}

void Say(eng::GameObject* from, const std::string& why) {
  eng::GameObject* toast = nullptr;
  // The search begins at the tapped object and climbs, so the nearest toast wins.
  for (eng::GameObject* at = from; at && !toast; at = at->parent()) toast = at->Find("Toast");
  if (!toast) return;
  if (auto* line = toast->Find("Text"))
    if (auto* t = line->GetComponent<eng::Text>()) t->text = why;
  toast->SetActive(true);
  auto* group = toast->GetComponent<eng::CanvasGroup>();
  if (!group) group = toast->AddComponent<eng::CanvasGroup>();
  // An older fade must go first, or it would dim the new message and hide it early.
  eng::Tweens::Kill(toast);
  group->alpha = 1;
  eng::Handle<eng::GameObject> h(toast);
  eng::Tweens::Float(toast, 1, 0, 0.35f, [h](float a) {
    if (auto* g = h.get())
      if (auto* cg = g->GetComponent<eng::CanvasGroup>()) cg->alpha = a;
  })->SetDelay(1.4f).SetRealTime().OnComplete([h] {
    if (auto* g = h.get()) g->SetActive(false);
  });
}

}  // namespace

void Refuse(eng::GameObject* target, const std::string& why) {
  if (!target) return;
  Shake(target);
  if (!why.empty()) Say(target, why);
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
  // Raised before the base call, since without an animator the action runs inside it.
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
  // For a, b, c this gives a-b-c-a through next, but previous stops at a, whose own link is left
  // untouched. A single button becomes its own next.
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + 1 < list.size()) list[i]->next = list[i + 1];
    if (i > 0) list[i]->previous = list[i - 1];
  }
  if (!list.empty()) list.back()->next = list.front();
}

}  // namespace game
