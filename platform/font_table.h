// The game's fonts by name: each front end draws them in Noto Sans Thai paired with Noto Sans.
#pragma once

namespace q {

struct FontSpec {
  const char* name;
  int px;  // em size in screen pixels
  bool bold;
};
// The type scale: tiles 44 px, labels and clues 30 px, small print 22 px. The list font is a
// little smaller, so a row's text, set 20 px below its top, ends inside its 60 px band.
inline constexpr FontSpec kFontSpecs[] = {
    {"font_game", 44, true}, {"font_key", 44, true}, {"font_gold", 30, true},   {"font3", 30, true},
    {"font1", 44, true},     {"font_list", 26, false}, {"font_ui", 30, true}, {"font_small", 22, false},
    // The clue panel: each clue must fit one 400 px line (tests/sdl/text_test.cpp holds it).
    {"font_clue", 26, true},
};

}  // namespace q
