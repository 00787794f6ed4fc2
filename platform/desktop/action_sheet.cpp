/*
 * Lays out, paints and hit-tests a card whose bottom edge stays put while its top rises with its
 * content. card_box() adds up the height, and the other boxes are cut from its result. Nothing is
 * cached, so draw() and button_at() agree as long as both get the same w and h and the public
 * fields do not change in between.
 */
#include "platform/desktop/action_sheet.h"

#include <algorithm>

namespace q {
namespace {
constexpr double kMargin = 32, kGap = 16, kTitleHeight = 56, kLineHeight = 36;
constexpr std::size_t kCharsPerRow = 40;  // fewer than the small print fits across the card

// How many rows a line of small print takes when wrapped at spaces, long words cut, counting
// characters rather than bytes. An over-estimate only leaves a little air.
double rows(const std::string& line) {
  std::size_t rows = 1, used = 0, word = 0;
  auto place = [&] {
    if (word == 0) return;
    // Words of 30 and 15 characters need 30 + 1 + 15 = 46 columns, so the second opens row 2.
    if (used > 0 && used + 1 + word > kCharsPerRow) ++rows, used = 0;
    if (used > 0) ++used;
    while (used + word > kCharsPerRow) word -= kCharsPerRow - used, ++rows, used = 0;
    // A word longer than a row has been cut by now: 90 characters fill two rows and leave 10 here,
    // with rows at 3.
    used += word;
    word = 0;
  };
  for (unsigned char c : line) {
    if (c == ' ') place();
    else if ((c & 0xC0) != 0x80) ++word;
  }
  place();
  return double(rows);
}

double lines_height(const std::vector<std::string>& lines) {
  double h = 0;
  for (const auto& l : lines) h += rows(l) * kLineHeight;
  return h;
}
}

sheet::Box ActionSheet::card_box(int w, int h) const {
  // The button term holds one gap per button, the first of them parting the column from the text
  // above.
  double height = sheet::kPadding * 2 + kTitleHeight + (figure > 0 ? figure + kGap : 0) + lines_height(lines) +
                  (sheet::kButtonHeight + kGap) * double(buttons.size());
  return {kMargin, h - kMargin - height, w - kMargin, h - kMargin};
}

sheet::Box ActionSheet::figure_box(int w, int h) const {
  sheet::Box card = card_box(w, h);
  double top = card.y1 + sheet::kPadding + kTitleHeight;
  return {card.x1 + sheet::kPadding, top, card.x2 - sheet::kPadding, top + figure};
}

std::vector<sheet::Box> ActionSheet::button_boxes(int w, int h) const {
  sheet::Box card = card_box(w, h);
  std::vector<sheet::Box> out;
  // Adding kGap back skips that first gap, so the last button ends exactly kPadding above the
  // card's bottom.
  double y = card.y2 - sheet::kPadding - (sheet::kButtonHeight + kGap) * double(buttons.size()) + kGap;
  for (std::size_t i = 0; i < buttons.size(); ++i, y += sheet::kButtonHeight + kGap)
    out.push_back({card.x1 + sheet::kPadding, y, card.x2 - sheet::kPadding, y + sheet::kButtonHeight});
  return out;
}

void ActionSheet::draw(Renderer& r, int w, int h) const {
  sheet::Box card = card_box(w, h);
  sheet::dimmed_card(r, w, h, card);
  const double cx = (card.x1 + card.x2) / 2, wrap = card.x2 - card.x1 - 2 * sheet::kPadding;
  double y = card.y1 + sheet::kPadding;
  sheet::title(r, cx, y, title, wrap);
  y += kTitleHeight;
  // The space is left blank here; the caller paints into figure_box() after this returns.
  if (figure > 0) y += figure + kGap;
  for (const std::string& line : lines) {
    sheet::body(r, cx, y, line, wrap);
    // Must advance by the same rows() that card_box() counted, or the text would run into the
    // buttons.
    y += rows(line) * kLineHeight;
  }
  auto boxes = button_boxes(w, h);
  for (std::size_t i = 0; i < boxes.size(); ++i) sheet::pill(r, boxes[i], buttons[i], i == 0);
}

int ActionSheet::button_at(double x, double y, int w, int h) const {
  auto boxes = button_boxes(w, h);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].contains(x, y)) return int(i);
  return -1;
}

}  // namespace q
