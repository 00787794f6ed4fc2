#include "platform/sdl/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

namespace q {
namespace {

struct Family {
  const char* thai;
  const char* latin;  // nullptr: the Thai family carries Latin letters and digits
};
// In order of preference; the TLWG families cover Latin as well.
constexpr Family kFamilies[] = {
    {"Noto Sans Thai", "Noto Sans"}, {"Loma", nullptr}, {"Garuda", nullptr},
    {"Waree", nullptr},              {"Umpush", nullptr}, {"Sawasdee", nullptr},
};

FcConfig* config() {
  // fontconfig's configuration is loaded once per process; it stays reachable until exit.
  static FcConfig* cfg = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    if (const char* dir = std::getenv("QUILLARO_FONTS"); c && dir && *dir)
      FcConfigAppFontAddDir(c, reinterpret_cast<const FcChar8*>(dir));
    return c;
  }();
  return cfg;
}

bool under(const std::string& path, const char* dir) {
  if (!dir || !*dir) return false;
  std::string d = dir;
  if (d.back() != '/') d += '/';
  return path.compare(0, d.size(), d) == 0;
}

FontFile find_face(const char* family, int weight) {
  FcConfig* cfg = config();
  if (!cfg) return {};
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, weight);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(cfg, pat, os);
  FontFile best;
  const char* override_dir = std::getenv("QUILLARO_FONTS");
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // Bitmap-only and Type 1 fonts cannot be shaped by SDL_ttf the same way; skip them.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        std::string(reinterpret_cast<char*>(format)) != "TrueType" &&
        std::string(reinterpret_cast<char*>(format)) != "CFF")
      continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    FontFile f{reinterpret_cast<char*>(file), index};
    if (under(f.path, override_dir)) {
      best = f;
      break;
    }
    if (!best.found() || f.path < best.path) best = f;  // the same answer on every run
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return best;
}

}  // namespace

FontFiles find_font_files() {
  for (const Family& fam : kFamilies) {
    FontFiles out;
    out.family = fam.thai;
    out.thai_regular = find_face(fam.thai, FC_WEIGHT_REGULAR);
    if (!out.thai_regular.found()) continue;
    out.thai_bold = find_face(fam.thai, FC_WEIGHT_BOLD);
    if (!out.thai_bold.found()) out.thai_bold = out.thai_regular;
    if (fam.latin) {
      out.latin_regular = find_face(fam.latin, FC_WEIGHT_REGULAR);
      if (!out.latin_regular.found()) continue;  // Thai alone would draw digits as boxes
      out.latin_bold = find_face(fam.latin, FC_WEIGHT_BOLD);
      if (!out.latin_bold.found()) out.latin_bold = out.latin_regular;
    }
    return out;
  }
  return {};
}

}  // namespace q
