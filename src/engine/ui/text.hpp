#pragma once
#include <string>
#include <vector>

#include "engine/ui/graphic.hpp"
#include "engine/ui/rich_text.hpp"

namespace eng {

class Font;

// Rich text in the UI's bold face, laid out inside the widget's rect (wrapping at its width).
class Text : public Graphic {
  SF_COMPONENT(Text)
 public:
  std::string text;
  float fontSize = 40;
  Alignment alignment = Alignment::MiddleCenter;
  Color outlineColor{0.08f, 0.06f, 0.15f, 1};
  float outlineWidth = 0;
  bool bestFit = false;
  float minFontSize = 10;
  bool wrap = true;
  float tagScale = 1;  // layout pixels per unit of a <size=N> tag
  // Grows with UiSystem::textScale (the larger-text setting); best fit then keeps it inside.
  bool followsTextScale = false;

  Text() { raycastTarget = false; }
  void SetText(std::string t) { text = std::move(t); }
  const std::string& GetText() const { return text; }

  // Runs laid out in the current rect (x from its left, y down from its top).
  std::vector<TextRun> Layout() const { return CachedLayout().runs; }
  const TextLayout& CachedLayout() const;
  // Size of the laid-out block (for fitting a background to its text).
  Vec2 preferredSize() const { return CachedLayout().size; }

  void DrawWidget(UiDrawContext& ctx, const WidgetFrame& frame) override;

 private:
  const TextLayout& LayoutIn(Vec2 box) const;
  struct Key {
    std::string text;
    float fontSize, minFontSize;
    Color color;
    Alignment alignment;
    Vec2 box;
    float tagScale;
    bool bestFit, wrap;
    bool operator==(const Key&) const = default;
  };
  mutable Key key_{};
  mutable TextLayout layout_;
  mutable bool valid_ = false;
};

// The UI's text face (the rounded display face, DejaVu where it lacks a glyph), shared by
// every widget of the running engine.
Font& UiFont();
// Measures through UiFont().
TextMeasure UiMeasure();

}  // namespace eng
