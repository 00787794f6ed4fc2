// Sharing in the desktop game: the share button's picture goes through the game's own share
// sheet into the pictures folder, and the completion message names the activity chosen.
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/desktop.h"
#include "app/desktop_app.h"
#include "outreach/share.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

class DesktopShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home of its own, so the pictures folder is the test's (xdg-user-dir answers $HOME here).
    if (const char* h = std::getenv("HOME")) old_home = h;
    if (const char* x = std::getenv("XDG_CONFIG_HOME")) old_config = x;
    setenv("HOME", home.path.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    Options o;
    o.save_dir = data.path;
    o.seed_given = true;
    desktop = std::make_unique<Desktop>(o, WindowSize{640, 1136, hidden});
    desktop->start();
    desktop->frame();
    game().script([&] { game().goto_room("room0"); });
    desktop->frame();
  }
  void TearDown() override {
    desktop.reset();
    if (old_home) setenv("HOME", old_home->c_str(), 1);
    if (old_config) setenv("XDG_CONFIG_HOME", old_config->c_str(), 1);
  }
  Game& game() { return desktop->game(); }
  void click(double x, double y) {
    SDL_Event down{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, int(x), int(y)};
    up.type = SDL_MOUSEBUTTONUP;
    up.button = {SDL_MOUSEBUTTONUP, 0, 0, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, int(x), int(y)};
    desktop->handle(down);
    desktop->frame();
    desktop->handle(up);
    desktop->frame();
  }
  void click_sheet_button(const ActionSheet& sheet, int index) {
    auto b = sheet.button_boxes(640, 1136).at(std::size_t(index));
    click((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
  }
  // Pictures are encoded off the frame: frames run until `ready` holds, a second at most.
  template <class Pred>
  bool frames_until(Pred ready) {
    for (int i = 0; i < 1000 && !ready(); ++i) {
      SDL_Delay(1);
      desktop->frame();
    }
    return ready();
  }
  std::string message() {
    const Dialog* d = game().dialogs().current();
    return d ? d->text : "";
  }
  bool hidden = true;  // a hidden window draws only when its pixels are read
  TempDir home, data;
  std::optional<std::string> old_home, old_config;
  std::unique_ptr<Desktop> desktop;
};

TEST_F(DesktopShare, SaveToPicturesPutsTheShareImageInThePicturesFolderAndSaysSo) {
  obj_sharefiarn* button = game().find<obj_sharefiarn>();
  ASSERT_NE(button, nullptr);
  click(button->x, button->y);
  ASSERT_TRUE(frames_until([&] { return desktop->share_sheet().open(); }));
  click_sheet_button(desktop->share_sheet().sheet(), 0);
  desktop->frame();
  EXPECT_EQ(message(), "Share completed successfully with Save to Pictures.");
  const std::string copy = home.path + "/Pictures/quillaro-share-1.png";
  EXPECT_EQ(desktop->share_sheet().last_copy(), copy);
  SurfacePtr picture(IMG_Load(copy.c_str()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->w, 640);
  EXPECT_EQ(picture->h, 1136);
  EXPECT_TRUE(std::filesystem::exists(data.file(kShareImageFile)));
}

// What a tap brings up (the share image's badge, the feed sheet's picture, the sheets' texts)
// is made while the screen stands, so the frame of the tap waits for no art and makes no text;
// the picture still holds the badge.
class DesktopShareShown : public DesktopShare {
 protected:
  DesktopShareShown() { hidden = false; }
};

TEST_F(DesktopShareShown, WhatATapBringsUpIsReadyBeforeTheTap) {
  SdlRenderer& r = desktop->renderer();
  EXPECT_TRUE(frames_until([&] { return r.holds_sprite(share_ban02::kSprite) && r.holds_sprite(DesktopFeedSheet::kPicture); }));
  EXPECT_TRUE(frames_until([&] { return !r.busy(); }));
  EXPECT_EQ(r.texts_to_warm(), 0u);
  EXPECT_EQ(game().find<share_ban02>(), nullptr);  // not drawn yet
  const long long waits = r.art_waits(), texts = r.texts_rasterised();
  obj_sharefiarn* button = game().find<obj_sharefiarn>();
  click(button->x, button->y);
  EXPECT_EQ(r.art_waits(), waits);
  ASSERT_TRUE(frames_until([&] { return desktop->share_sheet().open(); }));
  desktop->frame();
  EXPECT_EQ(r.texts_rasterised(), texts);
  SurfacePtr picture(IMG_Load(data.file(kShareImageFile).c_str()));
  ASSERT_TRUE(picture);
  SurfacePtr argb(SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  Pixel badge = pixel_at(argb.get(), 628, 1100);  // coral, in the corner
  EXPECT_GT(badge.r, 0xC0);
  EXPECT_LT(badge.g, 0x80);
  click_sheet_button(desktop->share_sheet().sheet(), 2);

  game().globals().Auth = 1;
  help4* feed = game().find<help4>();
  click(feed->x, feed->y);
  EXPECT_TRUE(desktop->feed_sheet().open());
  EXPECT_EQ(r.art_waits(), waits);
  EXPECT_EQ(r.texts_rasterised(), texts);
}

TEST_F(DesktopShare, CancelShowsNoMessage) {
  obj_sharefiarn* button = game().find<obj_sharefiarn>();
  click(button->x, button->y);
  ASSERT_TRUE(frames_until([&] { return desktop->share_sheet().open(); }));
  click_sheet_button(desktop->share_sheet().sheet(), 2);
  desktop->frame();
  EXPECT_FALSE(desktop->share_sheet().open());
  EXPECT_EQ(game().dialogs().current(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(home.path + "/Pictures"));
}

TEST_F(DesktopShare, ASignedInFeedPostOpensTheFeedSheetAndSendsNothing) {
  game().globals().Auth = 1;
  help4* feed = game().find<help4>();
  ASSERT_NE(feed, nullptr);
  click(feed->x, feed->y);
  ASSERT_TRUE(desktop->feed_sheet().open());  // the social client's feed dialog, on this desktop
  click_sheet_button(desktop->feed_sheet().sheet(), 0);
  EXPECT_FALSE(desktop->feed_sheet().open());
  EXPECT_EQ(desktop->feed_sheet().posts(), 1);
  EXPECT_TRUE(frames_until([&] { return std::filesystem::exists(data.file(kScreenshotFile)); }));
}

}  // namespace
}  // namespace q::test
