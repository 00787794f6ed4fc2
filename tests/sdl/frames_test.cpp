// What the desktop draws and presents: the renderer it picks, unchanged frames skipped, and the
// screen at the window's pixel scale while the game keeps its 640 x 1136 screen pixels.
#include <SDL2/SDL_image.h>

#include <fstream>
#include <iterator>

#include "app/desktop.h"
#include "app/desktop_app.h"
#include "puzzle/tiles.h"
#include "runtime/sprite.h"
#include "tests/sdl/desktop_fixture.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

TEST(RendererPick, ASoftwareRasteriserGivesWayAndAnExplicitDriverAlwaysWins) {
  using P = RendererPick;
  struct Case {
    const char* asked;
    const char* accelerated;
    const char* gl;
    P want;
  };
  const Case cases[] = {
      {nullptr, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", P::software},
      {nullptr, "opengles2", "softpipe", P::software},
      {nullptr, "opengl", "Mesa X11 swrast", P::software},
      {nullptr, "opengl", "Software Rasterizer", P::software},
      {nullptr, "opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", P::accelerated},
      {nullptr, "opengl", "NVIDIA GeForce RTX 3060/PCIe/SSE2", P::accelerated},
      {nullptr, "direct3d11", "", P::accelerated},
      {nullptr, "", "", P::software},  // no accelerated renderer could be made
      {"opengl", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", P::accelerated},
      {"software", "opengl", "Mesa Intel(R) UHD Graphics 620", P::software},
      {"SOFTWARE", "opengl", "NVIDIA GeForce RTX 3060", P::software},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pick_renderer(c.asked, c.accelerated, c.gl), c.want)
        << (c.asked ? c.asked : "(unset)") << " / " << c.accelerated << " / " << c.gl;
}

TEST(FrameHash, EveryFieldOfACallCounts) {
  auto hash = [](auto&&... parts) {
    FrameHash h;
    (h.add(parts), ...);
    return h.value();
  };
  EXPECT_EQ(hash(std::string_view("ab"), 1.0), hash(std::string_view("ab"), 1.0));
  EXPECT_NE(hash(std::string_view("ab"), std::string_view("c")), hash(std::string_view("a"), std::string_view("bc")));
  EXPECT_NE(hash(1.0), hash(1.0000001));
  EXPECT_NE(hash(Color{1, 2, 3, 255}), hash(Color{1, 2, 3, 254}));
}

// A window on the offscreen video driver, shown, so frames are presented.
class Window : public ::testing::Test {
 protected:
  void open(int w, int h) {
    desktop = started_desktop(dir, WindowSize{w, h, false});
    ASSERT_TRUE(desktop->renderer().missing_art().empty());  // every image in: no art arrives later
  }
  SdlRenderer& r() { return desktop->renderer(); }
  void board(Renderer& to, double key_y) {
    to.begin_frame(Color{0x1B, 0x2A, 0x4A, 255});
    to.round_rect(32, 72, 608, 328, 24, Color{0xF6, 0xF0, 0xE1, 255});
    to.sprite(SpriteDraw{.sprite = "spr_key", .x = 100, .y = key_y});
    to.text(320, 580, "lv 12 ก้าว", TextStyle{.font = "font3", .halign = HAlign::center, .color = kWhite});
    to.end_frame();
  }
  TempDir dir;
  std::unique_ptr<Desktop> desktop;
};

TEST_F(Window, TheSameDrawingIsNotPresentedAgainAndAChangeIs) {
  open(320, 568);
  board(r(), 800);
  long long drawn = r().frames_drawn(), presented = r().frames_presented();
  EXPECT_GE(presented, 1);
  for (int i = 0; i < 5; ++i) board(r(), 800);
  EXPECT_EQ(r().frames_presented(), presented);
  EXPECT_EQ(r().frames_drawn(), drawn);
  board(r(), 808);  // a key lifted
  EXPECT_EQ(r().frames_presented(), presented + 1);
  board(r(), 808);
  EXPECT_EQ(r().frames_presented(), presented + 1);
  r().invalidate();  // the window was exposed
  board(r(), 808);
  EXPECT_EQ(r().frames_presented(), presented + 2);
}

TEST_F(Window, TheGameOnAStillScreenRunsEveryFrameButPresentsOnce) {
  open(320, 568);
  Game& g = desktop->game();
  g.script([&] { g.goto_room("room0"); });
  for (int i = 0; i < 3; ++i) desktop->frame();
  long long frames = g.frame_count(), presented = r().frames_presented();
  for (int i = 0; i < 30; ++i) desktop->frame();
  EXPECT_EQ(g.frame_count(), frames + 30);
  EXPECT_EQ(r().frames_presented(), presented);
}

TEST_F(Window, AHiddenWindowPresentsNothingButItsScreenCanStillBeRead) {
  open(320, 568);
  SDL_HideWindow(desktop->window());
  long long presented = r().frames_presented();
  board(r(), 700);
  board(r(), 760);
  EXPECT_EQ(r().frames_presented(), presented);
  SurfacePtr screen(r().read_screen());
  ASSERT_TRUE(screen);
  // The last frame is drawn when the pixels are asked for: the key stands at 760, not 700.
  const Sprite* key = find_sprite("spr_key");
  ASSERT_NE(key, nullptr);
  Ink box = ink(screen.get(), 200, {90, 600, 120, 300});
  EXPECT_NEAR(box.top, 760 - key->origin_y, 4);
}

TEST_F(Window, ATwiceSizeWindowDrawsAtTwiceThePixelsWithTheGameInScreenPixels) {
  open(1280, 2272);
  EXPECT_DOUBLE_EQ(r().pixel_scale(), 2.0);
  board(r(), 800);
  SurfacePtr big(r().read_target()), small(r().read_screen());
  ASSERT_TRUE(big && small);
  EXPECT_EQ(big->w, 1280);
  EXPECT_EQ(big->h, 2272);
  EXPECT_EQ(small->w, 640);
  EXPECT_EQ(small->h, 1136);
  // The label's letters stand where they stand at 1:1, twice as large.
  Offscreen one;
  SurfacePtr flat = one.frame([&](Renderer& to) {
    to.text(320, 580, "lv 12 ก้าว", TextStyle{.font = "font3", .halign = HAlign::center, .color = kWhite});
  });
  Ink at1 = ink(flat.get(), 128, {0, 560, 640, 80});
  Ink at2 = ink(big.get(), 128, {0, 1120, 1280, 160});
  ASSERT_FALSE(at1.empty());
  EXPECT_NEAR(at2.left, 2 * at1.left, 4);
  EXPECT_NEAR(at2.width(), 2 * at1.width(), 6);
  EXPECT_NEAR(at2.height(), 2 * at1.height(), 6);
  // Sharp: glyph edges are a pixel of grey at any size, so at twice the size the grey share of
  // the lettering halves; the 1:1 screen scaled up (what was drawn before) keeps at least the
  // share it has at 1:1.
  auto grey_share = [](SDL_Surface* s, Ink box) {
    int grey = 0, inked = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        int v = pixel_at(s, x, y).r;
        inked += v > 0x20;
        grey += v > 0x20 && v < 0xE0;
      }
    return inked ? double(grey) / inked : 1.0;
  };
  double sharp = grey_share(big.get(), at2), one_to_one = grey_share(flat.get(), at1);
  EXPECT_LT(sharp, 0.75 * one_to_one) << sharp << " against " << one_to_one;
  // A click lands in screen pixels: the window's (640, 1900) is the screen's (320, 950).
  ScreenPoint p = Letterbox::fit(1280, 2272, 640, 1136).to_screen(640, 1900);
  EXPECT_NEAR(p.x, 320, 0.01);
  EXPECT_NEAR(p.y, 950, 0.01);
}

// Drawn straight into the window, a smaller window gets art and text made at its own pixels,
// with no screen-sized target between; screenshots are still of the 640 x 1136 screen.
TEST_F(Window, AWindowSmallerThanTheScreenIsDrawnAtItsOwnPixels) {
  open(320, 568);
  ASSERT_TRUE(r().draws_into_window()) << "these windows use the software renderer";
  EXPECT_DOUBLE_EQ(r().pixel_scale(), 0.5);
  board(r(), 800);
  SurfacePtr shown(r().read_target()), screen(r().read_screen());
  ASSERT_TRUE(shown && screen);
  EXPECT_EQ(shown->w, 320);
  EXPECT_EQ(shown->h, 568);
  EXPECT_EQ(screen->w, 640);
  EXPECT_EQ(screen->h, 1136);
  // The card and the label stand where they stand at 1:1, at half the size.
  Ink card = ink(shown.get(), 0xE0, {0, 0, 320, 200});
  EXPECT_NEAR(card.left, 16, 1);
  EXPECT_NEAR(card.top, 36, 1);
  EXPECT_NEAR(card.bottom, 164, 1);
  Ink label = ink(screen.get(), 128, {0, 560, 640, 80});
  Offscreen one;
  SurfacePtr flat = one.frame([&](Renderer& to) {
    to.text(320, 580, "lv 12 ก้าว", TextStyle{.font = "font3", .halign = HAlign::center, .color = kWhite});
  });
  Ink at1 = ink(flat.get(), 128, {0, 560, 640, 80});
  ASSERT_FALSE(at1.empty());
  EXPECT_NEAR(label.left, at1.left, 6);
  EXPECT_NEAR(label.width(), at1.width(), 8);
}

// A canvas of a half-size window is drawn at the window's pixels and read back at its size in
// screen pixels, the drawing where it stands at 1:1; now and later alike.
TEST_F(Window, ACanvasOfASmallWindowIsReadAtItsScreenSize) {
  open(320, 568);
  const int canvas = r().create_canvas(640, 1136);
  ASSERT_GT(canvas, 0);
  r().begin_canvas(canvas);
  r().round_rect(32, 72, 608, 328, 24, Color{0xF6, 0xF0, 0xE1, 255});
  r().end_canvas();
  std::string later;
  r().canvas_png_later(canvas, 0, 0, 640, 1136, [&](std::string png) { later = std::move(png); });
  const std::string now = r().canvas_png(canvas, 0, 0, 640, 1136), part = r().canvas_png(canvas, 0, 0, 320, 200);
  for (int i = 0; i < 1000 && later.empty(); ++i) {
    SDL_Delay(1);
    r().poll_pictures();
  }
  auto decode = [](const std::string& png) {
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
    SurfacePtr read(rw ? IMG_LoadPNG_RW(rw) : nullptr);
    if (rw) SDL_RWclose(rw);
    return SurfacePtr(read ? SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_ARGB8888, 0) : nullptr);
  };
  for (const std::string& png : {now, later}) {
    SurfacePtr argb = decode(png);
    ASSERT_TRUE(argb);
    EXPECT_EQ(argb->w, 640);
    EXPECT_EQ(argb->h, 1136);
    Ink card = ink(argb.get(), 0xC0);
    EXPECT_NEAR(card.left, 32, 2);
    EXPECT_NEAR(card.top, 72, 2);
    EXPECT_NEAR(card.right, 608, 2);
    EXPECT_NEAR(card.bottom, 328, 2);
  }
  SurfacePtr corner = decode(part);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->w, 320);
  EXPECT_EQ(corner->h, 200);
  r().free_canvas(canvas);
}

