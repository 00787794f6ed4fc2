// The driver's `shot`: a recorded frame photographed by the desktop renderer with no display.
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "app/driver.h"
#include "app/desktop.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

SurfacePtr load_png(const std::string& path) {
  SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) return nullptr;
  return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

// A 640 x 1136 PNG of the start-up screen: the navy background with the logo on it.
void expect_start_up_screen(SDL_Surface* s) {
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 640);
  EXPECT_EQ(s->h, 1136);
  Pixel bg = pixel_at(s, 10, 1100);
  EXPECT_EQ(bg.r, 0x1B);
  EXPECT_EQ(bg.g, 0x2A);
  EXPECT_EQ(bg.b, 0x4A);
  std::set<Uint32> colours;
  int differ = 0;
  for (int y = 0; y < s->h; y += 4)
    for (int x = 0; x < s->w; x += 4) {
      Pixel p = pixel_at(s, x, y);
      colours.insert(Uint32(p.r) << 16 | Uint32(p.g) << 8 | p.b);
      differ += p.r != bg.r || p.g != bg.g || p.b != bg.b;
    }
  EXPECT_GT(colours.size(), 8u);
  EXPECT_GT(differ, 1000);  // the logo covers a good part of the screen
}

TEST(Shot, TheStartUpScreenIsPhotographed) {
  TempDir dir;
  Options o;
  o.headless = true;
  o.save_dir = dir.path;
  Driver driver(o, photograph_frame);
  std::ostringstream out;
  driver.command("frames 10", out);
  ASSERT_TRUE(driver.command("shot " + dir.file("start.png"), out));
  SurfacePtr s = load_png(dir.file("start.png"));
  expect_start_up_screen(s.get());
  EXPECT_THROW(driver.command("shot " + dir.file("missing/folder/x.png"), out), std::runtime_error);
}

TEST(Shot, TheGameBinaryPhotographsWithNoDisplay) {
  TempDir dir;
  std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER ") +
                    QUILLARO_BINARY + " --headless --save-dir " + dir.path + " > " + dir.file("out.txt") + " 2>&1";
  FILE* p = popen(cmd.c_str(), "w");
  ASSERT_NE(p, nullptr);
  std::fprintf(p, "frames 10\nshot %s\nquit\n", dir.file("start.png").c_str());
  EXPECT_EQ(pclose(p), 0);
  SurfacePtr s = load_png(dir.file("start.png"));
  expect_start_up_screen(s.get());
}

}  // namespace
}  // namespace q::test
