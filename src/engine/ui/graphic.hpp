#pragma once
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/rect_transform.hpp"

namespace eng {

class Canvas;

// What a widget draws with: the canvas, logical screen -> canvas pixels, and the alpha of the
// groups above it.
struct UiDrawContext {
  Canvas& canvas;
  Affine2 screenToCanvas;
  float pixelsPerLogical = 1;
  float alpha = 1;
  float time = 0;  // real seconds, so panels animate at time scale 0
  // Local rect coordinates -> canvas pixels for a frame.
  Affine2 Device(const WidgetFrame& f) const { return screenToCanvas * f.toScreen; }
};

// Base of drawn widgets (images, texts). A raycast target takes presses inside its rect and
// blocks what lies behind it.
class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  // Multiplied in while drawing; set by buttons for their pressed and disabled looks.
  Color stateTint{1, 1, 1, 1};

  Color DrawColor() const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a};
  }
  virtual void DrawWidget(UiDrawContext& ctx, const WidgetFrame& frame) = 0;
  // Whether DrawWidget, under groups of opacity `groupAlpha`, paints every pixel of the
  // frame's rect fully opaquely. Only kinds that know say so.
  virtual bool PaintsRectOpaque(float /*groupAlpha*/) const { return false; }
  virtual bool HitLocal(Vec2 local, const Rect& r) const { return r.Contains(local); }
};

}  // namespace eng
