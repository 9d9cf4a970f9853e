/*
 * Turns pointer events into clicks and into a tint for the button's image. Press and release set
 * pressed_, and RefreshTint picks one of three colours from it and IsInteractable, with disabled
 * winning over pressed. Click tests interactability again, so a button disabled between press and
 * release runs no listeners.
 */
#include "engine/ui/button.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/ui_canvas.hpp"

namespace eng {

void UiEvent::Invoke() const {
  // A listener may add or remove listeners (or destroy the button): call a copy.
  auto copy = listeners_;
  for (auto& fn : copy) fn();
}

const ComponentType& Button::Type() {
  static ComponentType& t = Describe<Button>("Button")
                                .Field("interactable", &Button::interactable)
                                .Field("targetGraphic", &Button::targetGraphic)
                                .Field("normalColor", &Button::normalColor)
                                .Field("pressedColor", &Button::pressedColor)
                                .Field("disabledColor", &Button::disabledColor)
                                .type();
  return t;
}

bool Button::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupState::Of(*gameObject()).interactable;
}

Image* Button::graphic() const {
  // An explicit target wins over the Image on the same object; the result can still be null, so
  // callers check it.
  if (Image* i = targetGraphic.get()) return i;
  return gameObject() ? gameObject()->GetComponent<Image>() : nullptr;
}

void Button::RefreshTint() {
  Image* g = graphic();
  if (!g) return;
  g->stateTint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerDown(Vec2) {
  // A press on a blocked button is not remembered, so enabling it under a held finger does not
  // show the pressed colour.
  pressed_ = IsInteractable();
  RefreshTint();
}

void Button::OnPointerUp(Vec2) {
  pressed_ = false;
  RefreshTint();
}

void Button::OnPointerClick(Vec2) { Click(); }

void Button::OnDisable() {
  pressed_ = false;
  // Shown again later with its own look, not the disabled one of a hidden object.
  if (Image* g = graphic()) g->stateTint = interactable ? normalColor : disabledColor;
}

}  // namespace eng
