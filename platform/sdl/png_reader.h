// PNG pictures from outside the game (avatars) decoded with bounded work: at most the rows
// the header announces are inflated, and the ancillary chunks are skipped within libpng's
// own limits, so a small file that unpacks to far more costs no more than its own bytes.
#pragma once
#include <SDL2/SDL.h>

#include <string_view>

namespace q {

// An ARGB8888 surface, or nullptr for anything that is not a whole PNG of at most
// max_side pixels a side.
SDL_Surface* read_png_bounded(std::string_view png, int max_side);

}  // namespace q
