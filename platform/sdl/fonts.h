// Where the game's type comes from: Noto Sans Thai paired with Noto Sans for Latin letters and
// digits, or one TLWG family that has both. Found at run time by their file names in the
// font folders ($QUILLARO_FONTS first, then the XDG data folders), else through fontconfig.
// Emoji come from Debian's Noto Color Emoji when it is there.
#pragma once
#include <string>

namespace q {

struct FontFile {
  std::string path;
  int index = 0;  // face index inside a collection
  bool found() const { return !path.empty(); }
};

struct FontFiles {
  std::string family;             // the Thai family chosen
  FontFile thai_regular, thai_bold;
  FontFile latin_regular, latin_bold;  // empty when the Thai family has Latin letters too
  FontFile emoji;                      // colour emoji; empty when none is installed
  bool found() const { return thai_regular.found(); }
  bool paired() const { return latin_regular.found(); }
};

FontFiles find_font_files();

}  // namespace q
