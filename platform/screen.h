// The game's screen, portrait: rooms, hit-tests, sheets, screenshots and the share image are
// all laid out in these pixels, whatever the window or canvas shows them at.
#pragma once

namespace q {

inline constexpr int kScreenWidth = 640, kScreenHeight = 1136;

}  // namespace q
