// [SECTION] code points  [SECTION] fonts  [SECTION] runs  [SECTION] wrapping  [SECTION] layout
#include "platform/sdl/text.h"

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#if !SDL_TTF_VERSION_ATLEAST(2, 20, 2)
// SDL_ttf 2.20.0 and 2.20.1 export this without declaring it in their header.
extern "C" int TTF_SetFontScriptName(TTF_Font* font, const char* script);
#endif

namespace q {

// [SECTION] code points

char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
    ++i;
    return U'\uFFFD';
  }
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return U'\uFFFD';
  return cp;
}

std::string drawable_text(std::string_view s) {
  auto control = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    if (!control(next_code_point(s, i))) out.append(s, at, i - at);
  }
  return out;
}

namespace {

bool is_thai(char32_t c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || (c >= 0x200B && c <= 0x200D); }
// Marks that sit on the letter before them: a line never starts with one.
bool clings_to_previous(char32_t c) {
  return c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E3A) || (c >= 0x0E45 && c <= 0x0E4E) ||
         (c >= 0x0300 && c <= 0x036F);
}
// Leading vowels are written before the consonant they follow in speech: never end a line.
bool leads_next(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }
bool is_line_break(char c) { return c == '#'; }
// Pictographs, and what joins them into one emoji: zero-width joiner, variation selectors,
// skin tones, keycaps and tags.
bool is_pictograph(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }
bool joins_emoji(char32_t c) {
  return c == 0x200D || c == 0xFE0F || c == 0xFE0E || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// A smooth smaller copy of a rendered run; the original is freed.
SDL_Surface* scaled(SDL_Surface* src, double scale) {
  int w = std::max(1, int(std::lround(src->w * scale))), h = std::max(1, int(std::lround(src->h * scale)));
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(src);
  if (!argb) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out && SDL_SoftStretchLinear(argb, nullptr, out, nullptr) != 0) {
    SDL_FreeSurface(out);
    out = nullptr;
  }
  SDL_FreeSurface(argb);
  return out;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// [SECTION] fonts

TextEngine::TextEngine(double scale) : scale_(scale) {
  if (TTF_Init() != 0) return;
  files_ = find_font_files();
  open_faces();
}

void TextEngine::set_scale(double scale) {
  if (scale == scale_ || !TTF_WasInit()) return;
  scale_ = scale;
  close_faces();
  open_faces();
}

void TextEngine::close_faces() {
  for (TTF_Font* f : opened_) TTF_CloseFont(f);
  opened_.clear();
  faces_.clear();
  ok_ = false;
}

void TextEngine::open_faces() {
  constexpr int kEmojiOpenPx = 109;  // Noto Color Emoji's one bitmap size
  if (!files_.found()) return;
  std::map<std::tuple<std::string, int, int>, TTF_Font*> open;
  auto font = [&](const FontFile& f, int px) -> TTF_Font* {
    auto key = std::make_tuple(f.path, f.index, px);
    if (auto it = open.find(key); it != open.end()) return it->second;
    TTF_Font* t = TTF_OpenFontIndex(f.path.c_str(), px, f.index);
    if (t) {
      // Without the script, HarfBuzz does not reorder Thai marks: the tone mark of "น้ำ"
      // would land on the circle of "ำ".
      TTF_SetFontScriptName(t, "Thai");
      TTF_SetFontHinting(t, TTF_HINTING_LIGHT);
      opened_.push_back(t);
    }
    open[key] = t;
    return t;
  };
  for (const FontSpec& spec : kFontSpecs) {
    Face face;
    int px = std::max(1, int(std::lround(spec.px * scale_)));
    face.thai = font(spec.bold ? files_.thai_bold : files_.thai_regular, px);
    if (!face.thai) continue;
    if (files_.paired()) face.latin = font(spec.bold ? files_.latin_bold : files_.latin_regular, px);
    face.ascent = TTF_FontAscent(face.thai);
    face.descent = -TTF_FontDescent(face.thai);
    face.line_skip = TTF_FontLineSkip(face.thai);
    if (face.latin) {
      face.ascent = std::max(face.ascent, TTF_FontAscent(face.latin));
      face.descent = std::max(face.descent, -TTF_FontDescent(face.latin));
      face.line_skip = std::max(face.line_skip, TTF_FontLineSkip(face.latin));
    }
    // The colour emoji font has one bitmap size whatever size is asked for: open it once and
    // draw its glyphs about as tall as a capital plus a little.
    if (files_.emoji.found()) face.emoji = font(files_.emoji, kEmojiOpenPx);
    if (face.emoji && TTF_FontHeight(face.emoji) > 0)
      face.emoji_scale = 1.1 * px / TTF_FontHeight(face.emoji);
    faces_[spec.name] = face;
  }
  ok_ = faces_.count("font_ui") > 0;
}

ThBrk* TextEngine::breaker() const {
  // libthai's dictionary takes a few milliseconds to load: not before the first Thai wrap.
  if (!breaker_tried_) {
    breaker_tried_ = true;
    breaker_ = th_brk_new(nullptr);  // nullptr without the dictionary: spaces only
  }
  return breaker_;
}

TextEngine::~TextEngine() {
  if (breaker_) th_brk_delete(breaker_);
  close_faces();
  if (TTF_WasInit()) TTF_Quit();
}

const Face* TextEngine::face(const std::string& font) const {
  auto it = faces_.find(font);
  if (it == faces_.end()) it = faces_.find("font_ui");
  return it == faces_.end() ? nullptr : &it->second;
}

// [SECTION] runs

TextLine TextEngine::shape_line(const Face& face, std::string_view line) const {
  TextLine out;
  // Each run goes to the font that has its characters; spaces and marks stay with their run.
  TTF_Font* current = nullptr;
  std::size_t run_start = 0;
  auto close_run = [&](std::size_t end) {
    if (end > run_start && current) out.runs.push_back({current, std::string(line.substr(run_start, end - run_start))});
    run_start = end;
  };
  for (std::size_t i = 0; i < line.size();) {
    std::size_t at = i;
    char32_t c = next_code_point(line, i);
    TTF_Font* want = face.thai;
    if (face.emoji && current == face.emoji && joins_emoji(c)) {
      want = face.emoji;
    } else if (face.emoji && !is_thai(c) && TTF_GlyphIsProvided32(face.emoji, c) &&
               (is_pictograph(c) || !TTF_GlyphIsProvided32(face.latin ? face.latin : face.thai, c))) {
      want = face.emoji;
    } else if (face.latin && !is_thai(c)) {
      if (is_space(c) || (c >= 0x0300 && c <= 0x036F)) {
        // The emoji font's space is as wide as its bitmaps: a space after an emoji is Latin.
        want = current && current != face.emoji ? current : face.latin;
      } else {
        bool latin_has = TTF_GlyphIsProvided32(face.latin, c);
        want = latin_has || !TTF_GlyphIsProvided32(face.thai, c) ? face.latin : face.thai;
      }
    }
    if (want != current) {
      close_run(at);
      current = want;
    }
  }
  close_run(line.size());
  for (auto& run : out.runs) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) != 0) w = 0;
    if (run.font == face.emoji) {
      run.scale = face.emoji_scale;
      w = int(std::lround(w * run.scale));
    }
    run.x = out.width;
    run.width = w;
    out.width += w;
  }
  return out;
}

