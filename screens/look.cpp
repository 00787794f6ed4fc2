/*
 * Turns the screens' text requests into a TextStyle centred both ways and hands it to the text
 * drawing, so a caller gives only the point, the words and what differs.
 */
#include "screens/look.h"

#include "puzzle/text.h"
#include "runtime/game.h"

namespace q::look {
namespace {

// Centred on the point both ways, the middle of the line on it.
TextStyle centred_style(const char* font, Color color = TextStyle{}.color) {
  TextStyle s;
  s.font = font;
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  s.color = color;
  return s;
}

}  // namespace

void centred(Game& g, double x, double y, std::string_view text, const char* font, Color color, double alpha) {
  TextStyle s = centred_style(font, color);
  s.alpha = alpha;
  g.draw_text(x, y, text, s);
}

void panel_text(Game& g, double x, double y, std::string_view text, const char* font, double line_sep,
                double wrap_width) {
  TextStyle s = centred_style(font, kNavy);
  // Only this helper sets line spacing and wrap width; the other two keep the TextStyle defaults.
  s.line_sep = line_sep;
  s.wrap_width = wrap_width;
  g.draw_text(x, y, text, s);
}

void outlined(Game& g, double x, double y, std::string_view text, const char* font) {
  draw_shadowed_text(g, x, y, text, centred_style(font));
}

}  // namespace q::look
