// Text for the desktop renderer: the game's eight fonts by name, shaped Thai (HarfBuzz through
// SDL_ttf), runs split between the Thai font and its Latin partner on one baseline, "#" line
// breaks, wrapping at Thai word boundaries (libthai) and at spaces, and rasterising a laid-out
// block into one white surface that the renderer tints.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_table.h"
#include "platform/renderer.h"
#include "platform/sdl/fonts.h"

typedef struct _ThBrk ThBrk;

namespace q {

struct Face {
  TTF_Font* thai = nullptr;
  TTF_Font* latin = nullptr;  // nullptr when the Thai font carries Latin too
  TTF_Font* emoji = nullptr;  // colour bitmaps at their one size, scaled by emoji_scale
  double emoji_scale = 1;
  int ascent = 0, descent = 0;  // the larger of the two fonts; descent is positive
  int line_skip = 0;
};

struct TextRun {
  TTF_Font* font = nullptr;
  std::string text;
  int x = 0, width = 0;  // within its line
  double scale = 1;      // emoji bitmaps are drawn smaller than their font's one size
};

struct TextLine {
  std::vector<TextRun> runs;
  int width = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  int width = 0;      // the widest line
  int height = 0;     // first line's top to the last line's bottom
  int ascent = 0;     // baseline of the first line below the top
  int line_step = 0;  // top of one line to the top of the next
  bool empty() const;
};

class TextEngine {
 public:
  // Opens every font of kFontSpecs at `scale` device pixels per screen pixel; ok() tells
  // whether any could be found.
  explicit TextEngine(double scale = 1);
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  bool ok() const { return ok_; }
  const FontFiles& files() const { return files_; }
  // Opens the fonts again at another scale; layouts are then in those pixels.
  void set_scale(double scale);
  double scale() const { return scale_; }
  // The face of a game font; an unknown name falls back to font_ui.
  const Face* face(const std::string& font) const;

  TextLayout layout(const Face& face, std::string_view text, double line_sep, double wrap_width) const;
  // White glyphs on transparent, every line aligned within the block; nullptr for no pixels.
  SDL_Surface* rasterise(const TextLayout& layout, HAlign align) const;
  // Where the block's anchor lies from its left edge for an alignment.
  static int anchor_x(const TextLayout& layout, HAlign align);

  // Characters of a line that its run's font has no glyph for (drawn as empty boxes).
  int missing_glyphs(const TextLine& line) const;

 private:
  TextLine shape_line(const Face& face, std::string_view line) const;
  std::vector<std::string_view> wrap(const Face& face, std::string_view paragraph, double width) const;
  std::vector<std::size_t> break_points(std::string_view paragraph) const;
  int measure(const Face& face, std::string_view text) const;
  ThBrk* breaker() const;
  void open_faces();
  void close_faces();

  bool ok_ = false;
  double scale_ = 1;
  FontFiles files_;
  std::vector<TTF_Font*> opened_;
  std::map<std::string, Face> faces_;
  mutable ThBrk* breaker_ = nullptr;
  mutable bool breaker_tried_ = false;
};

// [UTF-8] Decodes one code point at s[i] and advances i; a malformed byte reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i);

// The text as it is drawn: control characters (NUL included) take no room and show nothing,
// so text from outside neither draws boxes nor ends early. "#" still breaks lines.
std::string drawable_text(std::string_view s);

}  // namespace q