int TextEngine::measure(const Face& face, std::string_view text) const { return shape_line(face, text).width; }

int TextEngine::missing_glyphs(const TextLine& line) const {
  int missing = 0;
  for (const auto& run : line.runs)
    for (std::size_t i = 0; i < run.text.size();) {
      char32_t c = next_code_point(run.text, i);
      if (!is_space(c) && !TTF_GlyphIsProvided32(run.font, c)) ++missing;
    }
  return missing;
}

// [SECTION] wrapping

std::vector<std::size_t> TextEngine::break_points(std::string_view p) const {
  std::vector<std::size_t> out;
  std::vector<std::size_t> offsets;  // byte offset of each code point
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < p.size();) {
    offsets.push_back(i);
    cps.push_back(next_code_point(p, i));
  }
  offsets.push_back(p.size());
  for (std::size_t k = 0; k + 1 < cps.size(); ++k)
    if (is_space(cps[k]) && !is_space(cps[k + 1])) out.push_back(offsets[k + 1]);
  if (ThBrk* brk = breaker()) {
    // libthai finds the word boundaries inside each stretch of Thai letters.
    for (std::size_t k = 0; k < cps.size();) {
      if (!is_thai(cps[k])) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end < cps.size() && is_thai(cps[end])) ++end;
      std::vector<thwchar_t> seg(cps.begin() + k, cps.begin() + end);
      seg.push_back(0);
      std::vector<int> pos(seg.size());
      int n = th_brk_wc_find_breaks(brk, seg.data(), pos.data(), pos.size());
      for (int j = 0; j < n; ++j)
        if (pos[j] > 0 && std::size_t(pos[j]) < end - k) out.push_back(offsets[k + pos[j]]);
      k = end;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string_view> TextEngine::wrap(const Face& face, std::string_view p, double width) const {
  std::vector<std::string_view> lines;
  if (width <= 0 || measure(face, p) <= width) return {p};
  std::vector<std::size_t> breaks = break_points(p);
  breaks.push_back(p.size());
  std::size_t start = 0;
  while (start < p.size()) {
    std::size_t fit = start;
    for (std::size_t b : breaks) {
      if (b <= start) continue;
      if (measure(face, trim_right(p.substr(start, b - start))) > width) break;
      fit = b;
    }
    if (fit == start) {
      // One word wider than the line: cut it between letter clusters so it stays inside,
      // at least one cluster per line however narrow the width.
      std::size_t word_end = *std::upper_bound(breaks.begin(), breaks.end(), start);
      std::vector<std::size_t> cuts;
      char32_t prev = 0;
      for (std::size_t i = start; i < word_end;) {
        std::size_t at = i;
        char32_t c = next_code_point(p, i);
        if (at > start && !clings_to_previous(c) && !leads_next(prev)) cuts.push_back(at);
        prev = c;
      }
      cuts.push_back(word_end);
      fit = cuts.front();
      for (std::size_t b : cuts) {
        if (measure(face, p.substr(start, b - start)) > width) break;
        fit = b;
      }
    }
    lines.push_back(trim_right(p.substr(start, fit - start)));
    start = fit;
    while (start < p.size() && (p[start] == ' ' || p[start] == '\t')) ++start;
  }
  return lines;
}

// [SECTION] layout

bool TextLayout::empty() const { return width <= 0; }

TextLayout TextEngine::layout(const Face& face, std::string_view raw, double line_sep, double wrap_width) const {
  const std::string clean = drawable_text(raw);
  const std::string_view text = clean;
  TextLayout out;
  out.ascent = face.ascent;
  out.line_step = line_sep > 0 ? int(std::lround(line_sep)) : face.line_skip;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_line_break(text[i])) continue;
    for (std::string_view line : wrap(face, text.substr(start, i - start), wrap_width)) {
      out.lines.push_back(shape_line(face, line));
      out.width = std::max(out.width, out.lines.back().width);
    }
    start = i + 1;
  }
  int n = int(out.lines.size());
  out.height = n == 0 ? 0 : (n - 1) * out.line_step + face.ascent + face.descent;
  return out;
}

