// Text on the desktop: shaping, the Thai/Latin font pairing, alignment, line breaks, wrapping
// at Thai word boundaries, and the cache of rendered texts.
#include <algorithm>
#include <set>

#include "content/levels.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen_ = new Offscreen(); }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(screen_->r().text_engine().ok()) << "no Thai font found"; }
  Offscreen& s() { return *screen_; }
  const TextEngine& engine() { return screen_->r().text_engine(); }
  const Face& face(const char* name = "font_ui") { return *engine().face(name); }
  static TextStyle style(const char* font, HAlign h = HAlign::left, VAlign v = VAlign::top) {
    TextStyle t;
    t.font = font;
    t.halign = h;
    t.valign = v;
    t.color = kWhite;
    return t;
  }
  SurfacePtr draw(const std::string& text, TextStyle st, double x = 100, double y = 100) {
    return s().frame([&](Renderer& r) { r.text(x, y, text, st); });
  }
  static std::string joined(const TextLayout& l) {
    std::string out;
    for (const auto& line : l.lines)
      for (const auto& run : line.runs) out += run.text;
    return out;
  }
  static Offscreen* screen_;
};
Offscreen* Text::screen_ = nullptr;

TEST_F(Text, ComposedAndDecomposedSaraAmDrawTheSamePixels) {
  // "น้ำ" is written with SARA AM; "นํ้า" spells the same syllable with NIKHAHIT and SARA AA
  // in the order the shaper reorders to. Without the Thai script set they differ.
  const std::string composed = "\u0E19\u0E49\u0E33", decomposed = "\u0E19\u0E4D\u0E49\u0E32";
  for (const char* font : {"font_key", "font_ui", "font_small"}) {
    SurfacePtr a = draw(composed, style(font)), b = draw(decomposed, style(font));
    EXPECT_FALSE(ink(a.get()).empty()) << font;
    EXPECT_TRUE(same_pixels(a.get(), b.get())) << font;
  }
}

TEST_F(Text, ControlCharactersFromOutsideDrawAsNothingAndNeverEndTheText) {
  // Names come from the score server as they were sent: a NUL must not cut "Bob" short and
  // a tab or an escape must not draw a box.
  const struct {
    std::string raw, drawn;
  } cases[] = {
      {std::string("Bo\0b Lee", 8), "Bob Lee"},
      {"Bob\tLee", "BobLee"},
      {"\x1b[31mสมชาย\x7f", "[31mสมชาย"},
      {"A\nB", "AB"},
      {"\xc2\x85x", "x"},  // NEXT LINE, a C1 control
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawable_text(c.raw), c.drawn);
    TextLayout l = engine().layout(face("font_list"), c.raw, -1, -1);
    ASSERT_EQ(l.lines.size(), 1u) << c.drawn;
    EXPECT_EQ(joined(l), c.drawn);
    EXPECT_EQ(engine().missing_glyphs(l.lines[0]), 0) << c.drawn;
    EXPECT_TRUE(same_pixels(draw(c.raw, style("font_list")).get(), draw(c.drawn, style("font_list")).get())) << c.drawn;
  }
  EXPECT_TRUE(ink(draw(std::string("\0\x01\x02", 3), style("font_list")).get()).empty());
}

