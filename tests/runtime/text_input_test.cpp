// Typing into the text-input dialog: whole characters at the cursor, composition, the cap.
#include <gtest/gtest.h>

#include "runtime/dialogs.h"

namespace q {
namespace {

// The cursor starts after the last character, and a cap of 0 sets no limit.
Dialogs open_input(std::string value, std::size_t cap = 0) {
  Dialogs d;
  Dialog in;
  in.kind = DialogKind::input;
  in.value = std::move(value);
  in.max_chars = cap;
  d.open(std::move(in));
  return d;
}

TEST(TextInput, CursorAndBackspaceMoveOverWholeThaiCharacters) {
  Dialogs d = open_input("กขค");
  d.cursor_left();
  d.backspace();  // takes ข, all three bytes of it
  EXPECT_EQ(d.current()->value, "กค");
  d.type_text("น้ำ");
  EXPECT_EQ(d.current()->value, "กน้ำค");
  d.cursor_home();
  d.backspace();
  EXPECT_EQ(d.current()->value, "กน้ำค");
  d.cursor_right();
  d.type_text("x");
  EXPECT_EQ(d.current()->value, "กxน้ำค");
  d.cursor_end();
  // Ten presses outnumber the six code points left, so the last ones check backspace on an empty
  // value.
  for (int i = 0; i < 10; ++i) d.backspace();
  EXPECT_EQ(d.current()->value, "");
}

TEST(TextInput, TheCompositionShowsAtTheCaretUntilCommitted) {
  Dialogs d = open_input("ab");
  d.cursor_left();
  d.set_composition("ก");
  EXPECT_EQ(Dialogs::shown_value(*d.current()), "aก|b");
  EXPECT_EQ(d.current()->value, "ab");
  // Committing puts ก into the value and clears the composition, so the shown text stays the same.
  d.type_text("ก");
  EXPECT_EQ(Dialogs::shown_value(*d.current()), "aก|b");
  EXPECT_EQ(d.current()->composition, "");
}

TEST(TextInput, TypingStopsAtTheCapWithoutSplittingACharacter) {
  Dialogs d = open_input("กข", 4);
  // The cap counts characters, not bytes: กข is already six bytes long, yet two of the four places
  // are free, so only ฉ is dropped.
  d.type_text("คงจฉ");
  EXPECT_EQ(d.current()->value, "กขคง");
  d.type_text("x");
  EXPECT_EQ(d.current()->value, "กขคง");
  d.backspace();
  // 😀 takes the one free place despite its four bytes, leaving none for z.
  d.type_text("😀z");
  EXPECT_EQ(d.current()->value, "กขค😀");
}

}  // namespace
}  // namespace q
