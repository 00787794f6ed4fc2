#include "screens/look.h"

#include "puzzle/text.h"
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
  TextStyle s;
  s.font = font;
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  draw_shadowed_text(g, x, y, text, s);
}

}  // namespace q::look