TEST_F(Text, EmojiInANameDrawInColourAtTheTextsSize) {
  ASSERT_TRUE(engine().files().emoji.found()) << "fonts-noto-color-emoji is not installed";
  const std::string name = "Anna \U0001F600 \U0001F44D\U0001F3FD Lee";
  TextLayout l = engine().layout(face("font_list"), name, -1, -1);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(engine().missing_glyphs(l.lines[0]), 0);
  EXPECT_EQ(joined(l), name);
  // The emoji keep to the line: no taller than the text around them by much.
  TextLayout plain = engine().layout(face("font_list"), "Anna Lee", -1, -1);
  SurfacePtr shot = draw(name, style("font_list"));
  Ink box = ink(shot.get());
  Ink plain_box = ink(draw("Anna Lee", style("font_list")).get());
  EXPECT_LE(box.bottom - box.top, (plain_box.bottom - plain_box.top) * 3 / 2);
  EXPECT_GT(l.width, plain.width);
  // Each emoji takes about a letter's room more or less, never a gap: two spaces and two
  // emoji add less than four times the width of an "M".
  int m = engine().layout(face("font_list"), "M", -1, -1).width;
  EXPECT_LT(l.width - plain.width, 4 * m + 2 * m) << l.width << " vs " << plain.width;
  // Drawn in white, the face keeps its own colours: some pixels are far from grey.
  int coloured = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      Pixel p = pixel_at(shot.get(), x, y);
      if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80) ++coloured;
    }
  EXPECT_GT(coloured, 20);
}

TEST_F(Text, ARowsTextSetTwentyPixelsDownInksOnlyInsideItsCard) {
  // The ranking rows set their text's top 20 px below the row; the card spans 2 to 58.
  for (const char* name : {"ปู่ญาติ qypg", "Ünïcode Žg", "ฎฏฐ ฤ ฦ"}) {
    SurfacePtr shot = draw(name, style("font_list"), 100, 100 + 20);
    Ink box = ink(shot.get());
    ASSERT_FALSE(box.empty()) << name;
    EXPECT_GE(box.top, 100 + 2) << name;
    EXPECT_LE(box.bottom, 100 + 58) << name;
  }
}

TEST_F(Text, DigitsInsideThaiTextHaveGlyphs) {
  // Noto Sans Thai has no digits: they must come from the Latin partner, each its own shape
  // (a missing glyph would draw the same empty box for every digit).
  std::string text = "ด่านที่ 0123456789 ผ่าน!";
  TextLayout l = engine().layout(face("font3"), text, -1, -1);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(engine().missing_glyphs(l.lines[0]), 0);
  EXPECT_EQ(joined(l), text);
  std::set<std::vector<Uint8>> shapes;
  for (char d = '0'; d <= '9'; ++d) {
    SurfacePtr shot = draw(std::string("กข") + d, style("font3"));
    Ink box = ink(shot.get());
    std::vector<Uint8> shape;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.right - 20; x < box.right; ++x) shape.push_back(pixel_at(shot.get(), x, y).r);
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 10u);
}

TEST_F(Text, ThaiAndLatinRunsShareOneBaseline) {
  // "x" and "า" sit on the baseline in both fonts: their bottoms line up.
  SurfacePtr shot = draw("xา", style("font_game"));
  Ink all = ink(shot.get());
  int mid = (all.left + all.right) / 2;
  Ink latin = ink(shot.get(), 64, {all.left, 0, mid - all.left, 1136});
  Ink thai = ink(shot.get(), 64, {mid, 0, all.right - mid, 1136});
  ASSERT_FALSE(latin.empty());
  ASSERT_FALSE(thai.empty());
  EXPECT_NEAR(latin.bottom, thai.bottom, 1);
}

TEST_F(Text, AlignmentPlacesTheTextAroundThePoint) {
  struct Case {
    HAlign h;
    VAlign v;
  };
  const std::string text = "Hello ทุกคน";
  TextLayout l = engine().layout(face(), text, -1, -1);
  for (Case c : {Case{HAlign::left, VAlign::top}, Case{HAlign::center, VAlign::middle}, Case{HAlign::right, VAlign::bottom}}) {
    SurfacePtr shot = draw(text, style("font_ui", c.h, c.v), 320, 500);
    Ink box = ink(shot.get());
    ASSERT_FALSE(box.empty());
    // Side bearings and the marks above keep the ink a few pixels inside the layout box.
    double left = c.h == HAlign::left ? 320 : c.h == HAlign::center ? 320 - l.width / 2.0 : 320 - l.width;
    double top = c.v == VAlign::top ? 500 : c.v == VAlign::middle ? 500 - l.height / 2.0 : 500 - l.height;
    EXPECT_NEAR(box.left, left, 4);
    EXPECT_NEAR(box.right, left + l.width, 4);
    EXPECT_GE(box.top, top);
    EXPECT_LE(box.bottom, top + l.height);
    EXPECT_GT(box.height(), l.height / 3);
  }
}

