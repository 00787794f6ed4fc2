// The input policy every front end shares: which pointer plays, where typing goes, and when
// the game wants typed text.
#include "runtime/input_router.h"

#include <gtest/gtest.h>

#include "../harness.h"
#include "platform/overlay.h"

namespace q {
namespace {
using Pointer = InputRouter::Pointer;
using Key = InputRouter::Key;

// A sheet with a text field, as the sign-in stand-in has.
struct TextSheet : Overlay {
  bool open() const override { return is_open; }
  void draw(Renderer&, int, int) override {}
  void touch(double, double) override {}
  // Tied to is_open, so opening the sheet is all a test does to make it claim the typing; `typed`
  // and `backspaces` record what reached it.
  bool takes_text() const override { return is_open; }
  void type_text(const std::string& utf8) override { typed += utf8; }
  void backspace() override { ++backspaces; }
  bool is_open = false;
  std::string typed;
  int backspaces = 0;
};

struct Router : ::testing::Test {
  // The constructor body runs after `in` is built, so the tests that open the sheet rely on the
  // router seeing an overlay added later.
  Router() {
    h.platform().services.overlays.push_back(&sheet);
    h.launch_to("room1");
  }
  void open_input(const std::string& value) {
    Dialog d;
    d.kind = DialogKind::input;
    d.text = "name?";
    d.value = value;
    // The cursor counts bytes and stands at the end, so typed text is appended: "ab" with the
    // cursor at 2 takes "c" and becomes "abc".
    d.cursor = value.size();
    h.game().dialogs().open(d);
  }
  const Dialog& dialog() { return *h.game().dialogs().current(); }
  test::Harness h;
  TextSheet sheet;
  std::vector<bool> told;
  // Declared after `h`, whose game and overlays its initialiser uses. Each call of the callback
  // adds one entry to `told`.
  InputRouter in{h.game(), h.platform().services.overlays, [this](bool on) { told.push_back(on); }};
};

TEST_F(Router, OneFingerPlaysAndTheOthersAreIgnoredUntilItLifts) {
  in.pointer_down(Pointer::finger, 7, 100, 200);
  in.pointer_down(Pointer::finger, 8, 300, 400);
  // Lifting the ignored finger must not end the touch that finger 7 still holds.
  in.pointer_up(Pointer::finger, 8, 300, 400);
  EXPECT_TRUE(h.game().touch_held());
  in.pointer_move(Pointer::finger, 8, 500, 600);
  in.pointer_up(Pointer::finger, 7, 110, 210);
  EXPECT_FALSE(h.game().touch_held());
  // The release is where finger 7 lifted, untouched by the places finger 8 moved to.
  EXPECT_EQ(h.game().release_x(), 110);
  EXPECT_EQ(h.game().release_y(), 210);
  in.pointer_down(Pointer::finger, 8, 50, 60);  // the next finger plays once the first is up
  EXPECT_TRUE(h.game().touch_held());
}

TEST_F(Router, TheMouseIsATouchOnlyWhileItsButtonIsHeld) {
  in.pointer_up(Pointer::mouse, 0, 10, 20);  // a release with nothing pressed is no touch
  // Had the stray release been passed on, its x of 10 would be stored here.
  EXPECT_NE(h.game().release_x(), 10);
  in.pointer_move(Pointer::mouse, 0, 30, 40);
  EXPECT_FALSE(h.game().touch_held());
  in.pointer_down(Pointer::mouse, 0, 10, 20);
  EXPECT_TRUE(h.game().touch_held());
  in.pointer_up(Pointer::mouse, 0, 12, 22);
  EXPECT_FALSE(h.game().touch_held());
  EXPECT_EQ(h.game().release_x(), 12);
}

TEST_F(Router, ACancelledTouchEndsOffTheScreenSoItPressesNothing) {
  in.pointer_cancel();  // nothing held: nothing happens
  EXPECT_FALSE(h.game().touch_held());
  in.pointer_down(Pointer::finger, 1, 320, 760);
  in.pointer_cancel();
  EXPECT_FALSE(h.game().touch_held());
  // Negative coordinates lie off the room, where the release finds no object under it.
  EXPECT_LT(h.game().release_x(), 0);
  EXPECT_LT(h.game().release_y(), 0);
  // After the cancel no finger is playing, so this lift is dropped. Passed on, it would replace
  // the off-screen release with a real place on the screen.
  in.pointer_up(Pointer::finger, 1, 320, 760);  // the finger's own lift comes too late
  EXPECT_LT(h.game().release_x(), 0);
}

TEST_F(Router, TypingGoesToTheOpenSheetBeforeTheTextInput) {
  open_input("ab");
  in.text("c");
  EXPECT_EQ(dialog().value, "abc");
  // The input dialog is still open beneath, so both could take text. The sheet must win for all
  // three kinds of typing: text, backspace and composition.
  sheet.is_open = true;
  in.text("ไทย");
  in.key(Key::backspace, false);
  in.composition("ก");
  EXPECT_EQ(sheet.typed, "ไทย");
  EXPECT_EQ(sheet.backspaces, 1);
  EXPECT_EQ(dialog().value, "abc");
  EXPECT_EQ(dialog().composition, "");
}

TEST_F(Router, WhileAnInputMethodComposesBackspaceLeavesTheTextAlone) {
  open_input("ab");
  in.composition("ก");
  // While the composition is not empty, backspace belongs to the input method. Once it is empty
  // the same key edits the value, and "ab" becomes "a".
  in.key(Key::backspace, false);
  EXPECT_EQ(dialog().value, "ab");
  in.composition("");
  in.key(Key::backspace, false);
  EXPECT_EQ(dialog().value, "a");
}

TEST_F(Router, EnterSubmitsTheTextInputOnceAndItsRepeatDoesNot) {
  std::vector<std::string> got;
  Dialog d;
  d.kind = DialogKind::input;
  d.value = "kept";
  d.on_input = [&](Game&, std::string text) { got.push_back(text); };
  h.game().dialogs().open(d);
  // The repeat is sent while the input is still open; sent after the real press it would find no
  // input to submit and prove nothing.
  in.key(Key::enter, true);
  EXPECT_TRUE(got.empty());
  in.key(Key::enter, false);
  EXPECT_EQ(got, (std::vector<std::string>{"kept"}));
}

TEST_F(Router, TheGameWantsTextOnTheBoardInAnInputAndInATextSheetButNotUnderAMessage) {
  // The first call reports even though nothing has changed yet, as the listener has been told
  // nothing so far.
  in.follow_text();
  EXPECT_EQ(told, (std::vector<bool>{true}));  // no dialog: typing plays the board
  Dialog message;
  message.text = "Saved";
  h.game().dialogs().open(message);
  in.follow_text();
  in.follow_text();  // told once a change, not once a call
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // The message is still open, so the change back to true comes from the sheet alone: an overlay
  // that takes text outranks the dialog below it.
  sheet.is_open = true;
  in.follow_text();
  EXPECT_TRUE(in.wants_text());
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
}
}  // namespace
}  // namespace q
