#pragma once
#include "engine/core/math.hpp"

namespace eng {

// Pointer callbacks for components of widget objects. The topmost widget under the pointer
// gets them; when none of its object's components takes the event it bubbles to the parents.
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(Vec2 screenPos) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(Vec2 screenPos) = 0;
};
// A press and a release on the same object.
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(Vec2 screenPos) = 0;
};

}  // namespace eng