TEST_F(Text, HashStartsANewLineAtTheLineSeparation) {
  TextStyle st = style("font_ui");
  SurfacePtr one = draw("AB", st);
  SurfacePtr two = draw("AB#AB", st);
  Ink a = ink(one.get()), b = ink(two.get());
  EXPECT_EQ(b.width(), a.width());
  EXPECT_EQ(b.top, a.top);
  EXPECT_EQ(b.bottom - a.bottom, face().line_skip);  // the font's own line height
  st.line_sep = 93;
  Ink c = ink(draw("AB#AB#AB", st).get());
  EXPECT_EQ(c.bottom - a.bottom, 2 * 93);
}

TEST_F(Text, ThaiWrapsAtWordBoundariesWithinTheWidth) {
  // "I like to eat fried rice with a fried egg", written without spaces as Thai is.
  const std::vector<std::string> words = {"ฉัน", "ชอบ", "กิน", "ข้าว", "ผัด", "กับ", "ไข่", "ดาว"};
  std::string text;
  for (const auto& w : words) text += w;
  for (double width : {120.0, 200.0, 300.0}) {
    TextLayout l = engine().layout(face(), text, -1, width);
    EXPECT_GT(l.lines.size(), 1u) << width;
    EXPECT_EQ(joined(l), text);
    for (const auto& line : l.lines) {
      EXPECT_LE(line.width, width);
      std::string rest;
      for (const auto& run : line.runs) rest += run.text;
      // Each line is whole words.
      while (!rest.empty()) {
        auto w = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return rest.rfind(w, 0) == 0; });
        ASSERT_NE(w, words.end()) << "a line starts inside a word: " << rest;
        rest.erase(0, w->size());
      }
    }
  }
}

TEST_F(Text, WrapBreaksAtSpacesAndDropsThem) {
  TextLayout l = engine().layout(face(), "one two three four five six", -1, 150);
  ASSERT_GT(l.lines.size(), 1u);
  for (const auto& line : l.lines) {
    ASSERT_FALSE(line.runs.empty());
    EXPECT_NE(line.runs.front().text.front(), ' ');
    EXPECT_NE(line.runs.back().text.back(), ' ');
    EXPECT_LE(line.width, 150);
  }
  EXPECT_EQ(l.height, int(l.lines.size() - 1) * l.line_step + face().ascent + face().descent);
}

TEST_F(Text, AWordWiderThanTheLineIsCutBetweenLetterClusters) {
  // No dictionary word break helps here; no line may start with a mark or end with a
  // leading vowel.
  std::string word = "ป่ำเป่ปั้ไปเก้ำ";
  TextLayout l = engine().layout(face("font_key"), word, -1, 60);
  EXPECT_EQ(joined(l), word);
  ASSERT_GT(l.lines.size(), 1u);
  for (const auto& line : l.lines) {
    std::string t;
    for (const auto& run : line.runs) t += run.text;
    std::size_t i = 0;
    char32_t first = next_code_point(t, i);
    EXPECT_FALSE(first == 0x0E31 || (first >= 0x0E33 && first <= 0x0E3A) || (first >= 0x0E47 && first <= 0x0E4E)) << t;
    char32_t last = 0;
    for (std::size_t k = 0; k < t.size();) last = next_code_point(t, k);
    EXPECT_FALSE(last >= 0x0E40 && last <= 0x0E44) << t;
  }
}

