// The ranking rows' drawing needs of the desktop renderer: names clipped to their column and
// avatars stretched to their square, whatever the server sends.
#include <SDL2/SDL_image.h>

#include "platform/desktop/desktop_facebook.h"
#include "sdl_fixture.h"

namespace q::test {
namespace {

TEST(OnlineDraw, AClippedNameNeverInksPastItsColumnOrOntoTheNextRow) {
  Offscreen s;
  TextStyle st;
  st.font = "font_list";
  st.color = kWhite;
  st.clip_width = 200;
  const char* names[] = {
      "Wolfgang Amadeus Mozart the Magnificent",
      "ชื่อภาษาไทยที่ยาวมากจนล้นคอลัมน์ของตารางอันดับ",
      "🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄🦄",  // glyphs the fonts lack
      "a#b#c#d#e",                     // no extra lines down the list
      "\xff\xfe broken bytes \xc3",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    SurfacePtr shot = s.frame([&](Renderer& r) { r.text(100, 300, name, st); });
    Ink box = ink(shot.get(), 32);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 98);
    EXPECT_LE(box.right, 302);
    EXPECT_LE(box.bottom, 300 + 60);
  }
  SurfacePtr short_one = s.frame([&](Renderer& r) { r.text(100, 300, "Ann", st); });
  EXPECT_LT(ink(short_one.get(), 32).width(), 100) << "a name that fits is not cut";
}

TEST(OnlineDraw, AnAvatarIsStretchedToItsSquare) {
  Offscreen s;
  TempDir dir;
  SurfacePtr pic(SDL_CreateRGBSurfaceWithFormat(0, 7, 13, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(pic.get(), nullptr, SDL_MapRGBA(pic->format, 255, 255, 255, 255));
  ASSERT_EQ(IMG_SavePNG(pic.get(), dir.file("a.png").c_str()), 0);
  std::FILE* f = std::fopen(dir.file("a.png").c_str(), "rb");
  std::string png;
  for (int c; (c = std::fgetc(f)) != EOF;) png += char(c);
  std::fclose(f);
  ASSERT_TRUE(s.r().load_sprite_png("avatar_t", png));
  SpriteDraw d;
  d.sprite = "avatar_t";
  d.frame = 1;  // wraps to the only frame
  d.x = 150, d.y = 205;
  d.width = d.height = 50;
  Ink box = ink(s.frame([&](Renderer& r) { r.sprite(d); }).get());
  EXPECT_EQ(box.left, 150);
  EXPECT_EQ(box.top, 205);
  EXPECT_EQ(box.width(), 50);
  EXPECT_EQ(box.height(), 50);
}

TEST(OnlineDraw, TheSignInSheetKeepsALongNameInsideItsButton) {
  Offscreen s;
  DesktopFacebook fb(std::string(40, 'W'));
  fb.login({}, 0);
  SurfacePtr shot = s.frame([&](Renderer& r) { fb.draw(r, 640, 1136); });
  auto c = fb.continue_box(640, 1136);
  // The coral pill's label is white: no white ink beside the pill on its row.
  SDL_Rect left{0, int(c.y1), int(c.x1), int(c.y2 - c.y1)};
  SDL_Rect right{int(c.x2), int(c.y1), 640 - int(c.x2), int(c.y2 - c.y1)};
  EXPECT_TRUE(ink(shot.get(), 250, left).empty());
  EXPECT_TRUE(ink(shot.get(), 250, right).empty());
  EXPECT_FALSE(ink(shot.get(), 250, SDL_Rect{int(c.x1), int(c.y1), int(c.x2 - c.x1), int(c.y2 - c.y1)}).empty());
}

}  // namespace
}  // namespace q::test
