#pragma once
#include <functional>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/pointer_events.hpp"

namespace eng {

// Listeners called in the order they were added.
class UiEvent {
 public:
  void AddListener(std::function<void()> fn) {
    if (fn) listeners_.push_back(std::move(fn));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke() const;

 private:
  std::vector<std::function<void()>> listeners_;
};

// A tappable widget: fires onClick when a press that began on it is released over it.
// Ignores presses while not interactable (itself or through a CanvasGroup).
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
  SF_COMPONENT(Button)
 public:
  bool interactable = true;
  Handle<Image> targetGraphic;  // the Image of this object when empty
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.82f, 0.82f, 0.86f, 1};
  Color disabledColor{0.62f, 0.62f, 0.66f, 1};
  UiEvent onClick;

  void AddListener(std::function<void()> fn) { onClick.AddListener(std::move(fn)); }
  void RemoveAllListeners() { onClick.RemoveAllListeners(); }
  // What a tap does: the listeners, when interactable.
  void Click();
  bool IsInteractable() const;
  bool pressed() const { return pressed_; }
  void SetInteractable(bool v) { interactable = v; RefreshTint(); }

  void OnPointerDown(Vec2) override;
  void OnPointerUp(Vec2) override;
  void OnPointerClick(Vec2) override;
  void OnEnable() override { RefreshTint(); }
  void LateUpdate() override { RefreshTint(); }
  void OnDisable() override;

  Image* graphic() const;
  void RefreshTint();

 private:
  bool pressed_ = false;
};

}  // namespace eng
