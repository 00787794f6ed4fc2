// The desktop as a player sees the adverts and the way out: the banner strip under the game
// screen, the exit question on Escape, the video card over the leaving screen, and the end.
#include <gtest/gtest.h>

#include "app/desktop_app.h"
#include "platform/desktop/desktop_ads.h"
#include "tests/sdl/desktop_fixture.h"
#include "store/save_store.h"

namespace q::test {
namespace {

class DesktopLeaving : public ::testing::Test {
 protected:
  void open(const char* standins) {
    Options o;
    o.sets.emplace_back("ad_standins", standins);
    desktop = started_desktop(dir, WindowSize{640, 1136, true}, o);
    desktop->frame();
  }
  Game& game() { return desktop->game(); }
  void go(const char* room) {
    game().script([&] { game().goto_room(room); });
    desktop->frame();
  }
  void click(int x, int y) { click_window(*desktop, x, y); }
  void escape() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    desktop->handle(e);
    desktop->frame();
  }
  Pixel at(int x, int y) {
    SurfacePtr s(desktop->renderer().read_screen());
    return pixel_at(s.get(), x, y);
  }
  TempDir dir;
  std::unique_ptr<Desktop> desktop;
};

TEST_F(DesktopLeaving, TheBannerStripLiesUnderTheGameScreenOnlyWhileStandInsAreDrawn) {
  for (const char* standins : {"1", "0"}) {
    SCOPED_TRACE(standins);
    open(standins);
    const Pixel before = at(624, 1130);
    go("room0");
    desktop->frame();
    const Pixel strip = at(624, 1130);
    if (std::string(standins) == "1") {
      EXPECT_NEAR(strip.r, 0x12, 4);
      EXPECT_NEAR(strip.g, 0x1C, 4);
      EXPECT_NEAR(strip.b, 0x33, 4);
    } else {
      EXPECT_NEAR(strip.r, before.r, 6);
      EXPECT_NEAR(strip.b, before.b, 6);
    }
    desktop.reset();
  }
}

TEST_F(DesktopLeaving, EscapeExitAndTheVideoCardThenTheGameEndsBehindIt) {
  open("1");
  go("room1");
  escape();
  ASSERT_NE(game().dialogs().current(), nullptr);
  auto boxes = game().dialogs().layout(640, 1136);
  ASSERT_EQ(boxes.size(), 3u);
  click(int((boxes[0].x1 + boxes[0].x2) / 2), int((boxes[0].y1 + boxes[0].y2) / 2));  // "Exit"
  desktop->frame();  // the reply reaches the objects at the start of the next frame
  ASSERT_EQ(game().room(), "room_exit");
  const Pixel card = at(320, 300);  // the cream card of the video stand-in
  EXPECT_NEAR(card.r, 0xF6, 6);
  EXPECT_NEAR(card.g, 0xF0, 6);
  int frames = 0;
  while (!game().ended() && frames < 200) {
    desktop->frame();
    ++frames;
  }
  EXPECT_TRUE(game().ended());
  EXPECT_EQ(frames, 50);  // after the frame that entered the leaving screen
}

// The last-level screen's links sit between the congratulation and the home button, in both
// languages: each drawn alone, their ink must not meet.
TEST_F(DesktopLeaving, TheLastLevelLinksClearTheCongratulationAndTheHomeButton) {
  open("0");
  go("room3");
  auto ink_of = [&](std::initializer_list<const char*> names) {
    for (Object* o : game().objects()) {
      bool keep = false;
      for (const char* n : names) keep = keep || o->name() == n;
      if (keep)
        game().activate(*o);
      else
        game().deactivate(*o);
    }
    desktop->frame();
    SurfacePtr s(desktop->renderer().read_screen());
    return ink(s.get(), 160);
  };
  for (const char* land : {"th", "en"}) {
    SCOPED_TRACE(land);
    game().globals().land = land;
    const Ink words = ink_of({"obj_congrats"}), links = ink_of({"btn_rate", "btn_app", "btn_fanpage"}),
              home = ink_of({"btn_room3_home"});
    ASSERT_FALSE(words.empty() || links.empty() || home.empty());
    EXPECT_LE(words.bottom + 8, links.top);
    EXPECT_LE(links.bottom + 8, home.top);
  }
}

}  // namespace
}  // namespace q::test
