// The desktop renderer's images, shapes, canvases and PNG files.
#include <SDL2/SDL_image.h>

#include <fstream>
#include <sstream>

#include "platform/sdl/sdl_renderer_parts.h"
#include "platform/sheet.h"
#include "runtime/sprite.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

// 40 x 20, white, origin 10 10: the origin sits a quarter of the way in.
const std::string kBar =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#FFFFFF"/></svg>)";

class Render : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen_ = new Offscreen();
    ASSERT_TRUE(screen_->r().add_svg_sprite("test_bar", 0, kBar, 10, 10));
  }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }
  Offscreen& s() { return *screen_; }
  SurfacePtr draw(SpriteDraw d) {
    return s().frame([&](Renderer& r) { r.sprite(d); });
  }
  static SpriteDraw bar(double x, double y) {
    SpriteDraw d;
    d.sprite = "test_bar";
    d.x = x, d.y = y;
    return d;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static Offscreen* screen_;
};
Offscreen* Render::screen_ = nullptr;

TEST_F(Render, EveryImageOfTheTableIsLoadedFromItsSvg) {
  EXPECT_TRUE(s().r().missing_art().empty()) << s().r().missing_art().front();
  for (const Sprite& sp : sprite_table()) EXPECT_TRUE(s().r().has_sprite(std::string(sp.name))) << sp.name;
  // The start button's origin is its centre: drawn at (320, 760) its box is centred there.
  const Sprite* start = find_sprite("spr_start");
  ASSERT_NE(start, nullptr);
  SpriteDraw d;
  d.sprite = "spr_start";
  d.x = 320, d.y = 760;
  Ink box = ink(draw(d).get(), 32);
  EXPECT_NEAR(box.left, 320 - start->origin_x, 8);
  EXPECT_NEAR(box.right, 320 - start->origin_x + start->width, 8);
  EXPECT_NEAR(box.top, 760 - start->origin_y, 8);
}

TEST_F(Render, OriginScaleMirrorAndAngleMoveTheImage) {
  struct Case {
    const char* what;
    double sx, sy, angle;
    Ink want;  // left, top, right, bottom
  };
  const Case cases[] = {
      {"plain", 1, 1, 0, {90, 90, 130, 110}},
      {"doubled", 2, 2, 0, {80, 80, 160, 120}},
      {"mirrored about the origin", -1, 1, 0, {70, 90, 110, 110}},
      {"upside down", 1, -1, 0, {90, 90, 130, 110}},
      {"a quarter turn counter-clockwise", 1, 1, 90, {90, 70, 110, 110}},
  };
  for (const Case& c : cases) {
    SpriteDraw d = bar(100, 100);
    d.scale_x = c.sx, d.scale_y = c.sy, d.angle = c.angle;
    Ink box = ink(draw(d).get(), 128);
    EXPECT_NEAR(box.left, c.want.left, 1) << c.what;
    EXPECT_NEAR(box.top, c.want.top, 1) << c.what;
    EXPECT_NEAR(box.right, c.want.right, 1) << c.what;
    EXPECT_NEAR(box.bottom, c.want.bottom, 1) << c.what;
  }
}

TEST_F(Render, AlphaBlendAndFramesApply) {
  SpriteDraw d = bar(100, 100);
  d.alpha = 0.5;
  d.blend = Color{255, 0, 0, 255};
  Pixel p = pixel_at(draw(d).get(), 100, 100);
  EXPECT_NEAR(p.r, 128, 2);
  EXPECT_EQ(p.g, 0);
  // Frames wrap around: frame 3 of a two-frame image is frame 1.
  SpriteDraw probe;
  probe.sprite = "spr_probe";
  probe.x = 300, probe.y = 300;
  probe.frame = 1;
  Pixel one = pixel_at(draw(probe).get(), 300, 300);
  probe.frame = 3;
  Pixel three = pixel_at(draw(probe).get(), 300, 300);
  probe.frame = 0;
  Pixel zero = pixel_at(draw(probe).get(), 300, 300);
  EXPECT_EQ(one.g, three.g);
  EXPECT_NE(one.g, zero.g);
  // An unknown image draws nothing and does not fail.
  EXPECT_TRUE(ink(draw(SpriteDraw{"no_such_image"}).get(), 0).empty());
}

