// Image metrics: every image has a size, an origin and a number of frames. The game logic
// needs them for hit-testing; the front ends draw the art under the same names.
#pragma once
#include <span>
#include <string_view>

namespace q {

struct Sprite {
  std::string_view name;
  int frames;
  int width, height;
  int origin_x, origin_y;
};

// The game's image table (art/sprites.cpp).
std::span<const Sprite> sprite_table();
const Sprite* find_sprite(std::string_view name);

}  // namespace q
