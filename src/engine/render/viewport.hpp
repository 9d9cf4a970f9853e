#pragma once
#include "engine/core/math.hpp"

namespace eng {

// A rectangle in pixels, origin top left.
struct ViewportRect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const ViewportRect&) const = default;
};

// The largest rectangle of the logical screen's aspect that fits, centred, inside an outer
// area (window or canvas); the rest are the black bars.
ViewportRect FitViewport(int outerW, int outerH, int logicalW, int logicalH);

// A point in outer-area pixels (origin top left) to logical screen pixels (origin bottom
// left). Points on the bars are clamped to the screen's edge.
Vec2 OuterToLogical(Vec2 outerPx, const ViewportRect& vp, int logicalW, int logicalH);

// How the logical screen lands on a canvas: canvas = offset + (x * scaleX, (H - y) * scaleY)
// for a logical point (x, y) of a screen H pixels tall.
struct ScreenMapping {
  ViewportRect view;  // covered part of the canvas
  float scaleX = 1, scaleY = 1;
  int logicalW = 1, logicalH = 1;
  Vec2 LogicalToCanvas(Vec2 p) const {
    return {view.x + p.x * scaleX, view.y + (logicalH - p.y) * scaleY};
  }
  // Logical screen pixels (y up) to canvas pixels (y down).
  Affine2 Matrix() const {
    return {scaleX, 0, 0, -scaleY, static_cast<float>(view.x), view.y + logicalH * scaleY};
  }
};
// A canvas within 1% of the logical aspect is covered whole (no one-pixel bars from
// rounding); otherwise the screen is letterboxed inside it.
ScreenMapping MapScreen(int canvasW, int canvasH, int logicalW, int logicalH);

}  // namespace eng
