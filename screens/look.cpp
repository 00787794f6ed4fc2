#include "screens/look.h"

#include "runtime/game.h"

namespace q::look {

void centred(Game& g, double x, double y, std::string_view text, const char* font, Color color, double alpha) {
  TextStyle s;
  s.font = font;
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  s.color = color;
  s.alpha = alpha;
  g.draw_text(x, y, text, s);
}

void outlined(Game& g, double x, double y, std::string_view text, const char* font) {
  static constexpr int kDiagonals[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& d : kDiagonals) centred(g, x + d[0], y + d[1], text, font, kBlack);
  centred(g, x, y, text, font, kWhite);
}

}  // namespace q::look
