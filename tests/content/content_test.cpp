// The level tables: unit splitting, the filler draw, lookups, and the content checker.
#include <gtest/gtest.h>

#include <map>

#include "../harness.h"
#include "content/level_rules.h"
#include "content/levels.h"
#include "tests/content/filler_units.h"
#include "store/save_store.h"

namespace q {
namespace {

using Units = std::vector<std::string>;

// An empty piece between two dashes is kept as a unit, not dropped. This is what lets the checker
// report "unit 2 is empty" for a doubled dash.
TEST(ThaiUnits, AreThePiecesTheDashesClose) {
  EXPECT_EQ(thai_units("ช้-า-ง-"), (Units{"ช้", "า", "ง"}));
  EXPECT_EQ(thai_units("ก-ข"), (Units{"ก"}));      // text after the last dash is no unit
  EXPECT_EQ(thai_units("ผึ้-"), (Units{"ผึ้"}));   // three code points, one unit
  EXPECT_EQ(thai_units("ก--"), (Units{"ก", ""}));
  EXPECT_EQ(thai_units(""), Units{});
}

// English needs no dashes, as each code point is a unit by itself. Letters without case, such as
// ก, pass through unchanged.
TEST(EnglishUnits, AreLowerCasedCodePointsPunctuationAndThaiIncluded) {
  EXPECT_EQ(english_units("PolarBear"), (Units{"p", "o", "l", "a", "r", "b", "e", "a", "r"}));
  EXPECT_EQ(english_units("It's,Ok?"), (Units{"i", "t", "'", "s", ",", "o", "k", "?"}));
  EXPECT_EQ(english_units("Aก"), (Units{"a", "ก"}));
}

// Turns plain spelling into the dashed form that `thai_units` reads. Marks above a letter stay
// with it, while vowels such as เ, า and ำ become units of their own. A mark with no letter before
// it, three marks on one letter, Latin text and an empty word are refused.
TEST(ThaiToUnits, CutsPlainSpellingIntoLetterWithMarks) {
  struct Case {
    const char* word;
    bool ok;
    const char* units;
  };
  const Case cases[] = {
      {"ช้าง", true, "ช้-า-ง-"},       {"ผีเสื้อ", true, "ผี-เ-สื้-อ-"}, {"น้ำ", true, "น้-ำ-"},
      {"\u0E49ก", false, ""},           {"ก\u0E34\u0E48\u0E49", false, ""}, {"cat", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(thai_to_units(c.word, out), c.ok) << c.word;
    // After a refusal only the return value is checked, not what `out` holds.
    if (c.ok) {
      EXPECT_EQ(out, c.units);
    }
  }
}

TEST(Utf8, RejectsBrokenText) {
  std::vector<char32_t> cps;
  EXPECT_TRUE(utf8_decode("กa", cps));
  EXPECT_EQ(cps, (std::vector<char32_t>{0x0E01, 'a'}));
  // In turn: a character cut short, an overlong form of a slash, a byte that UTF-8 does not use,
  // and an encoded surrogate.
  for (const char* bad : {"\xE0\xB8", "\xC0\xAF", "\xFF", "\xED\xA0\x80"}) EXPECT_FALSE(utf8_decode(bad, cps)) << bad;
}

// [Lookups] through the store, as the game reads them.
class Lookups : public ::testing::Test {
 protected:
  Lookups() { h.start(); }
  test::Harness h;
  // Members are initialised in the order they are declared, so the rows have to stand before the
  // table built from them.
  const Level rows[2] = {{"ก-", "One", "a#b#c"}, {"ข-", "Two", "d#e#f"}};
  Levels table{rows};
};

TEST_F(Lookups, CluesFollowTheLevelOfTheLanguageInPlay) {
  // The two languages keep separate levels. They differ here, so reading the wrong one gives the
  // other row's clues.
  save_write(h.ini(), "lv", 0);
  save_write(h.ini(), "lv_en", 1);
  h.game().globals().land = "th";
  EXPECT_EQ(game_lvquz(h.game(), table), "a#b#c");
  EXPECT_EQ(game_lv(h.game(), table), "ก-");
  h.game().globals().land = "en";
  EXPECT_EQ(game_lvquz(h.game(), table), "d#e#f");
  EXPECT_EQ(game_lv_eng(h.game(), table), "Two");
}

TEST_F(Lookups, ALevelTheTableDoesNotHoldHasNoAnswerAndNoClues) {
  // The table holds levels 0 and 1. The values -1 and 2 lie just outside it, and 0.5 shows that a
  // fraction is not rounded to a neighbouring row.
  for (double level : {-1.0, 2.0, 841.0, 1e9, 0.5}) {
    save_write(h.ini(), "lv", level);
    save_write(h.ini(), "lv_en", level);
    EXPECT_EQ(game_lv(h.game(), table), "") << level;
    EXPECT_EQ(game_lv_eng(h.game(), table), "") << level;
    EXPECT_EQ(game_lvquz(h.game(), table), "") << level;
  }
}

TEST_F(Lookups, TheFillerDrawUsesTheFirst37EntriesOfTheLanguageInPlay) {
  for (const char* land : {"th", "en"}) {
    h.game().globals().land = land;
    const auto& list = test::drawn_filler(land);
    std::map<std::string, int> seen;
    // Each of the 37 entries is expected 2000 times in 74000 draws.
    const int draws = 37 * 2000;
    for (int i = 0; i < draws; ++i) ++seen[randomkey(h.game())];
    int from_list = 0;
    // Walks the list and not the distinct units, so a unit listed twice counts twice and the total
    // is 37 once every entry has turned up.
    for (const std::string& unit : list) from_list += seen.count(unit) ? 1 : 0;
    for (const auto& [unit, n] : seen) EXPECT_TRUE(test::is_drawn_filler(land, unit)) << land << " drew " << unit;
    EXPECT_EQ(from_list, 37);
    if (std::string(land) == "th") {
      EXPECT_EQ(seen.count("ผึ้"), 0u);
      EXPECT_NEAR(seen["ล"], 2 * 2000, 4 * 63);  // twice in the list: 2/37
      // The margin is four standard deviations: the root of 74000 × 1/37 × 36/37 is about 44. For
      // a unit listed twice, 63 is the root of 4000, slightly wider than the exact figure.
      EXPECT_NEAR(seen["ก"], 2000, 4 * 44);
    } else {
      EXPECT_NEAR(seen["b"], 2000, 4 * 44);  // the second "b" is entry 37, never drawn
      EXPECT_NEAR(seen["t"], 2 * 2000, 4 * 63);
    }
  }
}

// [Checker]
const std::string kGood =
    "level\tth\ten\tclues\n"
    "0\tก-ข-\tOne\tหนึ่ง#สอง#สาม\n"
    "1\tช้-า-ง-\tElephant\tสัตว์ใหญ่#มีงวง#มีงา\n";

std::vector<Problem> check_with_line(const std::string& line, const std::vector<int>& odd = {}) {
  return check_levels(kGood + line + "\n", odd);
}

// The cases below rest on this: a fault in the good text would add to their problem counts.
TEST(Checker, AcceptsAGoodFile) { EXPECT_TRUE(check_levels(kGood).empty()); }

TEST(Checker, RefusesEachBrokenRuleOnItsLine) {
  std::string thai_59;  // counted in characters, not bytes
  for (int i = 0; i < 59; ++i) thai_59 += "ก";
  // Sixteen units are the most an answer may have, so these two stand on either side of the limit.
  std::string sixteen, seventeen;
  for (int i = 0; i < 16; ++i) sixteen += "ก-";
  seventeen = sixteen + "ข-";
  struct Case {
    std::string line, expect;
  } cases[] = {
      {"2\tก-ค\tThree\ta#b#c", "must end with"},
      {"2\t-ค-\tThree\ta#b#c", "unit 1 is empty"},
      {"2\tค--\tThree\ta#b#c", "unit 2 is empty"},
      {"2\tกข-\tThree\ta#b#c", "not one Thai letter"},
      {"2\t\u0E49ก-\tThree\ta#b#c", "not one Thai letter"},
      {"2\tก\u0E34\u0E48\u0E49-\tThree\ta#b#c", "not one Thai letter"},
      {"2\tc-\tThree\ta#b#c", "not one Thai letter"},
      {"2\t" + seventeen + "\tThree\ta#b#c", "17 units"},
      {"2\tค-\tSeventeenLettersX\ta#b#c", "17 letters"},
      {"2\tค-\tTwo Words\ta#b#c", "holds a space"},
      {"2\tค-\tThree\ta#b", "exactly two"},
      {"2\tค-\tThree\ta#b#c#d", "exactly two"},
      {"2\tค-\tThree\ta##c", "clue 2 is empty"},
      {"2\tค-\tThree\ta#b#" + thai_59, "59 characters"},
      {"2\tก-ข-\tThree\ta#b#c", "repeats line 2"},
      {"2\tค-\tone\ta#b#c", "repeats line 2"},
      {"3\tค-\tThree\ta#b#c", "level 3 where 2 was due"},
      {"1\tค-\tThree\ta#b#c", "level 1 where 2 was due"},
      {"x\tค-\tThree\ta#b#c", "not a whole number"},
      {"2\tค-\t\ta#b#c", "English answer missing"},
      {"2\tค-\tThree", "4 tab-separated fields"},
      {"2\tค-\tTh\xFF\ta#b#c", "not valid UTF-8"},
      {"2\tค-\tThree\tเบาๆ#b#c", "clue 1 \"เบาๆ\": \"ๆ\" without a space before it"},
      {"2\tค-\tThree\ta# #c", "clue 2 \" \": a space at the start or end"},
  };
  for (const auto& c : cases) {
    auto problems = check_with_line(c.line);
    // Exactly one problem: a broken rule must not set off complaints from the others. English
    // answers are compared without regard to case, so "one" repeats "One".
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_EQ(problems[0].line, 4) << c.line;
    EXPECT_NE(problems[0].text.find(c.expect), std::string::npos) << c.line << " -> " << problems[0].text;
  }
  // Both answers sit exactly at the limit, sixteen units and sixteen letters.
  EXPECT_TRUE(check_with_line("2\t" + sixteen + "\tSixteenLettersAb\ta#b#c").empty());
  EXPECT_TRUE(check_with_line("2\tค-\tRock'n,Roll?\ta#b#c").empty());
}

TEST(Typography, WantsASpaceBeforeEveryRepeatMarkAndNoStraySpaces) {
  struct Case {
    const char* clue;
    const char* fault;  // "" when the clue is written right
  } cases[] = {
      {"เล็ก ๆ", ""},
      {"เล็ก ๆ น้อย ๆ", ""},
      {"", ""},
      {"เบาๆ", "before"},
      {"ๆ", "before"},
      {"เบา\u00A0ๆ", "before"},  // only a plain space
      {"เบา ๆนะ", "after"},
      {"มาก ๆๆ", "after"},
      {" ก", "start or end"},
      {"ก ", "start or end"},
      {" ", "start or end"},
      {"ก  ข", "doubled"},
  };
  for (const auto& c : cases) {
    std::string fault = clue_typography(c.clue);
    // The empty case needs its own comparison, because searching for an empty string succeeds in
    // any text and would hide a fault.
    if (*c.fault == 0)
      EXPECT_EQ(fault, "") << c.clue;
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.clue << " -> " << fault;
  }
}

TEST(Checker, AllowsOddUnitsOnlyAtListedLevelsAndAtMostTwoOfThem) {
  EXPECT_TRUE(check_with_line("2\tกข-\tThree\ta#b#c", {2}).empty());
  EXPECT_EQ(check_with_line("2\tกข-\tThree\ta#b#c", {1}).size(), 1u);
  auto too_many = check_levels(kGood, {0, 1, 2});
  ASSERT_EQ(too_many.size(), 1u);
  EXPECT_EQ(too_many[0].line, 0);
}

TEST(Checker, KnowsTheEnglishEndAndTheLastLevel) {
  std::string file = "level\tth\ten\tclues\n";
  std::string units;
  // Levels 0 to 842, one more than allowed. English answers stop after 814, and the single problem
  // expected below shows that the empty ones from 815 to 841 are accepted.
  for (int i = 0; i <= 842; ++i) {
    // Distinct answers: two of the first 40 consonants, picked by the level.
    std::string th = utf8_encode(0x0E01 + i % 40) + "-" + utf8_encode(0x0E01 + i / 40) + "-";
    // The digits become letters in the loop below, a for 0 to j for 9, which keeps the answers
    // distinct: level 85 gives "Wordif", with the Thai letters U+0E06 and U+0E03.
    std::string en = i <= 814 ? "Word" + std::to_string(i) : "";
    for (char& ch : en)
      if (ch >= '0' && ch <= '9') ch = char('a' + (ch - '0'));
    file += std::to_string(i) + "\t" + th + "\t" + en + "\ta#b#c\n";
  }
  auto problems = check_levels(file);
  std::vector<std::string> texts;
  for (const auto& p : problems) texts.push_back(p.text);
  ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(texts);
  EXPECT_NE(problems[0].text.find("past the last level"), std::string::npos);

  // Checks the file again with one level's English answer replaced. The newline in the key ties
  // the number to the start of a line. From there the first tab ends the Thai field and the next
  // ends the English one.
  auto with = [&](int level, const std::string& en) {
    std::string f = file.substr(0, file.rfind("842\t"));  // 0 to 841 only
    std::string key = "\n" + std::to_string(level) + "\t";
    std::size_t at = f.find(key) + key.size();
    at = f.find('\t', at) + 1;
    std::size_t end = f.find('\t', at);
    return check_levels(f.replace(at, end - at, en));
  };
  EXPECT_TRUE(with(814, "Fine").empty());
  EXPECT_EQ(with(815, "TooLate").size(), 1u);
  EXPECT_EQ(with(100, "").size(), 1u);
}

TEST(Checker, RefusesAMissingHeader) {
  auto problems = check_levels("0\tก-\tOne\ta#b#c\n");
  ASSERT_FALSE(problems.empty());
  // Further problems may follow, so only the first is tied to a line.
  EXPECT_EQ(problems[0].line, 1);
}

// [Compiled tables] The generated rows are the shipped file's, byte for byte valid.
TEST(CompiledLevels, HoldAtLeastThirtyLevelsThatPassEveryRule) {
  // The rows are written back as a text file and put through the same checker. Level numbers come
  // from the row index, so what is tested is the answers and clues, not the numbering.
  const auto rows = compiled_levels();
  ASSERT_GE(rows.size(), 30u);
  // Levels count from 0, hence the one added.
  ASSERT_LE(rows.size(), std::size_t(kLastLevel + 1));
  std::string file = std::string(kLevelHeader) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    file += std::to_string(i) + "\t" + std::string(rows[i].th) + "\t" + std::string(rows[i].en) + "\t" +
            std::string(rows[i].clues) + "\n";
  auto problems = check_levels(file);
  // gtest evaluates the streamed part only on failure, so `front()` is not called on an empty
  // list.
  EXPECT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().text;
  EXPECT_EQ(Levels::compiled().size(), rows.size());
}

}  // namespace
}  // namespace q
