// The screen fitted into a window or canvas of another shape: as large as fits, centred, with
// bars on the sides that are left over. Plain arithmetic for every front end.
#pragma once

namespace q {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct ScreenPoint {
  float x = 0, y = 0;
};

struct Letterbox {
  PixelRect dest;  // where the screen lands in the window
  double scale = 1;
  static Letterbox fit(int window_w, int window_h, int screen_w, int screen_h);
  // A window point in screen pixels (outside the screen it lands outside 0..w, 0..h).
  ScreenPoint to_screen(double wx, double wy) const;
};

}  // namespace q
