/*
 * Turns tagged text into positioned runs of one style each. ParseRichText splits the string into
 * spans, Build cuts those into words and blanks, wraps them and stacks the lines, and
 * LayoutRichText picks the scale and aligns the result in the box. Until that last step each line
 * starts at x 0 and the block at y 0. Text is measured only through the caller's callback, at
 * whole pixel sizes.
 */
#include "engine/ui/rich_text.hpp"

#include <charconv>
#include <cmath>

namespace eng {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts a value in matching quotes or bare. "#FF8000" gives 1, 128 / 255 = 0.502 and 0, with
// alpha left at 1. On failure `out` is untouched.
bool ParseHexColor(std::string_view s, Color& out) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 1; i + 1 < s.size(); i += 2) {
    int hi = Hex(s[i]), lo = Hex(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool ParseSize(std::string_view s, float& out) {
  if (!s.empty() && s.back() == '%') return false;
  if (s.size() > 2 && s.substr(s.size() - 2) == "px") s.remove_suffix(2);
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end pointer check refuses trailing characters such as "12abc", and !(v > 0) refuses NaN
  // along with zero and negatives.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v > 0) || v > 1000) return false;
  out = v;
  return true;
}

struct Style {
  Color color;
  float size;
  bool bold;
};

}  // namespace

std::vector<TextSpan> ParseRichText(std::string_view text, Color baseColor, float baseSize, float tagScale) {
  std::vector<TextSpan> out;
  // The bottom entry of each stack is the base style. Closing tags pop only above it, so back() is
  // valid throughout. Separate stacks also let tags of different kinds overlap without strict
  // nesting.
  std::vector<Color> colors{baseColor};
  std::vector<float> sizes{baseSize};
  int bold = 0;
  std::string cur;
  // Must run before a style changes, so that pending text gets the style it was written under.
  // Text equal in style to the last span joins it, so "a<b></b>b" yields one span.
  auto flush = [&] {
    if (cur.empty()) return;
    Style s{colors.back(), sizes.back(), bold > 0};
    if (!out.empty() && out.back().color == s.color && out.back().size == s.size && out.back().bold == s.bold)
      out.back().text += cur;
    else
      out.push_back({cur, s.color, s.size, s.bold});
    cur.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch == '<') {
      size_t close = text.find('>', i + 1);
      // Caps the tag body at 39 characters; a '<' whose '>' lies further away is kept as text.
      if (close != std::string_view::npos && close - i <= 40) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool handled = true;
        Color c;
        float sz;
        if (tag.starts_with("color=") && ParseHexColor(tag.substr(6), c)) {
          flush();
          colors.push_back(c);
        } else if (tag == "/color" && colors.size() > 1) {
          flush();
          colors.pop_back();
        } else if (tag.starts_with("size=") && ParseSize(tag.substr(5), sz)) {
          flush();
          sizes.push_back(sz * tagScale);
        } else if (tag == "/size" && sizes.size() > 1) {
          flush();
          sizes.pop_back();
        } else if (tag == "b") {
          flush();
          ++bold;
        } else if (tag == "/b" && bold > 0) {
          flush();
          --bold;
        } else {
          // Unknown tags, bad values and closing tags with nothing open fall through, and their
          // characters are copied as text.
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    cur += ch;
    ++i;
  }
  flush();
  return out;
}

namespace {

struct Piece {
  std::string text;
  int span;
  bool space;
  float width;
};

struct Block {
  std::vector<TextRun> runs;
  std::vector<float> widths;
  std::vector<float> heights;
  float height = 0;
};

// Measuring and drawing use whole pixels; the floor of 1 keeps a strongly scaled size from
// reaching zero.
int PxSize(float s) { return std::max(1, static_cast<int>(std::lround(s))); }

Block Build(const std::vector<TextSpan>& spans, float scale, const TextLayoutParams& p, const TextMeasure& measure) {
  auto sizeOf = [&](int span) { return static_cast<float>(PxSize(spans[static_cast<size_t>(span)].size * scale)); };
  auto width = [&](const std::string& s, float size) { return measure(s, PxSize(size)).x; };
  auto lineHeight = [&](float size) {
    float h = measure("Ag", PxSize(size)).y;
    return h > 0 ? h : size * 1.17f;
  };

  // Break into lines of pieces (words and spaces).
  std::vector<std::vector<Piece>> lines(1);
  std::vector<float> lineX(1, 0.0f);
  // One entry for each line, used for its height if it ends up without pieces. The three vectors
  // must therefore grow together.
  std::vector<float> emptyLineSize(1, static_cast<float>(PxSize(p.fontSize * scale)));
  bool softStart = false;  // the current line began at a wrap
  const bool wrap = p.wrap && p.box.x > 0;
  for (int si = 0; si < static_cast<int>(spans.size()); ++si) {
    const std::string& t = spans[static_cast<size_t>(si)].text;
    const float size = sizeOf(si);
    size_t i = 0;
    while (i < t.size()) {
      if (t[i] == '\n') {
        lines.emplace_back();
        lineX.push_back(0);
        emptyLineSize.push_back(size);
        softStart = false;
        ++i;
        continue;
      }
      bool sp = t[i] == ' ';
      size_t j = i;
      while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == sp) ++j;
      Piece pc{t.substr(i, j - i), si, sp, 0};
      pc.width = width(pc.text, size);
      i = j;
      auto& line = lines.back();
      // A break needs a word already on the line, so a single word wider than the box stays whole
      // and overflows instead of leaving an empty line before it.
      bool hasWord = false;
      for (auto& q : line) hasWord = hasWord || !q.space;
      if (!sp && wrap && hasWord && lineX.back() + pc.width > p.box.x + 0.01f) {
        while (!line.empty() && line.back().space) line.pop_back();  // no trailing blanks at a soft break
        lines.emplace_back();
        lineX.push_back(0);
        emptyLineSize.push_back(size);
        softStart = true;
      }
      if (sp && softStart && lines.back().empty()) continue;  // no leading blanks after a soft break
      lines.back().push_back(std::move(pc));
      lineX.back() += lines.back().back().width;
    }
  }

  Block b;
  for (size_t li = 0; li < lines.size(); ++li) {
    // Merge same-style neighbours into runs, measured as a whole.
    std::vector<TextRun> runs;
    for (auto& pc : lines[li]) {
      const TextSpan& s = spans[static_cast<size_t>(pc.span)];
      float size = sizeOf(pc.span);
      if (!runs.empty() && runs.back().color == s.color && runs.back().size == size && runs.back().bold == s.bold) {
        runs.back().text += pc.text;
      } else {
        TextRun r;
        r.text = pc.text;
        r.color = s.color;
        r.size = size;
        r.bold = s.bold;
        r.line = static_cast<int>(li);
        runs.push_back(std::move(r));
      }
    }
    float x = 0, ascent = 0, descent = 0;
    for (auto& r : runs) {
      r.x = x;
      // The run is measured again as one string, so the final line width can differ a little from
      // the sum of piece widths used for wrapping.
      r.width = width(r.text, r.size);
      r.height = lineHeight(r.size);
      x += r.width;
      ascent = std::max(ascent, r.height * kAscentShare);
      descent = std::max(descent, r.height * (1 - kAscentShare));
    }
    // A blank line still takes the height of its recorded size, so consecutive newlines keep their
    // spacing.
    if (runs.empty()) {
      float h = lineHeight(emptyLineSize[li]);
      ascent = h * kAscentShare;
      descent = h - ascent;
    }
    // Puts the runs of a line on one baseline. With heights 40 and 20 the ascents are 31.88 and
    // 15.94, so the smaller run starts 15.94 lower.
    for (auto& r : runs) r.y = b.height + ascent - r.height * kAscentShare;
    b.widths.push_back(x);
    b.heights.push_back(ascent + descent);
    b.height += ascent + descent;
    for (auto& r : runs) b.runs.push_back(std::move(r));
  }
  return b;
}

// Half a pixel of slack absorbs rounding in the measured sizes. A word that cannot be wrapped
// fails the width test, so best fit shrinks for it too.
bool Fits(const Block& b, Vec2 box) {
  if (b.height > box.y + 0.5f) return false;
  for (float w : b.widths)
    if (w > box.x + 0.5f) return false;
  return true;
}

}  // namespace

TextLayout LayoutRichText(std::string_view text, const TextLayoutParams& p, const TextMeasure& measure) {
  TextLayout out;
  std::vector<TextSpan> spans = ParseRichText(text, p.color, p.fontSize, p.tagScale);
  // The size test also guards the divisions by fontSize below.
  if (spans.empty() || !measure || !(p.fontSize > 0)) return out;

  float scale = 1;
  Block b = Build(spans, 1, p, measure);
  if (p.bestFit && p.box.x > 0 && p.box.y > 0 && !Fits(b, p.box)) {
    // Largest whole base size that fits; sizes of <size> tags shrink in proportion.
    int hi = PxSize(p.fontSize) - 1, lo = std::max(1, PxSize(std::min(p.minSize, p.fontSize)));
    // Built before the search so there is a result even when nothing fits; the text then overflows
    // at the smallest size.
    Block best = Build(spans, static_cast<float>(lo) / p.fontSize, p, measure);
    float bestScale = static_cast<float>(lo) / p.fontSize;
    while (lo < hi) {
      // Rounds up so that lo = mid makes progress when lo and hi are neighbours. For sizes 10 to
      // 39 the first try is 25, leaving 25 to 39 if it fits and 10 to 24 if not.
      int mid = (lo + hi + 1) / 2;
      float s = static_cast<float>(mid) / p.fontSize;
      Block t = Build(spans, s, p, measure);
      if (Fits(t, p.box)) {
        lo = mid;
        best = std::move(t);
        bestScale = s;
      } else {
        hi = mid - 1;
      }
    }
    b = std::move(best);
    scale = bestScale;
  }

  float blockW = 0;
  for (float w : b.widths) blockW = std::max(blockW, w);
  const float ax = AlignX(p.alignment), ay = AlignY(p.alignment);
  const float top = (p.box.y - b.height) * (1 - ay);
  for (auto& r : b.runs) {
    // Each line is aligned by its own width. With a box width of 0 and an AlignX of 0.5 the lines
    // centre on x 0.
    r.x += (p.box.x - b.widths[static_cast<size_t>(r.line)]) * ax;
    r.y += top;
  }
  out.runs = std::move(b.runs);
  out.lineWidths = std::move(b.widths);
  out.size = {blockW, b.height};
  // Run sizes already include this factor; applying it to them again would shrink the text twice.
  out.scale = scale;
  return out;
}

}  // namespace eng
