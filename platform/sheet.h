// The look every card drawn over the game shares (dialogs, sign-in, share and advert
// stand-ins): a dimmed screen, a cream card with rounded corners, buttons as pills.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "platform/renderer.h"

namespace q::sheet {

struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool contains(double x, double y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

// The language the sheets speak: Thai while the game's `land` is "th", English otherwise.
// The front end points `thai` at the game once there is one; until then, English.
struct Language {
  std::function<bool()> thai;
  bool is_thai() const { return thai && thai(); }
  std::string say(std::string_view th, std::string_view en) const { return std::string(is_thai() ? th : en); }
};

inline constexpr Color kScrim{0, 0, 0, 150};
inline constexpr Color kCard{0xF6, 0xF0, 0xE1, 255};
inline constexpr Color kShadow{0, 0, 0, 70};
inline constexpr Color kInk{0x24, 0x37, 0x5F, 255};
inline constexpr Color kPrimary{0xE8, 0x5D, 0x3F, 255};
inline constexpr Color kField{255, 255, 255, 255};
inline constexpr Color kPlaceholder{0x24, 0x37, 0x5F, 110};  // ink, faded: never taken for typed text
inline constexpr double kRadius = 24, kPillRadius = 40, kPadding = 32, kButtonHeight = 80;

void scrim(Renderer& r, int w, int h);
void card(Renderer& r, const Box& b);
// The two together, the card on the dimmed screen: what the card hides is not dimmed.
void dimmed_card(Renderer& r, int w, int h, const Box& b);
// Primary pills are coral with white text; the others are outlined in ink on the card.
void pill(Renderer& r, const Box& b, std::string_view label, bool primary);
// Text in the label size (title) or the small print size, centred on cx, its top at y.
void title(Renderer& r, double cx, double y, std::string_view text, double wrap);
void body(Renderer& r, double cx, double y, std::string_view text, double wrap);
// A one-line text field: the text's end and the caret stay in view however long it grows;
// an empty field shows its placeholder, faded. `reserve_end` px at its end stay free (a count).
void field(Renderer& r, const Box& b, std::string_view before_caret, std::string_view after_caret,
           std::string_view placeholder, double reserve_end = 0);

}  // namespace q::sheet