TEST_F(Render, RoundRectHasSmoothCornersAndNoSeams) {
  SurfacePtr shot = s().frame([](Renderer& r) { r.round_rect(100, 100, 300, 200, 24, Color{255, 255, 255, 128}); });
  Pixel inside = pixel_at(shot.get(), 200, 150);
  EXPECT_NEAR(inside.r, 128, 1);
  EXPECT_EQ(pixel_at(shot.get(), 100, 100).r, 0);  // the cut-off corner
  EXPECT_EQ(pixel_at(shot.get(), 200, 99).r, 0);
  EXPECT_EQ(pixel_at(shot.get(), 200, 100).r, inside.r);  // straight edges are full
  int soft = 0;
  for (int y = 100; y < 124; ++y)
    for (int x = 100; x < 124; ++x) {
      Uint8 v = pixel_at(shot.get(), x, y).r;
      soft += v > 0 && v < inside.r;
    }
  EXPECT_GT(soft, 16);  // an anti-aliased arc, not a staircase
  // The nine pieces meet without overlap: one translucent value across the whole inside.
  for (int x = 101; x < 299; ++x) ASSERT_EQ(pixel_at(shot.get(), x, 150).r, inside.r) << x;
  for (int y = 125; y < 175; ++y) ASSERT_EQ(pixel_at(shot.get(), 110, y).r, inside.r) << y;
}

// A card on the dimmed screen leaves out what it hides, and looks as the two drawn whole.
TEST_F(Render, ADimmedCardLooksLikeTheScrimWithTheCardOnIt) {
  auto backdrop = [](Renderer& r) {
    for (int i = 0; i < 16; ++i) {
      r.rect(i * 40, 0, i * 40 + 40, 1136, Color{Uint8(i * 16), Uint8(255 - i * 12), 0x80, 255}, false);
      r.rect(0, i * 71, 640, i * 71 + 20, Color{255, 255, 255, 90}, false);
    }
  };
  const sheet::Box cards[] = {{32, 400, 608, 1104}, {100, 100, 300, 180}, {0, 0, 640, 1136}, {64, 192, 576, 976.5}};
  for (const sheet::Box& b : cards) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
    SurfacePtr whole = s().frame([&](Renderer& r) {
      backdrop(r);
      sheet::scrim(r, 640, 1136);
      sheet::Box shadow{b.x1, b.y1 + 8, b.x2, b.y2 + 8};
      r.round_rect(shadow.x1, shadow.y1, shadow.x2, shadow.y2, sheet::kRadius, sheet::kShadow);
      r.round_rect(b.x1, b.y1, b.x2, b.y2, sheet::kRadius, sheet::kCard);
    });
    SurfacePtr cut = s().frame([&](Renderer& r) {
      backdrop(r);
      sheet::dimmed_card(r, 640, 1136, b);
    });
    EXPECT_TRUE(same_pixels(whole.get(), cut.get()));
  }
}

TEST_F(Render, RectFillsAndOutlines) {
  SurfacePtr shot = s().frame([](Renderer& r) {
    r.rect(10, 10, 50, 30, kWhite, false);
    r.rect(100, 10, 140, 30, kWhite, true);
  });
  Ink filled = ink(shot.get(), 128, {0, 0, 80, 80});
  EXPECT_EQ(filled.left, 10);
  EXPECT_EQ(filled.right, 50);
  EXPECT_EQ(filled.bottom, 30);
  EXPECT_EQ(pixel_at(shot.get(), 120, 20).r, 0);  // an outline is hollow
  EXPECT_EQ(pixel_at(shot.get(), 100, 20).r, 255);
}

