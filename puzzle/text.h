// The two outlined text looks of the game screen.
#pragma once
#include <string_view>

#include "platform/renderer.h"

namespace q {

class Game;

// Key and slot texts: white at the eight one-pixel offsets, then black, top 28 px above y.
void draw_tile_text(Game& g, double x, double y, std::string_view text, const char* font);
// Gold, level label and clues: black on the four one-pixel diagonals, then white, at (x, y).
void draw_shadowed_text(Game& g, double x, double y, std::string_view text, TextStyle style);

}  // namespace q
