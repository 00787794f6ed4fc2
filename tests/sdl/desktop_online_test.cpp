// The desktop game's online screens driven by SDL events: an input method composing Thai in
// the puzzle form, and signing in through the desktop's own sheet.
#include "app/desktop.h"
#include "app/desktop_app.h"
#include "tests/sdl/desktop_fixture.h"

namespace q::test {
namespace {

class DesktopOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop = started_desktop(dir, WindowSize{640, 1136, true});  // window pixels = screen pixels
    for (int i = 0; i < 300 && game().room() != "room1"; ++i) desktop->frame();
    game().script([&] { game().goto_room("room_quiz"); });
    desktop->frame();
  }
  Game& game() { return desktop->game(); }
  void send(SDL_Event e) { desktop->handle(e); }
  void click(int x, int y) { click_window(*desktop, x, y); }
  void text(Uint32 type, const char* utf8) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTINPUT)
      SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    else
      SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    send(e);
  }
  void key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    send(e);
  }
  TempDir dir;
  std::unique_ptr<Desktop> desktop;
};

TEST_F(DesktopOnline, AnInputMethodComposesThaiIntoTheAnswerField) {
  click(320, 290);  // the answer field
  const Dialog* d = game().dialogs().current();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->kind, DialogKind::input);
  EXPECT_TRUE(SDL_IsTextInputActive());
  text(SDL_TEXTINPUT, "ช้าง");
  text(SDL_TEXTEDITING, "ก");
  EXPECT_EQ(d->composition, "ก");
  key(SDLK_BACKSPACE);  // the input method's own: the committed text stays
  EXPECT_EQ(d->value, "ช้าง");
  text(SDL_TEXTINPUT, "ก");
  key(SDLK_LEFT);
  key(SDLK_BACKSPACE);  // the character before the cursor, not a byte of it
  EXPECT_EQ(d->value, "ช้าก");
  key(SDLK_RETURN);
  EXPECT_EQ(game().globals().textquiz, "ช้าก");
}

TEST_F(DesktopOnline, SigningInThroughTheSheetOpensTheRankingWithTheEditedName) {
  click(576, 112);  // facebook_ini
  DesktopFacebook& fb = desktop->facebook();
  ASSERT_TRUE(fb.open());
  EXPECT_EQ(fb.login_status(), "PROCESSING");
  EXPECT_TRUE(SDL_IsTextInputActive());
  for (std::size_t n = fb.name().size(); n > 0; --n) key(SDLK_BACKSPACE);
  text(SDL_TEXTINPUT, "มานี");
  auto c = fb.continue_box(640, 1136);
  click(int(c.x1 + 20), int(c.y1 + 20));
  EXPECT_EQ(fb.login_status(), "AUTHORISED");
  for (int i = 0; i < 400 && game().room() != "room_rank"; ++i) desktop->frame();
  EXPECT_EQ(game().room(), "room_rank");
  EXPECT_EQ(game().globals().name, "มานี");
  EXPECT_EQ(game().globals().fac_id, DesktopFacebook::id_for("มานี"));
}

}  // namespace
}  // namespace q::test
