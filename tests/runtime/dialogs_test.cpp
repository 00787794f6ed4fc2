// The game's own dialogs answered by touches on their buttons, as a player answers them.
#include "runtime/dialogs.h"

#include <gtest/gtest.h>

#include "../harness.h"

namespace q {
namespace {

// Each test opens a dialog on a launched game, answers it with a touch in the middle of a button,
// then reads what the callback or the reply list received.
struct Dialogs_ : ::testing::Test {
  // The layout is asked for at the moment of the touch, so the boxes belong to the dialog open
  // now. A failed ASSERT_LT returns from this helper only; the calling test runs on.
  void touch_button(std::size_t i) {
    auto boxes = h.game().dialogs().layout(h.game().room_width(), h.game().room_height());
    ASSERT_LT(i, boxes.size());
    h.tap((boxes[i].x1 + boxes[i].x2) / 2, (boxes[i].y1 + boxes[i].y2) / 2);
  }
  test::Harness h;
};

TEST_F(Dialogs_, TheInputsOkButtonGivesWhatWasTypedAndCancelGivesTheDefault) {
  h.launch_to("room1");
  std::vector<std::string> got;
  for (int round = 0; round < 2; ++round) {
    Dialog d;
    d.kind = DialogKind::input;
    d.text = "ชื่อของคุณ";
    d.value = "ค่าเดิม";
    d.on_input = [&](Game&, std::string text) { got.push_back(text); };
    h.game().dialogs().open(d);
    // Backspace takes one whole character, not one byte: ค่าเดิม loses its final ม, and the typed
    // ไทย then follows ค่าเดิ.
    h.game().dialogs().backspace();
    h.game().dialogs().type_text("ไทย");
    touch_button(round);  // 0: OK, 1: Cancel
  }
  EXPECT_EQ(got, (std::vector<std::string>{"ค่าเดิไทย", "ค่าเดิม"}));
  EXPECT_EQ(h.game().dialogs().current(), nullptr);
}

TEST_F(Dialogs_, TheDialogsOwnButtonsSpeakThaiWhileTheGameDoesAndGivenButtonsStay) {
  h.launch_to("room1");
  Dialogs& d = h.game().dialogs();
  // Opens a dialog, copies its button labels and closes it in the way its kind needs, so the next
  // call finds none open. The copy comes first because current() speaks only for an open dialog.
  auto buttons_of = [&](DialogKind kind, std::vector<std::string> given = {}) {
    Dialog dialog;
    dialog.kind = kind;
    dialog.buttons = std::move(given);
    d.open(dialog);
    auto out = d.current()->buttons;
    if (kind == DialogKind::message) d.ok(h.game());
    if (kind == DialogKind::question) d.confirm(h.game(), false);
    if (kind == DialogKind::input) d.submit(h.game(), "");
    if (kind == DialogKind::native) d.dismiss_native();
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(buttons_of(DialogKind::message), V{"OK"});
  h.game().globals().land = "th";
  EXPECT_EQ(buttons_of(DialogKind::message), V{"ตกลง"});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(buttons_of(DialogKind::question), (V{"ใช่", "ไม่"}));
  EXPECT_EQ(buttons_of(DialogKind::input), (V{"ตกลง", "ยกเลิก"}));
  EXPECT_EQ(buttons_of(DialogKind::native, {"Exit", "No", "Rate"}), (V{"Exit", "No", "Rate"}));
}

TEST_F(Dialogs_, ALongInputKeepsItsEndAndTheCaretInView) {
  h.launch_to("room1");
  Dialog d;
  d.kind = DialogKind::input;
  d.text = "คำใบ้:";
  d.value = std::string(120, 'y');
  h.game().dialogs().open(d);
  h.run_frames(1);
  bool seen = false;
  // The renderer gets the full value with the caret's bar behind it, 121 characters, and the style
  // does the shortening. Without `seen`, a frame lacking that text would pass unchecked.
  for (const DrawCall* c : h.platform().renderer.texts())
    if (c->text == std::string(120, 'y') + "|") {
      seen = true;
      EXPECT_TRUE(c->style.clip_start);  // the start gives way with an ellipsis
      EXPECT_GT(c->style.clip_width, 0);
    }
  EXPECT_TRUE(seen);
}

TEST_F(Dialogs_, NativeButtonsAnswerOneTwoAndTheLastAnswersZero) {
  h.launch_to("room1");
  std::vector<int> results;
  for (std::size_t i = 0; i < 3; ++i) {
    Dialog q;
    q.kind = DialogKind::native, q.title = "Exit", q.text = "?", q.buttons = {"Exit", "No", "Rate"};
    h.game().dialogs().open(std::move(q));
    touch_button(i);
    // Native answers come back as queued replies, not through a callback. Taking them empties the
    // queue, or the first round's 1 would turn up again in the second.
    for (auto& r : h.game().dialogs().take_replies()) {
      EXPECT_EQ(r.type, "question3_result");
      results.push_back(r.result);
    }
  }
  EXPECT_EQ(results, (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(h.log().contains("native", {{"title", "Exit"}, {"message", "?"}, {"buttons", {"Exit", "No", "Rate"}}}));
}

TEST_F(Dialogs_, AQuestionAnswersYesOrNoAndATouchBesideTheButtonsDoesNothing) {
  h.launch_to("room1");
  std::vector<bool> answers;
  for (int i = 0; i < 2; ++i) {
    Dialog d;
    d.kind = DialogKind::question;
    d.text = "Exit Now";
    d.on_answer = [&](Game&, bool yes) { answers.push_back(yes); };
    h.game().dialogs().open(d);
    // This corner lies outside the buttons. The question must stay open, and the two answers
    // counted at the end show that neither stray tap gave one.
    h.tap(5, 5);
    ASSERT_NE(h.game().dialogs().current(), nullptr);
    touch_button(i);
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace q
