// The puzzle form filled in and sent as a player would.
#include <gtest/gtest.h>

#include "online/quiz.h"
#include "online_util.h"
#include "platform/base64.h"

namespace q {
namespace {
using test::Harness;

struct QuizForm : ::testing::Test {
  QuizForm() {
    h.launch_to("room1");
    test::enter(h, "room_quiz");
    h.log().drain();  // home's own requests for its top three
  }
  void fill(const char* field, const std::string& text) {
    h.tap(test::the(h.game(), field));
    ASSERT_NE(h.game().dialogs().current(), nullptr);
    ASSERT_TRUE(h.game().dialogs().submit(h.game(), text));
  }
  void submit() {
    h.tap(test::the(h.game(), "btn_quizcre"));
  }
  std::string quiz_address(const std::string& fid, const std::string& a, const std::string& b1, const std::string& b2,
                           const std::string& b3) {
    return "http://scores.quillaro.example/app/quiz_cre/name.php?fid=" + fid + "&sCode=qlrqz7&sQuiz=" + base64_encode(a) +
           "&sBi1=" + base64_encode(b1) + "&sBi2=" + base64_encode(b2) + "&sBi3=" + base64_encode(b3);
  }
  Harness h;
};

TEST_F(QuizForm, FieldsOpenEmptyOnTheirPlaceholderAndWithTheTextAfterwards) {
  const Globals& v = h.game().globals();
  EXPECT_EQ(v.textquiz, "คำตอบ");
  EXPECT_EQ(v.bi3quiz, "คำใบ้3");
  h.tap(test::the(h.game(), "bi2_quiz"));
  const Dialog* d = h.game().dialogs().current();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text, "คำใบ้:");
  EXPECT_EQ(d->value, "");
  h.game().dialogs().submit(h.game(), "สีเขียว");
  h.tap(test::the(h.game(), "bi2_quiz"));
  EXPECT_EQ(h.game().dialogs().current()->value, "สีเขียว");
  h.game().dialogs().submit(h.game(), "สีเขียว");
  EXPECT_NE(test::text_drawn(h, "สีเขียว", kBlack), nullptr);
}

TEST_F(QuizForm, SubmittingSendsTheBase64OfEachTextThenClearsFiftyFramesAfterTheMessage) {
  h.game().globals().fac_id = "31";
  fill("quizcre_quiz", "ช้าง");
  submit();
  EXPECT_EQ(test::count_http(h, quiz_address("31", "ช้าง", "คำใบ้1", "คำใบ้2", "คำใบ้3")), 1);
  ASSERT_NE(h.game().dialogs().current(), nullptr);
  EXPECT_EQ(h.game().dialogs().current()->text, "บันทึกปริศนาแล้วค่ะ");
  h.game().dialogs().ok(h.game());
  h.run_frames(48);
  EXPECT_EQ(h.game().globals().textquiz, "ช้าง");
  h.run_frames(2);
  EXPECT_EQ(h.game().globals().textquiz, "คำตอบ");
}

TEST_F(QuizForm, TheAnswerPlaceholderIsRefusedAndEnteredCluesAreClearedToo) {
  fill("bi1_quiz", "ตัวใหญ่");
  submit();
  EXPECT_EQ(h.game().dialogs().current()->text, "กรุณากรอกข้อมูล");
  EXPECT_EQ(h.log().count("http"), 0);
  h.game().dialogs().ok(h.game());
  h.run_frames(51);
  EXPECT_EQ(h.game().globals().bi1quiz, "คำใบ้1");
}

TEST_F(QuizForm, TwoReleasesWithinFiftyFramesSendTwiceAndAnEmptiedAnswerIsSent) {
  fill("quizcre_quiz", "");
  submit();
  h.game().dialogs().ok(h.game());
  h.run_frames(10);
  submit();
  h.game().dialogs().ok(h.game());
  EXPECT_EQ(test::count_http(h, quiz_address("", "", "คำใบ้1", "คำใบ้2", "คำใบ้3")), 2);
  // The second release set the clearing 50 frames from itself, past the first one's time.
  h.run_frames(45);
  EXPECT_EQ(h.game().globals().textquiz, "");
  h.run_frames(5);
  EXPECT_EQ(h.game().globals().textquiz, "คำตอบ");
}

TEST_F(QuizForm, TypedTextIsCutAtTheFieldsCapOnWholeCharacters) {
  std::string long_answer;
  for (int i = 0; i < 70; ++i) long_answer += "ก";
  fill("quizcre_quiz", long_answer);
  EXPECT_EQ(Dialogs::char_count(h.game().globals().textquiz), kAnswerChars);
  EXPECT_EQ(h.game().globals().textquiz.size(), kAnswerChars * 3);
}

}  // namespace
}  // namespace q
