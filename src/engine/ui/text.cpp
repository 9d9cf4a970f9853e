/*
 * Lays out rich text in a widget's rect and paints it run by run. Drawing passes the size of the
 * frame it was given, while CachedLayout works the frame out from the object; both end in
 * LayoutIn, which keeps one layout and the key it was made from. Asking for two different box
 * sizes in turn therefore lays the text out again each time. Measuring and drawing go through the
 * same UiFont(), so the measured widths match the painted glyphs.
 */
#include "engine/ui/text.hpp"

#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/ui/ui_system.hpp"

namespace eng {

// The description is built on the first call and kept in a function-local static. The 0 to 8 range
// of alignment spans the nine Alignment values, so adding an enumerator means widening it.
const ComponentType& Text::Type() {
  static ComponentType& t = Describe<Text>("Text")
                                .Field("text", &Text::text)
                                .Field("fontSize", &Text::fontSize, 1, 1000)
                                .Field<Color>("color", &Text::color)
                                .Field("alignment", &Text::alignment, 0, 8)
                                .Field("outlineColor", &Text::outlineColor)
                                .Field("outlineWidth", &Text::outlineWidth, 0, 100)
                                .Field("bestFit", &Text::bestFit)
                                .Field("minFontSize", &Text::minFontSize, 1, 1000)
                                .Field("wrap", &Text::wrap)
                                .Field("tagScale", &Text::tagScale, 0.1f, 20)
                                .Field("followsTextScale", &Text::followsTextScale)
                                .Field<bool>("raycastTarget", &Text::raycastTarget)
                                .type();
  return t;
}

Font& UiFont() { return UiSystem::Get().font(); }

TextMeasure UiMeasure() {
  // The font is looked up at each call, so the returned measure holds no reference to it.
  return [](std::string_view s, int px) { return UiFont().Measure(s, px); };
}

const TextLayout& Text::CachedLayout() const { return LayoutIn(FrameOf(*gameObject()).rect.size()); }

const TextLayout& Text::LayoutIn(Vec2 box) const {
  // The layout's colours come from `color`, so the key holds it; the tint of a button is
  // applied while drawing and does not invalidate it.
  UiSystem* ui = followsTextScale ? UiSystem::Find() : nullptr;
  const float grow = ui ? ui->textScale : 1.0f;
  const float size = fontSize * grow;
  // With fontSize 40 and textScale 1.5 the key holds size 60 and a tag scale of 1.5 times
  // tagScale, so a changed setting misses the cache. An input added to the layout must be added to
  // Key too, or stale runs come back. minFontSize is left unscaled.
  Key k{text, size, minFontSize, color, alignment, box, tagScale * grow, bestFit, wrap};
  // The result refers to layout_, which the next call with other inputs overwrites; copy what has
  // to outlive that.
  if (valid_ && k == key_) return layout_;
  TextLayoutParams p;
  p.fontSize = size;
  p.color = color;
  p.alignment = alignment;
  p.box = box;
  p.wrap = wrap;
  p.bestFit = bestFit;
  p.minSize = minFontSize;
  p.tagScale = tagScale * grow;
  layout_ = LayoutRichText(text, p, UiMeasure());
  key_ = std::move(k);
  valid_ = true;
  return layout_;
}

void Text::DrawWidget(UiDrawContext& ctx, const WidgetFrame& frame) {
  if (text.empty()) return;
  const float alpha = ctx.alpha * stateTint.a;
  if (alpha <= 0.002f) return;
  const TextLayout& lay = LayoutIn(frame.rect.size());
  if (lay.runs.empty()) return;
  Canvas& cv = ctx.canvas;
  // Text space: x right, y down from the rect's top-left corner, so glyph images stand upright.
  const Rect& r = frame.rect;
  // Flips y about the rect's top edge: for a rect with y 100 and height 50, layout y 10 lands at
  // 140.
  cv.SetTransform(ctx.Device(frame) * Affine2{1, 0, 0, -1, r.x, r.yMax()});
  cv.SetOpacity(alpha);
  Font& font = UiFont();
  const float outline = outlineWidth * lay.scale;
  for (const TextRun& run : lay.runs) {
    if (run.text.find_first_not_of(' ') == std::string::npos) continue;
    Font::Style st;
    // The tint's alpha is already in the canvas opacity, so only its colour is multiplied here;
    // using it again would fade the text twice.
    st.color = Color{run.color.r * stateTint.r, run.color.g * stateTint.g, run.color.b * stateTint.b, run.color.a};
    // The outline fades with its run but does not take the state tint's colour.
    st.outlineColor = outlineColor.WithAlpha(outlineColor.a * run.color.a);
    st.outline = outline;
    st.anchor = {0, 0};
    // The glyph image grows by the outline on every side.
    cv.DrawText(font, run.text, {run.x - outline, run.y - outline}, run.size, st);
  }
}

}  // namespace eng
