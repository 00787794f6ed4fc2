// The desktop game as the window tests start and touch it.
#pragma once
#include <SDL2/SDL.h>

#include <memory>

#include "app/desktop_app.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {

// A started game in a window on the offscreen driver, saving into `dir`, with the fixed seed.
inline std::unique_ptr<Desktop> started_desktop(const TempDir& dir, WindowSize size, Options o = {}) {
  o.save_dir = dir.path;
  o.seed_given = true;
  auto desktop = std::make_unique<Desktop>(o, size);
  desktop->start();
  return desktop;
}

// A left click at window pixel (x, y) from mouse `which`, a frame after the press and after the release.
inline void click_window(Desktop& desktop, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button = {SDL_MOUSEBUTTONDOWN, 0, 0, which, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, x, y};
  desktop.handle(e);
  desktop.frame();
  e.type = SDL_MOUSEBUTTONUP;
  e.button = {SDL_MOUSEBUTTONUP, 0, 0, which, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, x, y};
  desktop.handle(e);
  desktop.frame();
}

}  // namespace q::test
