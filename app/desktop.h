// The desktop front end's two entry points, called by app/main.cpp.
#pragma once
#include <string>

#include "app/driver.h"

namespace q {

// The game in an SDL2 window until it ends or the window closes; returns the exit code.
int run_desktop(const Options& options);
// The driver's `shot FILE`: the recorded frame drawn by the desktop renderer, with no window
// and no display, into a 640 x 1136 PNG.
bool photograph_frame(const RecordingRenderer& frame, const std::string& path);
// The headless renderer's pictures (screenshots, canvases) drawn by the same renderer as
// `shot`, as PNG bytes.
std::string rasterise(const RasterJob& job);

}  // namespace q