// A wider window: the screen is drawn between bars, where the screen is read from.
TEST_F(Window, AWiderWindowDrawsTheScreenBetweenBars) {
  open(640, 568);
  board(r(), 800);
  SurfacePtr shown(r().read_target());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->w, 320);
  EXPECT_EQ(shown->h, 568);
  Ink card = ink(shown.get(), 0xE0, {0, 0, 320, 200});
  EXPECT_NEAR(card.left, 16, 1);
  EXPECT_NEAR(card.right, 304, 1);
  EXPECT_EQ(pixel_at(shown.get(), 2, 560).b, 0x4A);  // the screen's clear colour, not a bar's
}

// The default window on a display 1024 pixels high is 518 wide: a scale of 0.809375, at which
// art is made a whole number of pixels that is not quite the scale times its size.
TEST_F(Window, AtAnOddScaleArtIsCopiedAsMadeAndSoftArtStillCoversTheScreen) {
  open(518, 921);
  const double k = r().pixel_scale();
  ASSERT_DOUBLE_EQ(k, 518.0 / 640);
  const Color magenta{255, 0, 255, 255};
  // The key as rasterised at this scale, pixel for pixel, not squeezed into a pixel less.
  const Sprite* key = find_sprite("spr_key");
  ASSERT_NE(key, nullptr);
  r().begin_frame(magenta);
  r().sprite(SpriteDraw{.sprite = "spr_key", .x = 100, .y = 300});
  r().end_frame();
  SurfacePtr shown(r().read_target());
  std::ifstream in(find_art_folder() + "/spr_key.svg", std::ios::binary);
  std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  const int tw = int(std::lround(key->width * k)), th = int(std::lround(key->height * k));
  SurfacePtr rasterised(IMG_LoadSizedSVG_RW(rw, tw, th));
  SDL_RWclose(rw);
  ASSERT_TRUE(shown && rasterised);
  SurfacePtr art(SDL_ConvertSurfaceFormat(rasterised.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  ASSERT_TRUE(art);
  SurfacePtr want(SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(want.get(), nullptr, SDL_MapRGB(want->format, 255, 0, 255));
  SDL_Rect at{int(std::lround((100 - key->origin_x) * k)), int(std::lround((300 - key->origin_y) * k)), tw, th};
  SDL_BlitSurface(art.get(), nullptr, want.get(), &at);
  int off = 0;
  for (int y = at.y - 2; y < at.y + th + 2; ++y)
    for (int x = at.x - 2; x < at.x + tw + 2; ++x) {
      Pixel a = pixel_at(shown.get(), x, y), b = pixel_at(want.get(), x, y);
      off += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 8;
    }
  EXPECT_EQ(off, 0) << "of " << tw * th << " pixels";
  // The backdrop, made from a quarter of the pixels, reaches the screen's last row: in the
  // window, and in a 640 x 1136 canvas (the share image's).
  r().begin_frame(magenta);
  r().sprite(SpriteDraw{.sprite = "spr_backdrop"});
  r().end_frame();
  shown.reset(r().read_target());
  ASSERT_TRUE(shown);
  for (int x : {0, shown->w / 2, shown->w - 1}) {
    Pixel p = pixel_at(shown.get(), x, shown->h - 1);
    EXPECT_FALSE(p.r == 255 && p.g == 0 && p.b == 255) << "window column " << x;
  }
  int canvas = r().create_canvas(640, 1136);
  r().begin_canvas(canvas);
  r().sprite(SpriteDraw{.sprite = "spr_backdrop"});
  r().end_canvas();
  std::string png = r().canvas_png(canvas, 0, 0, 640, 1136);
  r().free_canvas(canvas);
  SurfacePtr decoded(IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1));
  ASSERT_TRUE(decoded);
  SurfacePtr drawn(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  ASSERT_TRUE(drawn);
  for (int y : {1131, 1135}) EXPECT_EQ(pixel_at(drawn.get(), 320, y).a, 255) << "canvas row " << y;
}

// The art of the first screen is begun before the window exists, at the scale the window will
// have: for a window of a given size, and for the default one, whose size the display decides.
TEST(FirstArt, IsMadeOnceAtTheWindowsScale) {
  for (WindowSize size : {WindowSize{}, WindowSize{518, 921, false}, WindowSize{640, 1136, false}}) {
    TempDir dir;
    auto desktop = started_desktop(dir, size);
    EXPECT_FALSE(desktop->renderer().preload_wasted())
        << size.w << " x " << size.h << " at " << desktop->renderer().pixel_scale();
  }
}

// Until a new size settles, the screen is drawn at the old scale and stretched into the new
// letterbox, exactly: nothing over the bars, no column of the letterbox left out.
TEST_F(Window, AResizedWindowKeepsToItsLetterboxBeforeTheScaleSettles) {
  open(518, 921);
  board(r(), 800);
  for (SDL_Point size : {SDL_Point{900, 700}, SDL_Point{1000, 1300}}) {  // smaller, then larger
    SDL_SetWindowSize(desktop->window(), size.x, size.y);
    r().begin_frame(kBlack);
    r().rect(0, 0, 640, 1136, kWhite, false);
    r().end_frame();
    Letterbox lb = Letterbox::fit(size.x, size.y, 640, 1136);
    ASSERT_NE(r().pixel_scale(), lb.scale) << "the scale has not settled yet";
    SurfacePtr shown(r().read_target());  // the window's pixels as drawn
    SurfacePtr all(SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(desktop->window()), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   all->pixels, all->pitch), 0);
    for (int y : {lb.dest.y, size.y / 2, lb.dest.y + lb.dest.h - 1})
      for (int x : {lb.dest.x - 1, lb.dest.x, lb.dest.x + lb.dest.w - 1, lb.dest.x + lb.dest.w}) {
        bool inside = x >= lb.dest.x && x < lb.dest.x + lb.dest.w;
        EXPECT_EQ(pixel_at(all.get(), x, y).r, inside ? 255 : 0x0F) << size.x << " x " << size.y << ": " << x << ", " << y;
      }
  }
}

TEST_F(Window, ResizingSettlesOnTheNewScale) {
  open(640, 1136);
  SDL_SetWindowSize(desktop->window(), 960, 1704);
  for (int i = 0; i < SdlRenderer::kSettleFrames + 2; ++i) board(r(), 800 + (i % 2));
  EXPECT_DOUBLE_EQ(r().pixel_scale(), 1.5);
  SurfacePtr target(r().read_target());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->w, 960);
}

TEST_F(Window, TypedLettersAndBackspacePlayTheBoard) {
  open(320, 568);
  Game& g = desktop->game();
  g.globals().land = "en";
  g.script([&] { g.goto_room("room0"); });
  desktop->frame();
  std::string first;
  for (Object* o : g.objects())
    if (o->name() == "obj_key" && first.empty()) first = static_cast<obj_key*>(o)->key;
  ASSERT_EQ(first.size(), 1u);
  auto on = [&] {
    int n = 0;
    for (Object* o : g.objects()) n += o->name() == "obj_key" && static_cast<obj_key*>(o)->on == 1;
    return n;
  };
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", first.c_str());
  desktop->handle(e);
  desktop->frame();
  EXPECT_EQ(on(), 1);
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_BACKSPACE;
  desktop->handle(back);
  desktop->frame();
  EXPECT_EQ(on(), 0);
}

}  // namespace
}  // namespace q::test
