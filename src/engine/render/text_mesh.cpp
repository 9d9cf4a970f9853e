/*
 * Draws single or multi-line text in an object's frame. Draw rejects empty or out-of-view text
 * before it asks for the font, then turns the local frame y down and converts the line height into
 * the font's own size. A single line leaves anchoring to the canvas; several lines are placed one
 * by one from a computed block top.
 */
#include "engine/render/text_mesh.hpp"

#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/raster/font.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

const ComponentType& TextMesh::Type() {
  static ComponentType& t = []() -> ComponentType& {
    Describe<TextMesh> d("TextMesh");
    RendererFields(d)
        .Field("text", &TextMesh::text)
        .Field("fontSize", &TextMesh::fontSize, 0, 1e4)
        .Field("outlineColor", &TextMesh::outlineColor)
        .Field("outlineWidth", &TextMesh::outlineWidth, 0, 1e4)
        .Field("anchor", &TextMesh::anchor, 0, 8);
    return d.type();
  }();
  return t;
}

namespace {

// Fractions of the text block with y down: 0 is left or top, 1 right or bottom. The last return
// catches numbers outside the enum.
Vec2 AnchorPoint(TextMesh::Anchor a) {
  switch (a) {
    case TextMesh::Anchor::Center: return {0.5f, 0.5f};
    case TextMesh::Anchor::Left: return {0, 0.5f};
    case TextMesh::Anchor::Right: return {1, 0.5f};
    case TextMesh::Anchor::Top: return {0.5f, 0};
    case TextMesh::Anchor::Bottom: return {0.5f, 1};
    case TextMesh::Anchor::TopLeft: return {0, 0};
    case TextMesh::Anchor::TopRight: return {1, 0};
    case TextMesh::Anchor::BottomLeft: return {0, 1};
    case TextMesh::Anchor::BottomRight: return {1, 1};
  }
  return {0.5f, 0.5f};
}

// Line height of the face per unit of font size (the face's ascent plus descent).
float LineHeightPerEm(Font& font) {
  static Font* measured = nullptr;
  static float ratio = 1.17f;
  // Measured again only when another font comes in. If the measurement has no height, the previous
  // ratio stays, 1.17 at first.
  if (measured != &font) {
    measured = &font;
    Vec2 m = font.Measure("0", 100);
    if (m.y > 0) ratio = m.y / 100.0f;
  }
  return ratio;
}

}  // namespace

void TextMesh::Draw(RenderContext& ctx) {
  // Written as a negation so that NaN is rejected too.
  if (text.empty() || !(fontSize > 0)) return;
  Affine2 model = RenderMatrix(ctx);
  float scale = std::max(std::hypot(model.a, model.b), std::hypot(model.c, model.d));
  // A generous guess at the length, one font size per byte plus one: "abc" at size 1 gives 4. It
  // uses the full length, not half, because an edge anchor puts all the text on one side.
  float reach = fontSize * (static_cast<float>(text.size()) + 1) * scale;
  if (!ctx.Visible({model.tx, model.ty}, reach)) return;

  Font& font = ctx.system.font();
  if (!font.Ok()) return;
  Canvas& c = ctx.canvas;
  // Local frame with y down, so the text image is upright.
  c.SetTransform(ctx.view * model * Affine2{1, 0, 0, -1, 0, 0});
  c.SetOpacity(Clamp01(color.a));
  Font::Style style;
  style.color = color.WithAlpha(1);
  style.outlineColor = outlineColor;
  style.outline = outlineWidth;
  style.anchor = AnchorPoint(anchor);
  float em = fontSize / LineHeightPerEm(font);

  // Lines stack around the anchor like one block.
  int lines = 1;
  for (char ch : text) lines += ch == '\n';
  if (lines == 1) {
    c.DrawText(font, text, {0, 0}, em, style);
    return;
  }
  // Three centred lines of size 1 start at -1.5, with tops at -1.5, -0.5 and 0.5.
  float blockTop = -style.anchor.y * fontSize * static_cast<float>(lines);
  size_t start = 0;
  for (int i = 0; i < lines; ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Font::Style ls = style;
    // blockTop already holds the vertical anchor; the horizontal one still aligns each line by
    // itself.
    ls.anchor.y = 0;
    c.DrawText(font, std::string_view(text).substr(start, end - start), {0, blockTop + fontSize * static_cast<float>(i)},
               em, ls);
    start = end + 1;
  }
}

}  // namespace eng
