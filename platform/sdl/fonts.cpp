#include "platform/sdl/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace q {
namespace {

struct Family {
  const char* thai;
  const char* latin;  // nullptr: the Thai family carries Latin letters and digits
  // The files of its regular and bold faces as Debian's font packages name them.
  const char* thai_files[2];
  const char* latin_files[2];
};
// In order of preference; the TLWG families cover Latin as well.
constexpr Family kFamilies[] = {
    {"Noto Sans Thai", "Noto Sans", {"NotoSansThai-Regular.ttf", "NotoSansThai-Bold.ttf"},
     {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf"}},
    {"Loma", nullptr, {"Loma.ttf", "Loma-Bold.ttf"}, {}},
    {"Garuda", nullptr, {"Garuda.ttf", "Garuda-Bold.ttf"}, {}},
    {"Waree", nullptr, {"Waree.ttf", "Waree-Bold.ttf"}, {}},
    {"Umpush", nullptr, {"Umpush.ttf", "Umpush-Bold.ttf"}, {}},
    {"Sawasdee", nullptr, {"Sawasdee.ttf", "Sawasdee-Bold.ttf"}, {}},
};

// The font folders of the XDG base directories, $QUILLARO_FONTS first.
std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> out;
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  if (std::string dir = env("QUILLARO_FONTS"); !dir.empty()) out.push_back(dir);
  std::string home = env("HOME");
  std::string data_home = env("XDG_DATA_HOME");
  if (data_home.empty() && !home.empty()) data_home = home + "/.local/share";
  if (!data_home.empty()) out.push_back(std::filesystem::path(data_home) / "fonts");
  if (!home.empty()) out.push_back(std::filesystem::path(home) / ".fonts");
  std::string dirs = env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";  // the XDG base-directory default
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) out.push_back(std::filesystem::path(dirs.substr(start, end - start)) / "fonts");
    start = end + 1;
  }
  return out;
}

// Every font file under the font folders by file name; an earlier folder wins.
std::map<std::string, std::string> font_files_by_name() {
  std::map<std::string, std::string> out;
  for (const auto& root : font_folders()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) continue;
    std::map<std::string, std::string> here;  // sorted paths: the same answer on every run
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it.depth() > 4) it.disable_recursion_pending();
      std::string ext = it->path().extension().string();
      if (ext != ".ttf" && ext != ".otf") continue;
      std::string name = it->path().filename().string(), path = it->path().string();
      if (!here.count(name) || path < here[name]) here[name] = path;
    }
    for (auto& [name, path] : here) out.emplace(name, path);
  }
  return out;
}

FontFiles from_files(const Family& fam, const std::map<std::string, std::string>& files) {
  auto get = [&](const char* name) -> FontFile {
    auto it = name ? files.find(name) : files.end();
    return it == files.end() ? FontFile{} : FontFile{it->second, 0};
  };
  FontFiles out;
  out.family = fam.thai;
  out.thai_regular = get(fam.thai_files[0]);
  out.thai_bold = get(fam.thai_files[1]);
  if (!out.thai_regular.found()) return {};
  if (!out.thai_bold.found()) out.thai_bold = out.thai_regular;
  if (fam.latin) {
    out.latin_regular = get(fam.latin_files[0]);
    out.latin_bold = get(fam.latin_files[1]);
    if (!out.latin_regular.found()) return {};  // Thai alone would draw digits as boxes
    if (!out.latin_bold.found()) out.latin_bold = out.latin_regular;
  }
  return out;
}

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

namespace {
constexpr const char* kEmojiFile = "NotoColorEmoji.ttf";

FontFiles text_font_files(const std::map<std::string, std::string>& files) {
  for (const Family& fam : kFamilies)
    if (FontFiles f = from_files(fam, files); f.found()) return f;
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
}  // namespace

FontFiles find_font_files() {
  // Known file names in the font folders first: quick, and fontconfig's configuration is
  // parsed only on systems that name their fonts otherwise.
  auto files = font_files_by_name();
  FontFiles out = text_font_files(files);
  if (!out.found()) return out;
  if (auto it = files.find(kEmojiFile); it != files.end()) out.emoji = {it->second, 0};
  return out;
}

}  // namespace q
