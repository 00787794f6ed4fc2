// The pictures the game writes: the feed button's screenshot and the share image, drawn by the
// desktop renderer from the headless game's drawing, decoded back and looked at.
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/desktop.h"
#include "outreach/share.h"
#include "puzzle/tiles.h"
#include "runtime/sprite.h"
#include "tests/harness.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

SurfacePtr decode(const std::string& png) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
  SurfacePtr loaded(rw ? IMG_LoadPNG_RW(rw) : nullptr);
  if (rw) SDL_RWclose(rw);
  if (!loaded) return nullptr;
  return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

// The box of every pixel within `area` that is not fully transparent.
Ink opaque(SDL_Surface* s, SDL_Rect area) {
  Ink box;
  for (int y = std::max(0, area.y); y < std::min(s->h, area.y + area.h); ++y)
    for (int x = std::max(0, area.x); x < std::min(s->w, area.x + area.w); ++x)
      if (pixel_at(s, x, y).a > 0) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// A still object with one image, to see where it lands.
class coin_probe : public Object {
 public:
  static constexpr const char* kName = "coin_probe";
  void on_create(Game&) override {
    sprite = "spr_coin";
    image_speed = 0;
  }
};

class SharePictures : public ::testing::Test {
 protected:
  explicit SharePictures(Files* files = nullptr) : h(catalog(), 1, files) {
    h.platform().renderer.set_rasteriser(rasterise);
  }
  static Catalog catalog() {
    Catalog c = game_catalog();
    c.add_object<coin_probe>();
    // A screen larger than the view, with nothing but a coin and the share button.
    Room wide{"room_wide", {{"coin_probe", 300, 400}, {"obj_sharefiarn", 100, 900}}, nullptr};
    wide.width = 1280;
    wide.height = 2272;
    c.add_room(std::move(wide));
    return c;
  }
  void enter(const std::string& room) {
    if (h.game().room().empty()) h.launch_to("room1");
    h.game().script([&] { h.game().goto_room(room); });
    h.run_frames(2);
    h.log().drain();
  }
  std::string file(const std::string& name) {
    auto bytes = h.platform().services.files.read(name);
    return bytes ? *bytes : std::string();
  }
  Harness h;
};

TEST_F(SharePictures, TheShareImageHoldsTheBoardWhereItStandsAndTheBadgeInItsCorner) {
  enter("room0");
  h.tap(*h.game().find<help4>());  // the screen as shown, to compare with
  SurfacePtr screen = decode(file(kScreenshotFile));
  h.log().drain();
  h.tap(*h.game().find<obj_sharefiarn>());
  EXPECT_EQ(h.log().events(), (std::vector<EventLog::Json>{{{"file", kShareImageFile}},
                                                           {{"share", {{"file", kShareImageFile}, {"text", ""}}}}}));
  SurfacePtr image = decode(file(kShareImageFile));
  ASSERT_TRUE(image && screen);
  EXPECT_EQ(image->w, 640);
  EXPECT_EQ(image->h, 1136);

  // The board's backdrop is an object of the screen like the rest: the clue panel, the slots,
  // the keyboard and the backdrop between them are the screen's, pixel for pixel, and nothing
  // of the picture is see-through. (The software blitter rounds alpha down a step or a few
  // where soft edges fall on the backdrop; where the backdrop alone draws it is 255.)
  int differ = 0, see_through = 0;
  for (int y = 40; y < 1000; y += 3)
    for (int x = 0; x < 440; x += 3) {  // left of the share buttons, pressed in one and not the other
      Pixel a = pixel_at(image.get(), x, y), b = pixel_at(screen.get(), x, y);
      differ += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  EXPECT_EQ(differ, 0);
  for (int y = 0; y < 1136; y += 2)
    for (int x = 0; x < 640; x += 2) see_through += pixel_at(image.get(), x, y).a < 240;
  EXPECT_EQ(see_through, 0) << "the backdrop covers the whole picture";
  EXPECT_EQ(pixel_at(image.get(), 320, 480).a, 255);  // between the slots and the level label
  EXPECT_EQ(pixel_at(image.get(), 4, 640).a, 255);
  obj_key* key = h.game().find<obj_key>();
  ASSERT_NE(key, nullptr);
  Pixel cream = pixel_at(image.get(), int(key->x), int(key->y) + 20);  // below the letter
  EXPECT_GT(cream.a, 240);  // blending onto a cleared canvas may round a step or two
  EXPECT_GT(cream.r, 0xE0);

  // The badge: coral at the corner, off the board.
  Pixel badge = pixel_at(image.get(), 628, 1100), under = pixel_at(screen.get(), 628, 1100);
  EXPECT_GT(badge.r, 0xC0);
  EXPECT_LT(badge.g, 0x80);
  EXPECT_LT(under.r, 0x60);  // the screen shot before the share had no badge there
}

TEST_F(SharePictures, TheShareImageIsTransparentWhereNoObjectDraws) {
  enter("room_wide");
  h.tap(*h.game().find<obj_sharefiarn>());
  SurfacePtr image = decode(file(kShareImageFile));
  ASSERT_TRUE(image);
  EXPECT_EQ(pixel_at(image.get(), 20, 20).a, 0);
  EXPECT_EQ(pixel_at(image.get(), 300, 700).a, 0);
  const Sprite* coin = find_sprite("spr_coin");
  ASSERT_NE(coin, nullptr);
  Pixel middle = pixel_at(image.get(), 300 - coin->origin_x + coin->width / 2, 400 - coin->origin_y + coin->height / 2);
  EXPECT_EQ(middle.a, 255);
  EXPECT_GT(middle.r, 0xB0);  // gold
}

TEST_F(SharePictures, AViewAwayFromTheOriginLandsAtTheCanvasOrigin) {
  enter("room_wide");
  h.tap(*h.game().find<obj_sharefiarn>());
  SurfacePtr at_origin = decode(file(kShareImageFile));
  h.run_frames(130);  // the first badge is gone
  constexpr int kLeft = 100, kTop = 60;
  h.game().view_left = kLeft;
  h.game().view_top = kTop;
  h.run_frames(1);
  h.tap(*h.game().find<obj_sharefiarn>());
  SurfacePtr shifted = decode(file(kShareImageFile));
  ASSERT_TRUE(at_origin && shifted);
  // The coin, and the badge created at (640, 1136) of the screen, each moved by minus the
  // view's corner.
  const SDL_Rect coin{0, 0, 600, 800}, badge{300, 1000, 340, 136};
  for (SDL_Rect area : {coin, badge}) {
    Ink before = opaque(at_origin.get(), area);
    Ink after = opaque(shifted.get(), SDL_Rect{area.x - kLeft, area.y - kTop, area.w, area.h});
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after.left, before.left - kLeft);
    EXPECT_EQ(after.top, before.top - kTop);
    EXPECT_EQ(after.right, before.right - kLeft);
    EXPECT_EQ(after.bottom, before.bottom - kTop);
  }
  // Every object is back where it stood, and so is the view.
  EXPECT_EQ(h.game().find<coin_probe>()->x, 300);
  EXPECT_EQ(h.game().find<obj_sharefiarn>()->y, 900);
  EXPECT_EQ(h.game().view_left, kLeft);
}

TEST_F(SharePictures, TheFeedButtonWritesTheScreenshotAfterTheFeedDialog) {
  enter("room0");
  h.game().globals().Auth = 1;
  h.tap(*h.game().find<help4>());
  const auto& events = h.log().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].contains("facebook_feed"));
  EXPECT_EQ(events[1], (EventLog::Json{{"file", kScreenshotFile}}));
  SurfacePtr shot = decode(file(kScreenshotFile));
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->w, 640);
  EXPECT_EQ(shot->h, 1136);
  EXPECT_EQ(pixel_at(shot.get(), 320, 1120).a, 255);  // a screenshot is opaque: the screen as shown
}

