/*
 * Fits the logical screen into a window or canvas and converts points between them, flipping y on
 * the way because pixels count down and logical coordinates count up.
 */
#include "engine/render/viewport.hpp"

#include <cmath>

namespace eng {

ViewportRect FitViewport(int outerW, int outerH, int logicalW, int logicalH) {
  if (outerW <= 0 || outerH <= 0 || logicalW <= 0 || logicalH <= 0) return {};
  // Compare outerW/outerH with logicalW/logicalH without dividing.
  long long lhs = static_cast<long long>(outerW) * logicalH;
  // Widened to 64 bits so the products cannot overflow. For 800 by 600 in 1920 by 1080, 1152000
  // exceeds 864000: the view is 1440 wide with 240 of bar on either side.
  long long rhs = static_cast<long long>(outerH) * logicalW;
  ViewportRect r;
  if (lhs > rhs) {  // wider than the screen: bars left and right
    r.h = outerH;
    r.w = static_cast<int>(std::lround(static_cast<double>(outerH) * logicalW / logicalH));
    // Keeps at least one pixel at extreme aspects, so OuterToLogical can divide by it.
    r.w = std::clamp(r.w, 1, outerW);
  } else {  // taller: bars top and bottom
    r.w = outerW;
    r.h = static_cast<int>(std::lround(static_cast<double>(outerW) * logicalH / logicalW));
    r.h = std::clamp(r.h, 1, outerH);
  }
  r.x = (outerW - r.w) / 2;
  r.y = (outerH - r.h) / 2;
  return r;
}

Vec2 OuterToLogical(Vec2 p, const ViewportRect& vp, int logicalW, int logicalH) {
  if (vp.w <= 0 || vp.h <= 0) return {};
  float u = Clamp01((p.x - vp.x) / static_cast<float>(vp.w));
  float v = Clamp01((p.y - vp.y) / static_cast<float>(vp.h));
  return {u * logicalW, (1.0f - v) * logicalH};
}

ScreenMapping MapScreen(int canvasW, int canvasH, int logicalW, int logicalH) {
  ScreenMapping m;
  // Sizes of zero or less become 1, since the aspect and the scales divide by them.
  m.logicalW = logicalW > 0 ? logicalW : 1;
  m.logicalH = logicalH > 0 ? logicalH : 1;
  if (canvasW <= 0 || canvasH <= 0) return m;
  double canvasAspect = static_cast<double>(canvasW) / canvasH;
  double screenAspect = static_cast<double>(m.logicalW) / m.logicalH;
  if (std::fabs(canvasAspect / screenAspect - 1.0) <= 0.01)
    m.view = {0, 0, canvasW, canvasH};
  else
    m.view = FitViewport(canvasW, canvasH, m.logicalW, m.logicalH);
  // Each axis has its own scale, as a canvas covered whole may be slightly off the aspect.
  m.scaleX = static_cast<float>(m.view.w) / m.logicalW;
  m.scaleY = static_cast<float>(m.view.h) / m.logicalH;
  return m;
}

}  // namespace eng
