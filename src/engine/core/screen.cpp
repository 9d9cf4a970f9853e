/*
 * Holds one global screen size; SetSize ignores sizes that are not positive.
 */
#include "engine/core/screen.hpp"

namespace eng {
namespace {
int g_w = 1080, g_h = 1920;
}
int Screen::width() { return g_w; }
int Screen::height() { return g_h; }
void Screen::SetSize(int w, int h) {
  if (w > 0 && h > 0) { g_w = w; g_h = h; }
}
}  // namespace eng
