// The board builder: slots, reveals, pool and keys, for every answer length the board holds.
#include <algorithm>
#include <set>

#include "puzzle/board.h"
#include "tests/content/filler_units.h"
#include "puzzle_fixture.h"

namespace q::test {
namespace {

// Units that no filler list holds, so the keys of the answer can be told from the filler.
const std::vector<std::string> kThaiUnits = {"ฆ", "ฌ", "ฎ", "ฏ", "ฐ", "ฑ", "ฒ", "ณ",
                                             "ธ", "น", "บ", "ป", "ฝ", "ฟ", "ภ", "ม"};
// Sixteen units of one byte each, so the first n characters are an answer of n units. The Thai
// units take three bytes each in UTF-8 and need a list.
const std::string kEnglishUnits = "0123456789!?,'.;";

// Every unit is closed by a dash, the last one too: 2 gives "ฆ-ฌ-". There is no bounds check, so n
// may be at most 16.
std::string thai_answer(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kThaiUnits[i] + "-";
  return s;
}

// One row of at most 8 slots, or two. Slots are 75 apart and each row is centred on x = 317.5:
// three slots stand at 242.5, 317.5 and 392.5. The revealed numbers count through both rows from
// 0.
struct LayoutCase {
  int units;
  double row0_first_x, row0_y;
  double row1_first_x;  // 0: no second row
  std::vector<int> revealed;
};

// The positions and reveal patterns the layout promises, written out as the design gives them.
const LayoutCase kLayouts[] = {
    {1, 317.5, 350, 0, {}},
    {2, 280, 350, 0, {1}},
    {3, 242.5, 350, 0, {2}},
    {4, 205, 350, 0, {2}},
    {5, 167.5, 350, 0, {1, 3}},
    {6, 130, 350, 0, {1, 3, 5}},
    {7, 92.5, 350, 0, {1, 3, 5}},
    {8, 55, 355, 0, {1, 3, 5, 7}},
    {9, 55, 355, 317.5, {1, 3, 5, 7}},
    {10, 55, 355, 280, {1, 3, 5, 7}},
    {11, 55, 355, 242.5, {1, 3, 5, 7}},
    {12, 55, 355, 205, {1, 3, 5, 7}},
    {13, 55, 355, 167.5, {1, 3, 5, 7}},
    {14, 55, 355, 130, {1, 3, 5, 7}},
    {15, 55, 355, 92.5, {0, 2, 4, 6}},
    {16, 55, 355, 55, {0, 2, 4, 6}},
};

// The string is the language, so each layout is checked once with Thai and once with English
// units.
class Layout : public Puzzle, public ::testing::WithParamInterface<std::tuple<LayoutCase, std::string>> {};

TEST_P(Layout, SlotsStandWhereTheDesignSaysAndRevealTheGivenUnits) {
  const auto& [c, land] = GetParam();
  std::vector<std::string> units;
  if (land == "th") {
    units.assign(kThaiUnits.begin(), kThaiUnits.begin() + c.units);
    // The answer under test goes in the column of the language played; the other column only needs
    // something to fill it.
    use({{thai_answer(c.units), "x", "a#b#c"}});
  } else {
    for (int i = 0; i < c.units; ++i) units.push_back(std::string(1, kEnglishUnits[i]));
    use({{"ก-", kEnglishUnits.substr(0, c.units), "a#b#c"}});
  }
  play(0, land);
  ASSERT_EQ(g().room(), "room0");
  ASSERT_EQ(control().numbers, c.units);
  auto s = slots();
  // An ASSERT, because the loop below indexes s up to this count.
  ASSERT_EQ(int(s.size()), c.units);
  for (int k = 0; k < c.units; ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    // Slot 9 gives row 1, column 1: with 16 units it stands at x = 55 + 75 = 130 and y = 435.
    const int row = k / 8, col = k % 8;
    EXPECT_DOUBLE_EQ(s[k]->x, (row == 0 ? c.row0_first_x : c.row1_first_x) + 75 * col);
    EXPECT_DOUBLE_EQ(s[k]->y, row == 0 ? c.row0_y : 435);
    const bool revealed = std::count(c.revealed.begin(), c.revealed.end(), k) > 0;
    EXPECT_EQ(s[k]->on, revealed ? 1 : 0);
    EXPECT_EQ(s[k]->txt, revealed ? units[k] : "");
    // A hidden slot keeps the unit it waits for in key and shows no text; a revealed one shows the
    // unit and has an empty key.
    EXPECT_EQ(s[k]->key, revealed ? "" : units[k]);
    EXPECT_EQ(s[k]->sprite, revealed ? "sprite0" : "spr_aws");
    EXPECT_EQ(s[k]->keyword, "");
  }
  // The keyboard: every answer unit once, revealed ones too, and filler of this language.
  std::multiset<std::string> answer_keys, expected(units.begin(), units.end());
  int filler_keys = 0;
  auto keys = control().show;
  ASSERT_EQ(keys.size(), 21u);
  for (int n = 0; n < 21; ++n) {
    // Three rows of seven: key 8 is in column 1 of row 1, at x = 120 and y = 850.
    EXPECT_DOUBLE_EQ(keys[n]->x, 45 + 75 * (n % 7));
    EXPECT_DOUBLE_EQ(keys[n]->y, 770 + 80 * (n / 7));
    EXPECT_EQ(control().array[n], keys[n]->key);
    if (expected.count(keys[n]->key))
      answer_keys.insert(keys[n]->key);
    else if (test::is_drawn_filler(land, keys[n]->key))
      ++filler_keys;
  }
  // Compared as multisets, so an answer unit dealt twice fails as surely as a missing one.
  EXPECT_EQ(answer_keys, expected);
  // A key that is neither an answer unit nor filler of this language was not counted and makes
  // this sum too small. Sixteen units leave 5 fillers.
  EXPECT_EQ(filler_keys, 21 - c.units);
}

// Sixteen lengths in two languages give 32 tests, with names such as "th_9".
INSTANTIATE_TEST_SUITE_P(EveryLength, Layout,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Values("th", "en")),
                         [](const auto& info) {
                           return std::get<1>(info.param) + "_" + std::to_string(std::get<0>(info.param).units);
                         });

TEST(Pool, HoldsTheAnswerUnitsInOrderThenOneFillerDrawPerEntryLeft) {
  int draws = 0;
  auto pool = make_pool({"ก", "ข", "ค"}, [&] { return "f" + std::to_string(draws++); });
  ASSERT_EQ(pool.size(), 21u);
  // Three units leave 18 of the 21 entries, drawn as f0 to f17.
  EXPECT_EQ(draws, 18);
  EXPECT_EQ((std::vector<std::string>(pool.begin(), pool.begin() + 5)), (std::vector<std::string>{"ก", "ข", "ค", "f0", "f1"}));
  EXPECT_EQ(pool[20], "f17");
  // A longer answer gives only its first 21.
  std::vector<std::string> long_answer(23, "x");
  // Index 20 is the 21st entry, the last that fits; the two behind it are dropped.
  long_answer[20] = "last";
  EXPECT_EQ(make_pool(long_answer, [] { return std::string("never"); })[20], "last");
}

TEST(Pool, IsShuffledByTwentySwapsEachWithADrawFromZeroToTwenty) {
  std::vector<std::string> pool;
  for (int i = 0; i < 21; ++i) pool.push_back(std::to_string(i));
  std::vector<int> asked;
  // Every draw picks the last entry: each swap passes the old entry i down to position 20.
  shuffle_pool(pool, [&](int n) { asked.push_back(n); return 20; });
  EXPECT_EQ(asked, std::vector<int>(20, 20));
  std::vector<std::string> expected = {"20"};
  for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(pool, expected);
}

TEST_F(Puzzle, TheSameSeedDealsTheSameBoardAndAnotherSeedAnother) {
  auto board_of = [&](std::uint64_t seed) {
    use({{thai_answer(5), "x", "a#b#c"}}, seed);
    started_ = false;
    play(0);
    return control().array;
  };
  // Seed 7 is dealt twice to show that nothing carries over from the board before.
  auto first = board_of(7);
  EXPECT_EQ(board_of(7), first);
  EXPECT_NE(board_of(8), first);
}

TEST_F(Puzzle, EveryEntryOfTheGameScreenDealsAFreshBoard) {
  use({{thai_answer(3), "x", "a#b#c"}});
  play(0);
  auto first = control().array;
  // With three units only slot 2 is revealed, so this key belongs to the hidden slot 0. The tap
  // gives the new board something to have cleared when keywords and keys are checked below.
  tap_key(kThaiUnits[0]);
  enter_room0();
  EXPECT_NE(control().array, first);
  for (obj_aws* s : slots()) EXPECT_EQ(s->keyword, "");
  for (obj_key* k : control().show) EXPECT_EQ(k->on, 0);
}

}  // namespace
}  // namespace q::test
