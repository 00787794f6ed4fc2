// The desktop game in a window on the offscreen video driver: touches in screen pixels
// whatever the window's size, the back key, typing into a text input, closing.
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <fstream>

#include "app/desktop.h"
#include "app/desktop_app.h"
#include "platform/sdl/sdl_device.h"
#include "puzzle/tiles.h"
#include "tests/sdl/desktop_fixture.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

TEST(Letterbox, FitsTheScreenAndMapsPointsBack) {
  struct Case {
    int w, h;
    SDL_Rect dest;
  };
  const Case cases[] = {
      {640, 1136, {0, 0, 640, 1136}},
      {320, 568, {0, 0, 320, 568}},
      {1000, 568, {340, 0, 320, 568}},   // bars left and right
      {640, 2000, {0, 432, 640, 1136}},  // bars above and below
  };
  for (const Case& c : cases) {
    Letterbox lb = Letterbox::fit(c.w, c.h, 640, 1136);
    EXPECT_EQ(lb.dest.x, c.dest.x) << c.w << "x" << c.h;
    EXPECT_EQ(lb.dest.y, c.dest.y) << c.w << "x" << c.h;
    EXPECT_EQ(lb.dest.w, c.dest.w) << c.w << "x" << c.h;
    EXPECT_EQ(lb.dest.h, c.dest.h) << c.w << "x" << c.h;
    ScreenPoint p = lb.to_screen(lb.dest.x + lb.dest.w / 2.0, lb.dest.y + lb.dest.h);
    EXPECT_NEAR(p.x, 320, 0.01);
    EXPECT_NEAR(p.y, 1136, 0.01);
  }
}

class DesktopGame : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop = started_desktop(dir, WindowSize{320, 568, true});  // half size
    desktop->frame();
  }
  Game& game() { return desktop->game(); }
  void go(const char* room) {
    game().script([&] { game().goto_room(room); });
    desktop->frame();
  }
  bool send(Uint32 type, auto&& fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    return desktop->handle(e);
  }
  void click(int wx, int wy, Uint32 which = 0) { click_window(*desktop, wx, wy, which); }
  void key(SDL_Keycode k) {
    send(SDL_KEYDOWN, [&](SDL_Event& e) {
      e.key.type = SDL_KEYDOWN;
      e.key.keysym.sym = k;
    });
  }
  TempDir dir;
  std::unique_ptr<Desktop> desktop;
};

TEST_F(DesktopGame, TheStandInsSheetsSpeakTheLanguageTheGameIsIn) {
  go("room1");
  auto all_thai = [&] {
    return desktop->facebook().language.is_thai() && desktop->feed_sheet().language.is_thai() &&
           desktop->share_sheet().language.is_thai() && desktop->game_services().language.is_thai();
  };
  EXPECT_FALSE(desktop->facebook().language.is_thai());
  game().globals().land = "th";
  EXPECT_TRUE(all_thai());
  game().globals().land = "en";
  EXPECT_FALSE(desktop->share_sheet().language.is_thai());
}

Uint32 push_event(Uint32, void* event) {
  SDL_PushEvent(static_cast<SDL_Event*>(event));
  return 0;
}

// The loop itself: a board at rest runs no frames until an event, and a click that arrives
// while it rests is played.
TEST_F(DesktopGame, AClickWakesTheBoardAtRestAndIsPlayed) {
  go("room0");
  obj_key* key = game().all<obj_key>().front();
  const Bounds b = key->bounds();
  const Sint32 wx = Sint32((b.left + b.right) / 4), wy = Sint32((b.top + b.bottom) / 4);  // half size
  SDL_Event down{}, up{}, quit{};
  down.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, wx, wy};
  up.button = {SDL_MOUSEBUTTONUP, 0, 0, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, wx, wy};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  SDL_AddTimer(300, push_event, &down);
  SDL_AddTimer(400, push_event, &up);
  SDL_AddTimer(800, push_event, &quit);
  const long long before = game().frame_count();
  desktop->run();
  EXPECT_EQ(key->on, 1);  // in a slot
  // A clock that never rests runs some 48 frames in those 0.8 s; this one rests before the
  // click and after it, and runs the frames of the click between.
  EXPECT_LT(game().frame_count() - before, 36) << "frames run";
  EXPECT_GT(game().frame_count() - before, FrameClock::kQuietFrames);
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}

