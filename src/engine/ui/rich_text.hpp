#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/ui_geometry.hpp"

namespace eng {

// A piece of text in one style, as the parser sees it.
struct TextSpan {
  std::string text;  // may contain '\n'
  Color color;
  float size = 0;
  bool bold = false;
};

// Splits rich text into styled spans. Tags: <color=#RRGGBB[AA]>…</color>, <size=N>…</size>,
// <b>…</b>. Anything that is not a well-formed tag stays literal text. A <size=N> tag gives
// N * tagScale: texts written for a layout whose sizes ran in other units keep their proportions.
std::vector<TextSpan> ParseRichText(std::string_view text, Color baseColor, float baseSize, float tagScale = 1);

// One laid-out run: same style, same line. x from the rect's left edge; y is the top of the
// run's box below the rect's top edge (y down).
struct TextRun {
  std::string text;
  Color color;
  float size = 0;
  bool bold = false;
  int line = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct TextLayoutParams {
  float fontSize = 40;
  Color color{1, 1, 1, 1};
  Alignment alignment = Alignment::MiddleCenter;
  Vec2 box{0, 0};         // rect size; wrapping and alignment work inside it
  bool wrap = true;
  bool bestFit = false;   // shrink every size until the text fits the box
  float minSize = 10;     // smallest base size best fit goes to
  float tagScale = 1;     // what one unit of a <size=N> tag is worth
};

struct TextLayout {
  std::vector<TextRun> runs;
  std::vector<float> lineWidths;
  Vec2 size;              // of the whole block
  float scale = 1;        // applied by best fit
};

// Width and height of a single line of text at a whole pixel size.
using TextMeasure = std::function<Vec2(std::string_view text, int sizePx)>;

TextLayout LayoutRichText(std::string_view text, const TextLayoutParams& p, const TextMeasure& measure);

// Share of a line's height above the baseline (the face's ascent over its line height).
inline constexpr float kAscentShare = 0.797f;

}  // namespace eng