TEST_F(Text, MalformedUtf8DrawsWithoutHarm) {
  std::string bad = "ok\xE0\xB8" "\xFF\xC0 end";
  TextLayout l = engine().layout(face(), bad, -1, 40);
  EXPECT_FALSE(l.lines.empty());
  EXPECT_FALSE(ink(draw(bad, style("font_ui")).get()).empty());
}

TEST_F(Text, AnUnchangedStringIsRasterisedOnce) {
  s().r().set_text_cache_limit(SdlRenderer::kTextCacheEntries);
  long long before = s().r().texts_rasterised();
  TextStyle st = style("font_key", HAlign::center, VAlign::middle);
  SurfacePtr first;
  for (int frame = 0; frame < 3; ++frame) {
    first = s().frame([&](Renderer& r) {
      // An outlined key: eight white copies around one black.
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          st.color = dx == 0 && dy == 0 ? kBlack : kWhite;
          r.text(320 + dx, 500 + dy, "กุ้ง", st);
        }
    });
  }
  EXPECT_EQ(s().r().texts_rasterised() - before, 1);
  // Without the cache the same frame is drawn, rasterising every text.
  s().r().set_text_cache_limit(0);
  s().r().invalidate();  // the same drawing again would not be drawn at all
  before = s().r().texts_rasterised();
  SurfacePtr uncached = s().frame([&](Renderer& r) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        st.color = dx == 0 && dy == 0 ? kBlack : kWhite;
        r.text(320 + dx, 500 + dy, "กุ้ง", st);
      }
  });
  EXPECT_EQ(s().r().texts_rasterised() - before, 9);
  EXPECT_TRUE(same_pixels(first.get(), uncached.get()));
  s().r().set_text_cache_limit(SdlRenderer::kTextCacheEntries);
}

