/*
 * Outlines text by drawing shifted copies in one colour and the face in the other. The face must
 * come last, or the copies would cover it.
 */
#include "puzzle/text.h"

#include "runtime/game.h"

namespace q {

void draw_tile_text(Game& g, double x, double y, std::string_view text, const char* font) {
  // An open slot passes an empty text here, which saves nine draws.
  if (text.empty()) return;
  TextStyle st;
  st.font = font;
  st.halign = HAlign::center;
  st.valign = VAlign::top;
  st.line_sep = 1;
  st.wrap_width = 100;
  st.color = kWhite;
  const double top = y - 28;
  static constexpr int kOffsets[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& o : kOffsets) g.draw_text(x + o[0], top + o[1], text, st);
  st.color = kBlack;
  g.draw_text(x, top, text, st);
}

// The style is a copy, so its colour can be overwritten without touching the caller's.
void draw_shadowed_text(Game& g, double x, double y, std::string_view text, TextStyle style) {
  style.color = kBlack;
  static constexpr int kDiagonals[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& o : kDiagonals) g.draw_text(x + o[0], y + o[1], text, style);
  style.color = kWhite;
  g.draw_text(x, y, text, style);
}

}  // namespace q