class SharePicturesOnDisk : public SharePictures {
 protected:
  SharePicturesOnDisk() : SharePictures(&disk) {}
  TempDir dir;
  DiskFiles disk{dir.path};
};

TEST_F(SharePicturesOnDisk, ASecondShareReplacesTheFirstImage) {
  enter("room0");
  h.tap(*h.game().find<obj_sharefiarn>());
  std::string first = file(kShareImageFile);
  h.tap(*h.game().find<obj_key>());  // the key moves up into a slot
  h.run_frames(5);
  h.tap(*h.game().find<obj_sharefiarn>());
  std::string second = file(kShareImageFile);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  int images = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    std::string name = e.path().filename().string();
    images += name == kShareImageFile;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  EXPECT_EQ(images, 1);
  EXPECT_EQ(h.log().count("share"), 2);
}

TEST(ShareDriver, TheGameBinaryWritesBothPicturesIntoItsDataFolder) {
  TempDir dir;
  std::ofstream(dir.file("script.txt")) << "frames 220\ngoto room0\nframes 2\ntapobj help4\ntapobj obj_sharefiarn\n"
                                           "state\nshare finish completed 100 Save to Pictures\nframes 1\nstate\n";
  std::string cmd = std::string("env -u DISPLAY -u SDL_VIDEODRIVER ") + QUILLARO_BINARY + " --headless --save-dir " +
                    dir.path + "/data --script " + dir.file("script.txt") + " > " + dir.file("out.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(dir.file("out.txt"));
  std::vector<nlohmann::json> states;
  for (std::string line; std::getline(out, line);) states.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(states.size(), 2u);
  std::vector<nlohmann::json> files;
  for (const auto& e : states[0]["events"])
    if (e.contains("file") || e.contains("share")) files.push_back(e);
  EXPECT_EQ(files, (std::vector<nlohmann::json>{{{"file", kScreenshotFile}},
                                                {{"file", kShareImageFile}},
                                                {{"share", {{"file", kShareImageFile}, {"text", ""}}}}}));
  EXPECT_EQ(states[1]["dialog"]["text"], "Share completed successfully with Save to Pictures.");
  for (const std::string& name : {kScreenshotFile, kShareImageFile}) {
    SurfacePtr s(IMG_Load((dir.path + "/data/" + name).c_str()));
    ASSERT_TRUE(s) << name;
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 1136);
  }
}

}  // namespace
}  // namespace q::test
