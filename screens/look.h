// The screens' share of the game's one visual language: palette, type and the text helpers
// every screen of this folder draws with.
#pragma once
#include <string_view>

#include "platform/renderer.h"

namespace q {

class Game;

namespace look {

inline constexpr Color kCream{0xF6, 0xF0, 0xE1, 255};
inline constexpr Color kNavy{0x24, 0x37, 0x5F, 255};
inline constexpr Color kGold{0xF2, 0xC1, 0x4E, 255};

inline constexpr std::string_view kName = "Quillaro";
inline constexpr std::string_view kTagline = "ทายคำจากสามคำใบ้";

// Centred text at (x, y), middle of the line on y.
void centred(Game& g, double x, double y, std::string_view text, const char* font, Color color, double alpha = 1);

// Navy text on a cream panel: centred on (x, y) and wrapped to the panel's width.
void panel_text(Game& g, double x, double y, std::string_view text, const char* font, double line_sep,
                double wrap_width);

// Four black copies on the one-pixel diagonals, then the white text on top.
void outlined(Game& g, double x, double y, std::string_view text, const char* font);

}  // namespace look
}  // namespace q