TEST_F(Render, CanvasStartsTransparentAndSavesARectangle) {
  TempDir dir;
  SdlRenderer& r = s().r();
  int c = r.create_canvas(64, 48);
  ASSERT_GT(c, 0);
  SurfacePtr screen = s().frame([&](Renderer& rr) {
    rr.begin_canvas(c);
    rr.rect(8, 8, 24, 24, Color{255, 0, 0, 255}, false);
    rr.end_canvas();
  });
  EXPECT_TRUE(ink(screen.get(), 0).empty());  // nothing reached the screen
  ASSERT_TRUE(r.save_canvas_png(c, 4, 4, 40, 30, dir.file("part.png")));
  SurfacePtr saved(IMG_Load(dir.file("part.png").c_str()));
  ASSERT_TRUE(saved);
  SurfacePtr argb(SDL_ConvertSurfaceFormat(saved.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  EXPECT_EQ(argb->w, 40);
  EXPECT_EQ(argb->h, 30);
  Pixel red = pixel_at(argb.get(), 10, 10), clear = pixel_at(argb.get(), 30, 25);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.a, 255);
  EXPECT_EQ(clear.a, 0);
  // Redrawing starts from transparent again; a rectangle outside it saves nothing.
  s().frame([&](Renderer& rr) {
    rr.begin_canvas(c);
    rr.end_canvas();
  });
  ASSERT_TRUE(r.save_canvas_png(c, 0, 0, 64, 48, dir.file("empty.png")));
  SurfacePtr empty(SDL_ConvertSurfaceFormat(SurfacePtr(IMG_Load(dir.file("empty.png").c_str())).get(),
                                            SDL_PIXELFORMAT_ARGB8888, 0));
  EXPECT_EQ(pixel_at(empty.get(), 10, 10).a, 0);
  EXPECT_FALSE(r.save_canvas_png(c, 100, 100, 10, 10, dir.file("outside.png")));
  r.free_canvas(c);
  EXPECT_FALSE(r.save_canvas_png(c, 0, 0, 8, 8, dir.file("freed.png")));
  EXPECT_EQ(r.create_canvas(0, 10), -1);
}

TEST_F(Render, DrawingIntoAMissingCanvasNeverReachesTheScreen) {
  SurfacePtr shot = s().frame([](Renderer& r) {
    r.begin_canvas(12345);
    r.rect(0, 0, 640, 1136, kWhite, false);
    r.end_canvas();
    r.rect(0, 0, 10, 10, kWhite, false);
  });
  EXPECT_EQ(ink(shot.get()).right, 10);
}

TEST_F(Render, ScreenshotIsTheScreenAsDrawn) {
  TempDir dir;
  SurfacePtr shot = s().frame([](Renderer& r) { r.round_rect(40, 40, 600, 400, 32, Color{0xF6, 0xF0, 0xE1, 255}); });
  ASSERT_TRUE(s().r().save_screenshot_png(dir.file("screen.png")));
  SurfacePtr saved(IMG_Load(dir.file("screen.png").c_str()));
  ASSERT_TRUE(saved);
  SurfacePtr argb(SDL_ConvertSurfaceFormat(saved.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  EXPECT_EQ(argb->w, 640);
  EXPECT_EQ(argb->h, 1136);
  EXPECT_TRUE(same_pixels(argb.get(), shot.get()));
  EXPECT_FALSE(s().r().save_screenshot_png(dir.file("no/such/folder.png")));
}

// A picture for sharing is of the frame that asked for it, though it arrives later: the canvas
// is redrawn and freed, and the screen drawn anew, before the pictures are handed over.
TEST_F(Render, PicturesForSharingShowTheFrameThatAskedAndArriveFromPoll) {
  SdlRenderer& r = s().r();
  int c = r.create_canvas(64, 48);
  ASSERT_GT(c, 0);
  s().frame([&](Renderer& rr) {
    rr.begin_canvas(c);
    rr.rect(8, 8, 24, 24, Color{255, 0, 0, 255}, false);
    rr.end_canvas();
    rr.rect(0, 0, 100, 100, kWhite, false);
  });
  std::string canvas_png, screen_png, missing_png = "unset";
  int arrived = 0;
  r.canvas_png_later(c, 0, 0, 64, 48, [&](std::string png) { canvas_png = std::move(png), ++arrived; });
  r.screenshot_png_later([&](std::string png) { screen_png = std::move(png), ++arrived; });
  r.canvas_png_later(12345, 0, 0, 8, 8, [&](std::string png) { missing_png = std::move(png), ++arrived; });
  r.free_canvas(c);
  s().frame([](Renderer&) {});  // a black screen now
  for (int i = 0; i < 2000 && arrived < 3; ++i) {
    r.poll_pictures();
    if (arrived < 3) SDL_Delay(1);
  }
  ASSERT_EQ(arrived, 3);
  EXPECT_EQ(missing_png, "");
  auto decode = [](const std::string& png) {
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
    SurfacePtr loaded(rw ? IMG_LoadPNG_RW(rw) : nullptr);
    if (rw) SDL_RWclose(rw);
    return loaded ? SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0)) : nullptr;
  };
  SurfacePtr canvas = decode(canvas_png), screen = decode(screen_png);
  ASSERT_TRUE(canvas && screen);
  EXPECT_EQ(pixel_at(canvas.get(), 10, 10).r, 255);
  EXPECT_EQ(pixel_at(canvas.get(), 40, 40).a, 0);
  EXPECT_EQ(ink(screen.get()).right, 100);  // the white square of the asking frame
}

TEST_F(Render, APngFromTheNetworkBecomesASpriteOrIsRefused) {
  TempDir dir;
  SurfacePtr pic(SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(pic.get(), nullptr, SDL_MapRGBA(pic->format, 0, 255, 0, 255));
  ASSERT_EQ(IMG_SavePNG(pic.get(), dir.file("avatar.png").c_str()), 0);
  std::string png = read_file(dir.file("avatar.png"));
  SdlRenderer& r = s().r();
  ASSERT_TRUE(r.load_sprite_png("avatar_1", png));
  SpriteDraw d;
  d.sprite = "avatar_1";
  d.x = 200, d.y = 200;
  SurfacePtr shot = draw(d);
  EXPECT_EQ(pixel_at(shot.get(), 200, 200).g, 255);  // origin at the top-left corner
  EXPECT_EQ(pixel_at(shot.get(), 215, 207).g, 255);
  EXPECT_EQ(pixel_at(shot.get(), 216, 200).g, 0);

  std::string huge = png;
  huge[16] = 0x7f;  // a width of two billion pixels in the header
  EXPECT_FALSE(r.load_sprite_png("avatar_2", huge));
  EXPECT_FALSE(r.load_sprite_png("avatar_3", "<html>not found</html>"));
  EXPECT_FALSE(r.load_sprite_png("avatar_4", png.substr(0, 40)));  // cut short
  EXPECT_FALSE(r.has_sprite("avatar_2"));
}

// A large picture for a small place (the share sheet's thumbnail): decoded and made its drawn
// size off the frame, it is drawn from a later poll on; until then the name draws nothing, and
// a picture given for the name meanwhile wins over one still on its way.
TEST_F(Render, APictureDecodedOffTheFrameArrivesAtItsDrawnSize) {
  TempDir dir;
  auto png_of = [&](Uint8 r, Uint8 g, Uint8 b) {
    SurfacePtr pic(SDL_CreateRGBSurfaceWithFormat(0, 320, 160, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(pic.get(), nullptr, SDL_MapRGBA(pic->format, r, g, b, 255));
    SDL_Rect corner{0, 0, 160, 80};  // a white quarter, to see the picture's shape kept
    SDL_FillRect(pic.get(), &corner, SDL_MapRGBA(pic->format, 255, 255, 255, 255));
    EXPECT_EQ(IMG_SavePNG(pic.get(), dir.file("pic.png").c_str()), 0);
    return read_file(dir.file("pic.png"));
  };
  SdlRenderer& r = s().r();
  SpriteDraw d;
  d.sprite = "thumb";
  d.x = 100, d.y = 100;
  d.width = 80, d.height = 40;
  auto lit = [](SDL_Surface* shot, int x, int y) {
    Pixel p = pixel_at(shot, x, y);
    return p.r || p.g || p.b;
  };
  auto arrived = [&] {
    for (int i = 0; i < 2000; ++i, SDL_Delay(1)) {
      r.poll_pictures();
      if (SurfacePtr shot = draw(d); lit(shot.get(), 170, 130)) return shot;
    }
    return SurfacePtr();
  };
  ASSERT_TRUE(r.load_sprite_png_later("thumb", png_of(255, 0, 0), 80, 40));
  EXPECT_TRUE(r.busy()) << "an idle game must not sleep before the picture is handed over";
  EXPECT_FALSE(lit(draw(d).get(), 170, 130)) << "nothing before a poll has handed it over";
  SurfacePtr red = arrived();
  ASSERT_TRUE(red);
  EXPECT_EQ(pixel_at(red.get(), 170, 130).r, 255);
  EXPECT_EQ(pixel_at(red.get(), 170, 130).g, 0);
  EXPECT_EQ(pixel_at(red.get(), 110, 110).g, 255);  // the white quarter, a quarter of the box
  EXPECT_EQ(pixel_at(red.get(), 150, 110).g, 0);
  Ink box = ink(red.get());
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.top, 100);
  EXPECT_EQ(box.right, 180);
  EXPECT_EQ(box.bottom, 140);

  ASSERT_TRUE(r.load_sprite_png_later("thumb", png_of(0, 0, 255), 80, 40));
  ASSERT_TRUE(r.load_sprite_png_later("thumb", png_of(0, 255, 0), 80, 40));
  EXPECT_FALSE(lit(draw(d).get(), 170, 130)) << "the old picture goes at once";
  ASSERT_TRUE(arrived());
  for (int i = 0; i < 50; ++i, SDL_Delay(1)) r.poll_pictures();  // the blue one has long arrived too
  SurfacePtr green = draw(d);
  EXPECT_FALSE(r.busy());
  EXPECT_EQ(pixel_at(green.get(), 170, 130).g, 255);
  EXPECT_EQ(pixel_at(green.get(), 170, 130).b, 0);
  EXPECT_FALSE(r.load_sprite_png_later("thumb", "<html>not found</html>", 80, 40));
}

// Where no art thread can be had, the thread that asks rasterises: nothing waits for a worker
// that is not there, and nothing is left outstanding to keep the game awake.
TEST(ArtWithoutWorkers, TheAskingThreadRasterisesAndNothingIsLeftOutstanding) {
  TempDir dir;
  std::ofstream(dir.file("spr_start.svg")) << kBar;
  std::ofstream(dir.file("spr_logo.svg")) << kBar;
  ArtLoader art(dir.path, 1.0, 0);
  const std::size_t start = art.by_name.at("spr_start").at(0), logo = art.by_name.at("spr_logo").at(0);
  art.request(start);
  ASSERT_TRUE(art.ready(start));
  ASSERT_NE(art.images[start].surface, nullptr);
  EXPECT_EQ(art.images[start].surface->w, 40);
  art.warm(logo);
  art.take(start);
  EXPECT_FALSE(art.outstanding());
  art.finish(logo);  // a frame that draws it still gets it
  EXPECT_TRUE(art.ready(logo));
}

// Art declared soft (data-density) is rasterised from that share of the pixels, banded or
// whole; a declaration that is no number, or out of range, is clamped or ignored.
TEST(SoftArt, TheDeclaredDensityGivesTheSurfaceItsSize) {
  struct Case {
    const char* density;
    int w, h;
    double scale;
  };
  // 640 x 1136 at 1/4 is one band; at 1/2 and 1:1 the image is cut into bands and stacked.
  for (Case c : {Case{"0.25", 160, 284, 1}, Case{"0.5", 320, 568, 1}, Case{"0.25", 135, 240, 0.84375},
                 Case{"1", 640, 1136, 1}, Case{"2", 640, 1136, 1}, Case{"0.001", 40, 71, 1}, Case{"x", 640, 1136, 1}}) {
    TempDir dir;
    std::ofstream(dir.file("spr_backdrop.svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="1136" data-density=")" << c.density
        << R"("><rect width="640" height="1136" fill="#1B2A4A"/></svg>)";
    ArtLoader art(dir.path, c.scale, 0);
    const std::size_t i = art.by_name.at("spr_backdrop").at(0);
    art.finish(i);
    SDL_Surface* made = art.images[i].surface;
    ASSERT_NE(made, nullptr) << c.density;
    EXPECT_EQ(made->w, c.w) << c.density;
    EXPECT_EQ(made->h, c.h) << c.density;
    EXPECT_TRUE(art.images[i].opaque) << c.density;
  }
}

// The backdrop's glow has no detail a quarter of its pixels lose: drawn enlarged, it is the
// picture rasterised in full to within two levels of each channel.
TEST(SoftArt, TheBackdropDrawnFromAQuarterOfItsPixelsLooksTheSame) {
  std::ifstream in(find_art_folder() + "/spr_backdrop.svg", std::ios::binary);
  std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(svg.find("data-density"), std::string::npos);
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  SurfacePtr loaded(IMG_LoadSVG_RW(rw));
  SDL_RWclose(rw);
  ASSERT_TRUE(loaded);
  SurfacePtr full(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  ASSERT_TRUE(full);
  ASSERT_EQ(full->w, 640);
  Offscreen one;
  SurfacePtr drawn = one.frame([](Renderer& r) { r.sprite(SpriteDraw{.sprite = "spr_backdrop"}); });
  ASSERT_TRUE(drawn);
  int worst = 0;
  for (int y = 0; y < 1136; ++y)
    for (int x = 0; x < 640; ++x) {
      Pixel a = pixel_at(full.get(), x, y), b = pixel_at(drawn.get(), x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace q::test