TEST_F(DesktopGame, AClickInAHalfSizeWindowPressesTheStartButton) {
  go("room1");
  ASSERT_EQ(game().room(), "room1");
  click(160, 100);  // screen (320, 200): nothing there
  EXPECT_EQ(game().room(), "room1");
  click(160, 380);  // screen (320, 760): the start button, which moves on in the order
  EXPECT_EQ(game().room(), "room2");
  std::ifstream save(dir.file("save.ini"));
  EXPECT_TRUE(save.good());  // the first-run values went to the save folder
}

TEST_F(DesktopGame, AFingerIsATouchAndItsMouseCopyIsIgnored) {
  go("room1");
  click(160, 380, SDL_TOUCH_MOUSEID);
  EXPECT_EQ(game().room(), "room1");
  auto finger = [&](Uint32 type) {
    send(type, [&](SDL_Event& e) {
      e.tfinger.type = type;
      e.tfinger.fingerId = 7;
      e.tfinger.x = 0.5f;
      e.tfinger.y = 760.0f / 1136.0f;
    });
    desktop->frame();
  };
  finger(SDL_FINGERDOWN);
  EXPECT_TRUE(game().touch_held());
  finger(SDL_FINGERUP);
  EXPECT_EQ(game().room(), "room2");
}

TEST_F(DesktopGame, EscapeIsTheBackKey) {
  key(SDLK_ESCAPE);
  EXPECT_TRUE(game().back_pressed());
  desktop->frame();
  EXPECT_FALSE(game().back_pressed());
}

TEST_F(DesktopGame, TypingGoesIntoAnOpenTextInput) {
  std::string got = "(none)";
  Dialog d;
  d.kind = DialogKind::input;
  d.title = "ชื่อ";
  d.buttons = {"OK", "Cancel"};
  d.value = "ab";
  d.on_input = [&](Game&, std::string text) { got = text; };
  send(SDL_TEXTINPUT, [&](SDL_Event& e) { std::snprintf(e.text.text, sizeof e.text.text, "%s", "x"); });
  game().dialogs().open(d);
  desktop->frame();
  EXPECT_TRUE(SDL_IsTextInputActive());
  send(SDL_TEXTINPUT, [&](SDL_Event& e) { std::snprintf(e.text.text, sizeof e.text.text, "%s", "กข"); });
  EXPECT_EQ(game().dialogs().current()->value, "abกข");
  key(SDLK_BACKSPACE);
  EXPECT_EQ(game().dialogs().current()->value, "abก");
  key(SDLK_RETURN);
  EXPECT_EQ(got, "abก");
  EXPECT_EQ(game().dialogs().current(), nullptr);
  EXPECT_TRUE(SDL_IsTextInputActive());  // typing plays the board again
}

TEST_F(DesktopGame, ClosingTheWindowEndsTheLoop) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(desktop->run(), 0);
  EXPECT_FALSE(send(SDL_WINDOWEVENT, [](SDL_Event& e) { e.window.event = SDL_WINDOWEVENT_CLOSE; }));
}

TEST_F(DesktopGame, TheFramePresentedIsTheGamesScreen) {
  // The start-up screen: navy (under a faint glow) with the logo in its upper half.
  SurfacePtr screen(desktop->renderer().read_screen());
  ASSERT_TRUE(screen);
  Pixel corner = pixel_at(screen.get(), 5, 5);
  EXPECT_NEAR(corner.r, 0x1B, 6);
  EXPECT_NEAR(corner.g, 0x2A, 6);
  EXPECT_NEAR(corner.b, 0x4A, 6);
  int logo = 0;
  for (int y = 380; y < 580; y += 2)
    for (int x = 120; x < 520; x += 2) logo += pixel_at(screen.get(), x, y).r != corner.r;
  EXPECT_GT(logo, 5000);
}

TEST(Device, OnlyAddressesTheGameUsesAreOpened) {
  struct Case {
    const char* address;
    bool ok;
  };
  const Case cases[] = {
      {"https://www.facebook.example/quillaro", true},
      {"http://play.google.example/store/apps/details?id=com.quillaro.game", true},
      {"market://details?id=com.quillaro.game", true},
      {"itms-apps://itunes.apple.example/app/id1000000001", true},
      {"fb://profile/200000000000001", true},
      {"file:///etc/passwd", false},
      {"file:///home/p/.local/share/quillaro/vantor0.png", true},  // the share sheet's own picture
      {"file:///home/p/../../etc/x.png", false},
      {"file:///home/p/run.desktop", false},
      {"javascript:alert(1)", false},
      {"https://x.example/a b", false},
      {"https://x.example/\n--flag", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(openable_address(c.address), c.ok) << c.address;
}

}  // namespace
}  // namespace q::test
