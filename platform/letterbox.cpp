/*
 * Scales a screen uniformly to the tighter window axis, and maps window points back through the
 * same offset and scale.
 */
#include "platform/letterbox.h"

#include <algorithm>
#include <cmath>

namespace q {

Letterbox Letterbox::fit(int window_w, int window_h, int screen_w, int screen_h) {
  Letterbox lb;
  if (window_w <= 0 || window_h <= 0 || screen_w <= 0 || screen_h <= 0) return lb;
  // A 1000x600 window and a 400x300 screen give min(2.5, 2) = 2, so w is 800 and dest.x is 100.
  lb.scale = std::min(double(window_w) / screen_w, double(window_h) / screen_h);
  int w = int(std::lround(screen_w * lb.scale)), h = int(std::lround(screen_h * lb.scale));
  lb.dest = PixelRect{(window_w - w) / 2, (window_h - h) / 2, w, h};
  return lb;
}

ScreenPoint Letterbox::to_screen(double wx, double wy) const {
  if (scale <= 0) return ScreenPoint{float(wx), float(wy)};
  return ScreenPoint{float((wx - dest.x) / scale), float((wy - dest.y) / scale)};
}

}  // namespace q
