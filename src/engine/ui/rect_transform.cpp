/*
 * Resolves anchors, pivot, size and Transform into a widget's local rect and its matrix to the
 * screen. FrameOf collects the chain of parents and then works from the outermost object inwards,
 * each step feeding its frame to the next through ChildFrame. Frames are not cached here, so a
 * query sees current values but walks the chain again.
 */
#include "engine/ui/rect_transform.hpp"

#include <cmath>

#include "engine/core/screen.hpp"

namespace eng {

const ComponentType& RectTransform::Type() {
  static ComponentType& t = Describe<RectTransform>("RectTransform")
                                .Field("anchorMin", &RectTransform::anchorMin, -10, 10)
                                .Field("anchorMax", &RectTransform::anchorMax, -10, 10)
                                .Field("pivot", &RectTransform::pivot, -10, 10)
                                .Field("anchoredPosition", &RectTransform::anchoredPosition, -1e5, 1e5)
                                .Field("sizeDelta", &RectTransform::sizeDelta, -1e5, 1e5)
                                .type();
  return t;
}

Rect WidgetFrame::Bounds() const {
  // All four corners are mapped because under rotation any of them can be the outermost.
  Vec2 c[4] = {toScreen.Apply(rect.min()), toScreen.Apply({rect.xMax(), rect.y}),
               toScreen.Apply(rect.max()), toScreen.Apply({rect.x, rect.yMax()})};
  Vec2 lo = c[0], hi = c[0];
  for (auto& p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return Rect::MinMax(lo, hi);
}

WidgetFrame WidgetFrame::Screen() {
  return {Affine2{}, Rect{0, 0, static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())}};
}

WidgetFrame RectTransform::FrameIn(const WidgetFrame& parent) const {
  const Rect& p = parent.rect;
  Vec2 span = anchorMax - anchorMin;
  // Anchors that span the parent make sizeDelta a difference: span 1 in a 400 wide parent with
  // sizeDelta -20 gives 380. With equal anchors it is the size itself.
  Vec2 size{span.x * p.width + sizeDelta.x, span.y * p.height + sizeDelta.y};
  Vec2 ref{p.x + Lerp(anchorMin.x, anchorMax.x, pivot.x) * p.width,
           p.y + Lerp(anchorMin.y, anchorMax.y, pivot.y) * p.height};
  const Transform& t = gameObject()->transform();
  Vec2 pivotPos = ref + anchoredPosition + t.localPosition().xy();
  Vec3 s = t.localScale();
  WidgetFrame f;
  f.toScreen = parent.toScreen * Affine2::TRS(pivotPos, t.localRotation(), {s.x, s.y});
  // The pivot sits at local (0, 0), so the scale and rotation in toScreen act around it.
  f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return f;
}

WidgetFrame ChildFrame(const GameObject& go, const WidgetFrame& parent) {
  if (auto* rt = go.GetComponent<RectTransform>()) return rt->FrameIn(parent);
  return parent;
}

WidgetFrame FrameOf(const GameObject& go) {
  const GameObject* chain[64];
  int n = 0;
  // Stored innermost first, hence the backward loop below. At most 64 levels are kept, and the
  // outermost one kept is laid out against the screen.
  for (const GameObject* g = &go; g && n < 64; g = g->parent()) chain[n++] = g;
  WidgetFrame f = WidgetFrame::Screen();
  for (int i = n - 1; i >= 0; --i) f = ChildFrame(*chain[i], f);
  return f;
}

WidgetFrame RectTransform::Frame() const { return FrameOf(*gameObject()); }

}  // namespace eng
