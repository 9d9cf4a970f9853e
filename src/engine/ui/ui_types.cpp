/*
 * Calls Type() on the UI component types, building up front descriptions that otherwise wait for
 * first use, as in Text and UiCanvas. A new UI component needs its own call here.
 */
#include "engine/ui/animator.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/skeleton_animation.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_system.hpp"

namespace eng {

void RegisterUiTypes() {
  RectTransform::Type();
  UiCanvas::Type();
  CanvasGroup::Type();
  Image::Type();
  Text::Type();
  Button::Type();
  GridLayoutGroup::Type();
  HorizontalLayoutGroup::Type();
  VerticalLayoutGroup::Type();
  Animator::Type();
  SkeletonAnimation::Type();
}

}  // namespace eng
