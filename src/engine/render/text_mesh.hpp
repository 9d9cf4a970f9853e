#pragma once
#include <string>

#include "engine/render/renderer.hpp"

namespace eng {

// Text on an object in the world (numbers on pins, labels): bold, upright in the object's
// frame, crisp at any zoom (rasterized at the size it lands on screen).
class TextMesh : public Renderer {
  SF_COMPONENT(TextMesh)
 public:
  // Which point of the text block sits on the object.
  enum class Anchor { Center = 0, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

  std::string text;  // nothing is drawn until it is given a text
  float fontSize = 1;  // world units of line height
  Color outlineColor{0.08f, 0.06f, 0.15f, 1};
  float outlineWidth = 0;  // world units
  Anchor anchor = Anchor::Center;

  void SetText(std::string t) { text = std::move(t); }
  void Draw(RenderContext& ctx) override;
};

using TextAnchor = TextMesh::Anchor;

}  // namespace eng