TEST_F(Text, TheCacheIsBoundedAndForgetsTheLeastRecent) {
  SdlRenderer& r = s().r();
  r.set_text_cache_limit(8);
  TextStyle st = style("font_small");
  auto draw_all = [&](std::initializer_list<int> ids) {
    s().frame([&](Renderer& rr) {
      for (int i : ids) rr.text(10, 10, "text " + std::to_string(i), st);
    });
  };
  draw_all({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(r.text_cache_entries(), 8u);
  long long before = r.texts_rasterised();
  draw_all({9});
  EXPECT_EQ(r.texts_rasterised(), before);      // still cached
  draw_all({0});
  EXPECT_EQ(r.texts_rasterised(), before + 1);  // was evicted first
  r.set_text_cache_limit(100, 20000);           // and by bytes
  draw_all({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  EXPECT_LE(r.text_cache_bytes(), 20000u);
  EXPECT_GE(r.text_cache_entries(), 1u);
  r.set_text_cache_limit(SdlRenderer::kTextCacheEntries);
}

// A sheet's texts are warmed before it opens: made only once a frame has drawn nothing, or on
// a screen that never rests, one a frame after a while; a warmed text is drawn from the cache.
TEST_F(Text, AWarmedTextIsMadeWhenAFrameHasTimeAndThenDrawsFromTheCache) {
  SdlRenderer& r = s().r();
  TextStyle st = style("font_ui", HAlign::center);
  st.wrap_width = 500;
  st.color = Color{0x24, 0x37, 0x5F, 255};
  const long long before = r.texts_rasterised();
  r.warm_text("Share picture, warmed", st);
  r.warm_text("Share picture, warmed", st);  // asked twice, waits once
  EXPECT_EQ(r.texts_to_warm(), 1u);
  EXPECT_TRUE(r.busy());
  auto moving = [&](int i) { s().frame([&](Renderer& rr) { rr.rect(0, 0, 10 + i, 10, kWhite, false); }); };
  for (int i = 0; i < 5; ++i) moving(i);
  EXPECT_EQ(r.texts_rasterised(), before);
  moving(4);  // draws nothing new
  EXPECT_EQ(r.texts_rasterised(), before + 1);
  EXPECT_EQ(r.texts_to_warm(), 0u);
  st.color = kWhite;  // colour is no part of what is made
  draw("Share picture, warmed", st, 320, 600);
  EXPECT_EQ(r.texts_rasterised(), before + 1);
  r.warm_text("Share picture, warmed", st);
  EXPECT_EQ(r.texts_to_warm(), 0u);

  const long long later = r.texts_rasterised();
  for (const char* t : {"never rests, one", "never rests, two"}) r.warm_text(t, st);
  int frames = 0;
  for (long long made = later; r.texts_to_warm() > 0 && frames < 100; ++frames) {
    moving(frames % 2);
    EXPECT_LE(r.texts_rasterised() - made, 1) << "a frame that drew grows by one text at most";
    made = r.texts_rasterised();
  }
  EXPECT_EQ(r.texts_rasterised(), later + 2);
  EXPECT_GE(frames, 20);
}

// Tinting as it draws costs the software renderer several times a plain blend, so a text keeps
// a copy in each colour it is drawn in; drawing it again makes nothing.
TEST_F(Text, AColouredTextKeepsACopyInEachColourItIsDrawnIn) {
  SdlRenderer& r = s().r();
  TextStyle st = style("font_game");
  double y = 100;
  auto bytes_after = [&](Color c) {
    st.color = c;
    y += 10;  // so that the frame draws
    s().frame([&](Renderer& rr) { rr.text(100, y, "ทอง 500, in colours", st); });
    return r.text_cache_bytes();
  };
  const std::size_t white = bytes_after(kWhite);
  const std::size_t black = bytes_after(kBlack);
  EXPECT_GT(black, white);
  EXPECT_EQ(bytes_after(kBlack), black);
  EXPECT_EQ(bytes_after(kWhite), black);
  EXPECT_GT(bytes_after(Color{0xE8, 0x5D, 0x3F, 255}), black);
}

TEST_F(Text, ColourAndAlphaTintTheText) {
  TextStyle st = style("font_game");
  st.color = Color{0xE8, 0x5D, 0x3F, 255};
  SurfacePtr shot = draw("ก", st, 320, 300);
  Ink box = ink(shot.get(), 16);
  ASSERT_FALSE(box.empty());
  Pixel best;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (pixel_at(shot.get(), x, y).r > best.r) best = pixel_at(shot.get(), x, y);
  EXPECT_EQ(best.r, 0xE8);
  EXPECT_EQ(best.g, 0x5D);
  EXPECT_EQ(best.b, 0x3F);
  st.alpha = 0;
  EXPECT_TRUE(ink(draw("ก", st).get(), 0).empty());
}

}  // namespace
}  // namespace q::test

namespace q::test {
namespace {

// The clue panel wraps at 400 px and a wrapped clue pushes the next one onto the answer slots,
// so every clue of the shipped content must fit one line in the panel's own font.
TEST(ShippedContent, EveryClueFitsOneLineOfTheCluePanel) {
  Offscreen screen;
  const TextEngine& engine = screen.r().text_engine();
  ASSERT_TRUE(engine.ok()) << "no Thai font found";
  const Face& clue = *engine.face("font_clue");
  std::vector<std::string> too_wide;
  int level = 0;
  for (const Level& row : compiled_levels()) {
    std::string_view rest = row.clues;
    for (std::size_t cut; !rest.empty(); rest = cut == std::string_view::npos ? "" : rest.substr(cut + 1)) {
      cut = rest.find('#');
      std::string_view one = rest.substr(0, cut);
      TextLayout l = engine.layout(clue, one, 93, 400);
      if (l.lines.size() != 1) too_wide.push_back(std::to_string(level) + ": " + std::string(one));
    }
    ++level;
  }
  EXPECT_GE(level, 842);
  std::string list;
  for (const auto& w : too_wide) list += "\n  " + w;
  EXPECT_TRUE(too_wide.empty()) << too_wide.size() << " clues wrap:" << list;
}

}  // namespace
}  // namespace q::test