int TextEngine::anchor_x(const TextLayout& layout, HAlign align) {
  switch (align) {
    case HAlign::left: return 0;
    case HAlign::center: return layout.width / 2;
    case HAlign::right: return layout.width;
  }
  return 0;
}

SDL_Surface* TextEngine::rasterise(const TextLayout& layout, HAlign align) const {
  if (layout.empty() || layout.height <= 0) return nullptr;
  SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!block) return nullptr;
  // White with no cover: blending white glyphs over it keeps every pixel white, so the
  // renderer can tint the block to any colour.
  SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    int left = align == HAlign::left ? 0 : align == HAlign::center ? (layout.width - line.width) / 2 : layout.width - line.width;
    int baseline = int(i) * layout.line_step + layout.ascent;
    for (const TextRun& run : line.runs) {
      if (run.width <= 0) continue;
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
      if (!glyphs) continue;
      int ascent = TTF_FontAscent(run.font);
      if (run.scale != 1) glyphs = scaled(glyphs, run.scale), ascent = int(std::lround(ascent * run.scale));
      if (!glyphs) continue;
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
      SDL_Rect at{left + run.x, baseline - ascent, glyphs->w, glyphs->h};
      SDL_BlitSurface(glyphs, nullptr, block, &at);
      SDL_FreeSurface(glyphs);
    }
  }
  return block;
}

}  // namespace q
