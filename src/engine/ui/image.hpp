#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/raster/rgba_image.hpp"
#include "engine/ui/graphic.hpp"

namespace eng {

// A rounded box or a named art function of the ArtRegistry, with optional gradient, outline,
// chunky bottom edge ("shadow") and partial fill.
class Image : public Graphic {
  SF_COMPONENT(Image)
 public:
  enum class Gradient { None, Vertical, Horizontal };
  enum class FillMethod { None, Horizontal, Vertical, Radial360 };

  std::string sprite;          // art name; empty = a plain rounded rectangle
  float cornerRadius = 16;
  Color outlineColor{0.08f, 0.06f, 0.15f, 1};
  float outlineWidth = 0;
  Color gradientColor{1, 1, 1, 1};  // bottom (vertical) or right (horizontal); `color` is the other end
  Gradient gradient = Gradient::None;
  bool shadow = false;         // darker bottom edge and a soft drop shadow
  bool gloss = false;          // light band over the upper half
  FillMethod fillMethod = FillMethod::None;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool preserveAspect = false;
  float spriteAspect = 1;      // width / height kept when preserveAspect is set

  Image() { raycastTarget = true; }
  void DrawWidget(UiDrawContext& ctx, const WidgetFrame& frame) override;
  // Art marked opaque, whole and at opacity 1.
  bool PaintsRectOpaque(float groupAlpha) const override;
  // Depth of the bottom edge drawn under a shadowed image, in logical pixels.
  static float LipDepth(float height);
  // 0..1 visibility of a local point under the fill settings; pixelsPerUnit softens the edge.
  float FillMask(Vec2 local, const Rect& r, float pixelsPerUnit) const;
  // Drawn rect after preserveAspect.
  Rect DrawRect(const Rect& r) const;
  bool partiallyFilled() const { return fillMethod != FillMethod::None && fillAmount < 0.9999f; }
  void OnDisable() override { card_.reset(); }

 private:
  // The plain card (shadow, lip, face, gloss) of a whole, opaque image drawn once and copied
  // while nothing that shows has changed, so a still panel costs a copy a frame instead of its
  // shapes. Dropped when the image is switched off.
  struct Card {
    std::vector<float> key;
    RgbaImage pixels;
    int x = 0, y = 0;  // device offset of the picture from the whole-pixel translation
  };
  std::unique_ptr<Card> card_;
  void DrawCard(Canvas& cv, const Affine2& dev, const Rect& r, float ppu, Color top, Color other) const;

  bool DrawCachedCard(Canvas& cv, const Affine2& dev, const Rect& r, float ppu, Color top, Color other);
};

}  // namespace eng
