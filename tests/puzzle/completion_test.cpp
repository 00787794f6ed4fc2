// The completed level, its coins, the road to the next board, and the end of the content.
#include "platform/headless/recording_renderer.h"
#include "puzzle/room3.h"
#include "puzzle_fixture.h"

namespace q::test {
namespace {

// The first unit changes with every row and the second with every twelfth, so Thai answers repeat
// only after 144 rows and the English ones after 26. Row 13 is "ฌ-ฌ-ม-" and "Wordn". Each Thai
// answer has three units, hence three slots.
std::vector<std::array<std::string, 3>> rows_of(int n) {
  static const char* kUnits[] = {"ฆ", "ฌ", "ฎ", "ฏ", "ฐ", "ฑ", "ฒ", "ณ", "ธ", "น", "บ", "ป"};
  std::vector<std::array<std::string, 3>> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({std::string(kUnits[i % 12]) + "-" + kUnits[(i / 12) % 12] + "-ม-", "Word" + std::string(1, char('a' + i % 26)),
                    "ข้อ " + std::to_string(i) + "#b#c"});
  return rows;
}

class Completion : public Puzzle {
 protected:
  int videos() const { return count_event("ad", "VIDEO"); }
  // The last text drawn in font3, or an empty string if there was none. A test must run a frame
  // after a change before it asks.
  std::string label() {
    std::string last;
    for (const DrawCall* t : h().platform().renderer.texts())
      if (t->style.font == "font3") last = t->text;
    return last;
  }
};

TEST_F(Completion, TheVideoAdvertComesOnTheFifthAndTenthWinByHandOrByHint) {
  // Ten wins use levels 0 to 9 and the tenth leads to level 10, so twelve rows keep every step on
  // a board.
  use(rows_of(12));
  play(0, "th", 100000);
  std::vector<int> seen;
  for (int win = 1; win <= 10; ++win) {
    // Odd wins are made by hand and even ones by the hint, so the fifth win tests one way and the
    // tenth the other.
    if (win % 2)
      solve_by_taps();
    else
      tap_object<help3>();
    // Counted before the coins are collected: the advert belongs to the win, not to the way to the
    // next board.
    seen.push_back(videos());
    // The counter stands at 1 before the first win.
    EXPECT_EQ(g().globals().adspop, win + 1);
    collect_and_wait();
    ASSERT_EQ(g().room(), "room0");
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(getlv(h().ini()), 10);
}

TEST_F(Completion, TheLevelIsBookedAtOnceWhileTheSolvedBoardStays) {
  use(rows_of(3));
  play(0, "th", 500);
  // A stored value unlike the Thai level, so that a win booked in the wrong language would show.
  save_write(h().ini(), "lv_en", 7);
  solve_by_taps();
  // No frame has run since the last tap, so the level must have been stored by the win itself.
  EXPECT_EQ(getlv(h().ini()), 1);
  EXPECT_EQ(getlv_en(h().ini()), 7);
  h().run_frames(1);
  EXPECT_EQ(label(), "lv 1");
  EXPECT_EQ(slots().size(), 3u);
  EXPECT_EQ(g().globals().ef, 0);
}

TEST_F(Completion, AnEnglishWinRaisesOnlyTheEnglishLevel) {
  use(rows_of(3));
  play(0, "th", 500);
  save_write(h().ini(), "lv", 2);
  // play() has dealt a Thai board, so the room is entered again after the change to get an English
  // one. The levels 2 and 1 differ, which tells a rise in one from a rise in the other.
  g().globals().land = "en";
  save_write(h().ini(), "lv_en", 1);
  enter_room0();
  solve_by_taps();
  EXPECT_EQ(getlv_en(h().ini()), 2);
  EXPECT_EQ(getlv(h().ini()), 2);
}

TEST_F(Completion, CoinsWaitForTheReleaseThenPayTenEachAsTheyLeaveTheScreen) {
  use(rows_of(3));
  play(0, "th", 500);
  solve_by_taps();
  auto coins = g().all<ef_gold>();
  ASSERT_EQ(coins.size(), 3u);
  EXPECT_DOUBLE_EQ(coins[0]->x, 150);
  EXPECT_DOUBLE_EQ(coins[0]->y, 538);
  EXPECT_DOUBLE_EQ(coins[2]->x, 170);
  EXPECT_DOUBLE_EQ(coins[2]->y, 548);
  // Long enough for coins that moved by themselves to show it; they must stay where they were put.
  h().run_frames(90);
  EXPECT_EQ(gold(), 500);
  EXPECT_DOUBLE_EQ(coins[0]->y, 538);

  tap_object<btn_win>();
  EXPECT_EQ(g().globals().ef, 1);
  const auto& r = h().platform().renderer;
  // The limit of 100 frames ends the loop if a coin never leaves; the sum checked after it then
  // fails.
  for (int f = 0; f < 100 && !g().all<ef_gold>().empty(); ++f) {
    h().run_frames(1);
    const auto left = g().all<ef_gold>();
    for (ef_gold* c : left) EXPECT_GT(c->bounds().bottom, 0);  // still on screen: not yet paid
    // With one coin left, two are paid: 500 + 20 = 520.
    const double paid = 500 + 10.0 * (3 - double(left.size()));
    EXPECT_EQ(gold(), paid);
    std::string shown;
    for (const DrawCall* t : r.texts())
      if (t->style.font == "font_gold") shown = t->text;
    EXPECT_EQ(shown, std::to_string(int(paid)));  // in the very frame it was paid
  }
  EXPECT_EQ(gold(), 530);
  EXPECT_EQ(sounds("glod_m"), 3);
}

TEST_F(Completion, LeavingBeforeTheReleaseKeepsTheLevelAndPaysNothing) {
  use(rows_of(3));
  play(0, "th", 500);
  solve_by_taps();
  // Leaves the room without a tap on the banner, so the coins are never released.
  g().script([&] { g().goto_room("room1"); });
  h().run_frames(30);
  EXPECT_EQ(getlv(h().ini()), 1);
  EXPECT_EQ(gold(), 500);
}

TEST_F(Completion, ASecondReleaseSixtyFramesLaterRestartsTheWaitOf120Frames) {
  use(rows_of(3));
  play(0, "th", 500);
  solve_by_taps();
  tap_object<btn_win>();
  // The count has already moved past the frame that handled the release, hence the 1 taken off.
  const long long first = g().frame_count() - 1;
  // These 58 frames and the two of the next tap make the 60 between the releases.
  h().run_frames(58);
  tap_object<btn_win>();  // press in frame first + 59, release in first + 60
  const long long second = g().frame_count() - 1;
  ASSERT_EQ(second, first + 60);
  // The first wait would have ended 60 frames after the second release, well within these 119, so
  // a banner still standing shows that the wait began anew.
  h().run_frames(119);
  EXPECT_NE(g().find<btn_win>(), nullptr) << "the first release's wait must not end the banner";
  h().run_frames(1);
  EXPECT_EQ(g().find<btn_win>(), nullptr);
  EXPECT_EQ(g().room(), "room0");
  EXPECT_EQ(control().game_s, 0);
  // The count is one ahead of the last frame run, so the room changed in frame second + 120.
  EXPECT_EQ(g().frame_count(), second + 121);
}

TEST_F(Completion, TheNextBoardIsTheNewlyStoredLevel) {
  use(rows_of(3));
  play(0, "th", 500);
  solve_by_taps();
  collect_and_wait();
  // Slot 0 of a three-unit answer is hidden, so its unit is found in key.
  EXPECT_EQ(slots()[0]->key, "ฌ");  // level 1 begins with ฌ
  h().run_frames(1);
  EXPECT_EQ(label(), "lv 1");
}

// [The end of the content]

std::vector<std::array<std::string, 3>> full_table() {
  auto rows = rows_of(842);
  // The rows stay but their English answers are empty, so English runs out of boards at 815 while
  // Thai goes on.
  for (int i = 815; i < 842; ++i) rows[i][1] = "";
  return rows;
}

// The level is a double because the save may hold numbers that are no level at all, such as 1.5 or
// -1.
struct EndCase {
  const char* name;
  double level;
  const char* land;
  bool full;  // the whole 842-level table, or a short one of 3 levels
  const char* room;
};

class End : public Completion, public ::testing::WithParamInterface<EndCase> {};

TEST_P(End, ALevelWithoutABoardGoesToTheLastLevelScreen) {
  const EndCase& c = GetParam();
  use(c.full ? full_table() : rows_of(3));
  play(c.level, c.land);
  EXPECT_EQ(g().room(), c.room);
}

// Row 841 does have a Thai answer and still leads to room3, so 840 is the last Thai level by rule
// and not for want of content. English ends at 814, before its first empty answer. A short table
// ends at its own length: 3 rows hold levels 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Levels, End,
    ::testing::Values(EndCase{"Thai841", 841, "th", true, "room3"}, EndCase{"Thai840", 840, "th", true, "room0"},
                      EndCase{"English841", 841, "en", true, "room3"}, EndCase{"English815", 815, "en", true, "room3"},
                      EndCase{"English814", 814, "en", true, "room0"}, EndCase{"PastAShortTable", 3, "th", false, "room3"},
                      EndCase{"PastTheLastLevel", 900, "th", true, "room3"}, EndCase{"Negative", -1, "th", true, "room3"},
                      EndCase{"NotWhole", 1.5, "en", true, "room3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Completion, SolvingLevel840LeadsToTheLastLevelScreen) {
  use(full_table());
  play(840, "th", 500);
  // The win raises the level to 841, which has no board, so the usual way to the next board ends
  // in room3.
  solve_by_taps();
  collect_and_wait();
  EXPECT_EQ(g().room(), "room3");
  EXPECT_EQ(getlv(h().ini()), 841);
}

TEST_F(Completion, AnAnswerLongerThanTheBoardIsPlayedOnItsFirstSixteenLetters) {
  // The word has 20 letters; the first 16 are "internationalisa", in lower case on the board.
  use({{"ก-", "Internationalisation", "a#b#c"}});
  play(0, "en", 500);
  ASSERT_EQ(g().room(), "room0");
  EXPECT_EQ(control().numbers, 16);
  std::string board;
  // A revealed slot has an empty key and shows its letter, so each slot gives one or the other.
  for (obj_aws* slot : slots()) board += slot->key.empty() ? slot->txt : slot->key;
  EXPECT_EQ(board, "internationalisa");
  // The four letters left out must not be needed to win.
  solve_by_taps();
  EXPECT_EQ(control().game_s, 1);
}

TEST_F(Completion, TheLastLevelScreenCongratulatesAndLeadsHome) {
  use(rows_of(3));
  // Level 3 is one past the three rows, which is the shortest way to this screen.
  play(3, "th");
  ASSERT_EQ(g().room(), "room3");
  h().run_frames(1);
  bool congratulated = false;
  for (const DrawCall* t : h().platform().renderer.texts()) congratulated |= t->text == "ยินดีด้วย!";
  EXPECT_TRUE(congratulated);
  tap_object<btn_room3_home>();
  EXPECT_EQ(g().room(), "room1");
  EXPECT_EQ(sounds("sound0"), 2);  // the start button's, then this one's
}

TEST_F(Completion, TheSpinnersTurnClockwiseEachAtItsOwnPace) {
  use(rows_of(3));
  play(3, "th");
  ASSERT_EQ(g().room(), "room3");
  auto* goop = g().find<effect_goop>();
  auto* slow = g().find<object50>();
  EXPECT_DOUBLE_EQ(slow->angle, -1);  // one frame has run since the screen was entered
  EXPECT_DOUBLE_EQ(goop->angle, -1);
  // The slow one takes a degree in the first frame and then one in every tenth: ten frames in all
  // leave it at -1 and the eleventh makes it -2. The other turns a degree each frame and reaches
  // -11.
  h().run_frames(9);
  EXPECT_DOUBLE_EQ(slow->angle, -1);
  h().run_frames(1);
  EXPECT_DOUBLE_EQ(slow->angle, -2);
  EXPECT_DOUBLE_EQ(goop->angle, -11);
}

}  // namespace
}  // namespace q::test
