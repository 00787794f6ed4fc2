// The puzzle form filled in and sent as a player would.
#include <gtest/gtest.h>

#include "online/quiz.h"
#include "online_util.h"

namespace q {
namespace {
using test::Harness;

// Drives the quiz screen by taps and dialog answers, then checks what the game stored, sent and
// drew. The fixture enters the room and drains the log, so request counts start from zero in each
// test. Filling a field taps it and answers the dialog that opens; after submitting, a test closes
// the message and runs frames up to the delayed clearing.
struct QuizForm : ::testing::Test {
  QuizForm() {
    h.launch_to("room1");
    test::enter(h, "room_quiz");
    h.log().drain();  // home's own requests for its top three
  }
  void fill(const char* field, const std::string& text) {
    h.tap(test::the(h.game(), field));
    // ASSERT_* returns from this helper only: a field that opens no dialog marks the test failed,
    // but the calling test still runs on.
    ASSERT_NE(h.game().dialogs().current(), nullptr);
    ASSERT_TRUE(h.game().dialogs().submit(h.game(), text));
  }
  void submit() {
    h.tap(test::the(h.game(), "btn_quizcre"));
  }
  // The four texts as they go out, in base64 of their UTF-8.
  std::string quiz_address(const std::string& fid, const std::string& a, const std::string& b1, const std::string& b2,
                           const std::string& b3) {
    return "http://scores.quillaro.example/app/quiz_cre/name.php?fid=" + fid + "&sCode=qlrqz7&sQuiz=" + a +
           "&sBi1=" + b1 + "&sBi2=" + b2 + "&sBi3=" + b3;
  }
  // "คำใบ้1", "คำใบ้2", "คำใบ้3"
  static constexpr const char* kClue1 = "4LiE4Liz4LmD4Lia4LmJMQ==";
  // The shared prefix is five Thai characters of three bytes each, 15 bytes or exactly 20 base64
  // characters, so the three constants differ only in the last group, which carries the digit.
  static constexpr const char* kClue2 = "4LiE4Liz4LmD4Lia4LmJMg==";
  static constexpr const char* kClue3 = "4LiE4Liz4LmD4Lia4LmJMw==";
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
  // Only the answer was filled in, so the untouched clues go out as their placeholder texts.
  EXPECT_EQ(test::count_http(h, quiz_address("31", "4LiK4LmJ4Liy4LiH" /* ช้าง */, kClue1, kClue2, kClue3)), 1);
  ASSERT_NE(h.game().dialogs().current(), nullptr);
  EXPECT_EQ(h.game().dialogs().current()->text, "บันทึกปริศนาแล้วค่ะ");
  h.game().dialogs().ok(h.game());
  h.run_frames(48);
  // Counted from ok(), the answer still stands after 48 frames and is gone after 48 + 2 = 50.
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
  // An empty answer differs from the placeholder, so it is not refused and goes out as an empty
  // sQuiz.
  fill("quizcre_quiz", "");
  submit();
  h.game().dialogs().ok(h.game());
  h.run_frames(10);
  submit();
  h.game().dialogs().ok(h.game());
  EXPECT_EQ(test::count_http(h, quiz_address("", "", kClue1, kClue2, kClue3)), 2);
  // The second release set the clearing 50 frames from itself, past the first one's time.
  h.run_frames(45);
  // Here 10 + 45 = 55 frames lie behind the first release but only 45 behind the second; a
  // clearing kept at the first time would already have put the placeholder back.
  EXPECT_EQ(h.game().globals().textquiz, "");
  h.run_frames(5);
  EXPECT_EQ(h.game().globals().textquiz, "คำตอบ");
}

TEST_F(QuizForm, TypedTextIsCutAtTheFieldsCapOnWholeCharacters) {
  std::string long_answer;
  for (int i = 0; i < 70; ++i) long_answer += "ก";
  fill("quizcre_quiz", long_answer);
  EXPECT_EQ(Dialogs::char_count(h.game().globals().textquiz), 64);  // the README's cap on answers
  // This letter takes three bytes in UTF-8, so 64 of them are 192 bytes; a cut at 64 bytes would
  // leave 21 letters and one stray byte.
  EXPECT_EQ(h.game().globals().textquiz.size(), 64u * 3);
}

}  // namespace
}  // namespace q

namespace q {
namespace {

TEST_F(QuizForm, PlaceholdersAreFadedALongTextShowsItsEndAndTheSubmitIsNotThePlayButton) {
  const std::string longer(90, 'x');
  fill("bi1_quiz", longer);
  h.run_frames(1);
  auto drawn = [&](const std::string& text) -> const DrawCall* {
    for (const DrawCall* c : h.platform().renderer.texts())
      if (c->text == text && c->style.font == "font_list") return c;
    return nullptr;
  };
  const DrawCall* placeholder = drawn("คำตอบ");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->style.color, kBlack);
  EXPECT_LT(placeholder->style.alpha, 0.5);
  // The draw call keeps all 90 characters; fitting them to the field is left to the clip settings
  // checked below.
  const DrawCall* typed = drawn(longer);
  ASSERT_NE(typed, nullptr);
  EXPECT_DOUBLE_EQ(typed->style.alpha, 1);
  EXPECT_TRUE(typed->style.clip_start);
  EXPECT_GT(typed->style.clip_width, 0);
  EXPECT_NE(test::the(h.game(), "btn_quizcre").sprite, test::the(h.game(), "btn_go_game").sprite);
}

}  // namespace
}  // namespace q
