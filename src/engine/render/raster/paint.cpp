/*
 * Builds gradient, texture and pattern paints by taking a default paint and setting the fields its
 * kind needs. Both gradient builders hand their stops to SetStops, which leaves at least one,
 * ordered by position.
 */
#include "engine/render/raster/paint.hpp"

#include <algorithm>

namespace eng {

// The first kMaxStops entries as listed are kept, whatever their positions. The stable sort leaves
// equal positions in listed order, so two stops at 0.5 make a hard edge.
void Paint::SetStops(std::initializer_list<GradientStop> s) {
  stopCount = 0;
  for (const GradientStop& st : s) {
    if (stopCount == kMaxStops) break;
    stops[stopCount++] = st;
  }
  std::stable_sort(stops.begin(), stops.begin() + stopCount,
                   [](const GradientStop& a, const GradientStop& b) { return a.pos < b.pos; });
  if (stopCount == 0) stops[stopCount++] = {0, Color{}};
}

Paint Paint::Linear(Vec2 from, Vec2 to, std::initializer_list<GradientStop> s) {
  Paint p;
  p.kind = Kind::Linear;
  p.p0 = from;
  p.p1 = to;
  p.SetStops(s);
  return p;
}

Paint Paint::Radial(Vec2 center, float r, std::initializer_list<GradientStop> s) {
  Paint p;
  p.kind = Kind::Radial;
  p.p0 = center;
  p.radius = r;
  p.SetStops(s);
  return p;
}

Paint Paint::Texture(const RgbaImage& img, const Affine2& localToImage, bool repeat) {
  Paint p;
  p.kind = Kind::Texture;
  p.image = &img;
  p.localToImage = localToImage;
  p.repeat = repeat;
  return p;
}

Paint Paint::Pattern(PatternFn fn) {
  Paint p;
  p.kind = Kind::Pattern;
  p.pattern = std::move(fn);
  return p;
}

}  // namespace eng
