#pragma once

namespace eng {

// The logical screen the game lays out against: 9:16 portrait, 1080x1920 reference pixels,
// origin at the bottom left. The window letterboxes it; tests may set other sizes.
struct Screen {
  static int width();
  static int height();
  static void SetSize(int w, int h);
};

}  // namespace eng
