#pragma once
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui_geometry.hpp"

namespace eng {

// A widget's placement: local rect coordinates (pivot at the origin) and the matrix that takes
// them to logical screen pixels.
struct WidgetFrame {
  Affine2 toScreen;
  Rect rect;
  Vec2 ToLocal(Vec2 screen) const { return toScreen.Inverse().Apply(screen); }
  Vec2 Center() const { return toScreen.Apply(rect.center()); }
  Rect Bounds() const;  // screen-space bounds of the (possibly turned) rect
  static WidgetFrame Screen();
};

// Rect layout against the parent widget's rect (the whole screen when there is none).
// The object's Transform adds on top: localPosition as an offset of the pivot, and
// localScale / z rotation around the pivot.
class RectTransform : public Component {
  SF_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  // Local rect (pivot at the origin).
  Rect rect() const { return Frame().rect; }
  // Screen-space bounds.
  Rect worldRect() const { return Frame().Bounds(); }
  Vec2 WorldCenter() const { return Frame().Center(); }
  WidgetFrame Frame() const;
  // Own frame given the parent's.
  WidgetFrame FrameIn(const WidgetFrame& parent) const;

  // Convenience setters used by builders.
  void SetAnchors(Vec2 mn, Vec2 mx) { anchorMin = mn; anchorMax = mx; }
  void Stretch(float inset = 0) { anchorMin = {0, 0}; anchorMax = {1, 1}; sizeDelta = {-2 * inset, -2 * inset}; anchoredPosition = {}; }
  void SetSize(Vec2 s) { sizeDelta = s; }
};

// Frame of an object inside the widget tree: objects without a RectTransform take their
// parent's frame.
WidgetFrame FrameOf(const GameObject& go);
WidgetFrame ChildFrame(const GameObject& go, const WidgetFrame& parent);

}  // namespace eng
