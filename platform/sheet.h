// The look every card drawn over the game shares (dialogs, sign-in, share and advert
// stand-ins): a dimmed screen, a cream card with rounded corners, buttons as pills.
#pragma once
#include <algorithm>
#include <string_view>

#include "platform/renderer.h"

namespace q::sheet {

struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool contains(double x, double y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

inline constexpr Color kScrim{0, 0, 0, 150};
inline constexpr Color kCard{0xF6, 0xF0, 0xE1, 255};
inline constexpr Color kShadow{0, 0, 0, 70};
inline constexpr Color kInk{0x24, 0x37, 0x5F, 255};
inline constexpr Color kPrimary{0xE8, 0x5D, 0x3F, 255};
inline constexpr Color kField{255, 255, 255, 255};
inline constexpr double kRadius = 24, kPillRadius = 40, kPadding = 32, kButtonHeight = 80;

void scrim(Renderer& r, int w, int h);
void card(Renderer& r, const Box& b);
// Primary pills are coral with white text; the others are outlined in ink on the card.
void pill(Renderer& r, const Box& b, std::string_view label, bool primary);
// Text in the label size (title) or the small print size, centred on cx, its top at y.
void title(Renderer& r, double cx, double y, std::string_view text, double wrap);
void body(Renderer& r, double cx, double y, std::string_view text, double wrap);

}  // namespace q::sheet
