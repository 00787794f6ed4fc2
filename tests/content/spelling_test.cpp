// The content checker's spelling rules: first on a small dictionary of the test's own, so each
// rule shows alone; then on hunspell-th and libthai themselves, and through the level tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "content/clue_rules.h"
#include "content/level_rules.h"
#include "tools/thai_speller.h"

namespace q {
namespace {

using Words = std::vector<std::string>;

// Breaks a text where one of its break words starts, as libthai breaks at words it knows;
// letters between break words stay together, as libthai leaves what it cannot place.
class SmallSpeller : public Speller {
 public:
  // The transparent std::less<> lets knows() and suggest() look up a string_view directly; with
  // the default comparator count and find would not take one. The two sets are independent: a
  // break word need not be a known word.
  std::set<std::string, std::less<>> known, breaks;
  std::map<std::string, Words, std::less<>> guesses;

  // Walks the text from left to right, takes the longest break word that starts at i, and gathers
  // what matches nothing in rest. "สวมกาวน์ขาว" gives "สวม", "กาวน์", "ขาว": the middle word is no
  // break word, but its neighbours mark its ends. The pieces joined in order give the text back.
  Words thai_words(std::string_view text) const override {
    Words out;
    std::string rest;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t match = 0;
      // The longest match wins whatever the order of the set. An empty break word can't beat match
      // == 0, so i moves on in each round.
      for (const auto& b : breaks)
        if (b.size() > match && text.substr(i, b.size()) == b) match = b.size();
      if (match == 0) {
        // Steps over one whole UTF-8 character by skipping its continuation bytes (10xxxxxx), so
        // that rest never holds half a Thai letter.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        rest += text.substr(i, n);
        i += n;
        continue;
      }
      // The unmatched run stands before the match in the text, so it must go out first; exchange
      // also empties rest for the next run.
      if (!rest.empty()) out.push_back(std::exchange(rest, ""));
      out.emplace_back(text.substr(i, match));
      i += match;
    }
    if (!rest.empty()) out.push_back(rest);
    return out;
  }
  bool knows(std::string_view w) const override { return known.count(w) > 0; }
  Words suggest(std::string_view w) const override {
    auto it = guesses.find(w);
    return it == guesses.end() ? Words{} : it->second;
  }
};

// The lists disagree where a test needs it. "แพ" breaks but is not known, so the known "แพลงก์ตอน"
// arrives in two pieces. "อนุ" and "ญาติ" are both known, so the misspelt "อนุญาติ" passes word by
// word. "ลูกไก่" is known in its parts but not as a whole.
SmallSpeller small_speller() {
  SmallSpeller s;
  s.known = {"ช้าง", "สวม", "ขาว", "ปี", "เบา", "ถึง", "แพลงก์ตอน", "กิน", "อนุ", "ญาติ", "อนุญาต", "ลูก", "ไก่", "ไล่"};
  s.breaks = {"สวม", "ขาว", "แพ", "กิน", "อนุ", "ญาติ", "ลูก", "ไก่"};
  return s;
}

// Gives each word the same line, 1, and the same reason, so tests built on this can't tell entries
// apart by line.
Allowance allow(std::initializer_list<const char*> words) {
  Allowance a;
  for (const char* w : words) a.emplace(w, Allowed{1, "test"});
  return a;
}

// A list file with one fault in it, the line the fault is on and a piece of its message.
struct BadList {
  std::string file, expect;
  int line;
};

// Each file in the table gets exactly its one problem from the list's parser.
template <class Parse>
void expect_one_problem_each(const std::vector<BadList>& cases, Parse parse) {
  for (const auto& c : cases) {
    // A fresh list for each case, so problems don't add up. The ASSERT guards p[0] and, being
    // fatal, leaves this helper at the first wrong count and skips the cases after it.
    std::vector<Problem> p;
    parse(c.file, p);
    ASSERT_EQ(p.size(), 1u) << c.file;
    EXPECT_EQ(p[0].line, c.line) << c.file;
    EXPECT_NE(p[0].text.find(c.expect), std::string::npos) << c.file << " -> " << p[0].text;
  }
}

// In "กาวน์ขว" no break word matches, so the speller returns one piece; cutting out the allowed
// word must still leave "ขว" to be reported. In "กินแพลงตอน" the pieces "แพ" and "ลงตอน" join into
// a word the dictionary lacks, so both are reported.
TEST(UnknownWords, AreTheWordsNeitherTheDictionaryNorTheAllowanceKnows) {
  const SmallSpeller s = small_speller();
  struct Case {
    const char* text;
    Allowance allowed;
    Words unknown;
  } cases[] = {
      {"ช้าง", {}, {}},
      {"ช้างง", {}, {"ช้างง"}},
      {"สวมกาวน์ขาว", {}, {"กาวน์"}},
      {"สวมกาวน์ขาว", allow({"กาวน์"}), {}},     // an allowed word is cut out wherever it stands
      {"กาวน์ขว", allow({"กาวน์"}), {"ขว"}},     // and hides no misspelt neighbour
      {"กินแพลงก์ตอน", {}, {}},                   // "แพ|ลงก์ตอน" joined back into a known word
      {"กินแพลงตอน", {}, {"แพ", "ลงตอน"}},
      {"ก ถึง ฮ", {}, {}},                        // a letter alone names the letter
      {"ปี ๒๕๔๗ เบา ๆ", {}, {}},                  // digits and ๆ are no words
      {"กขค กขค", {}, {"กขค"}},                   // each unknown word once
      {"mc² ok", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(unknown_words(c.text, s, c.allowed), c.unknown) << c.text;
}

// near_miss asks the speller for guesses on the whole answer and returns one that is a single
// letter away, or "" when there is none. "อนุญาติ" less its last vowel is "อนุญาต"; "ลูกไก่"
// becomes "ลูกไล่" by changing one consonant.
TEST(NearMiss, FindsAMisspeltAnswerWhoseWordsAreAllRealWords) {
  SmallSpeller s = small_speller();
  s.guesses = {{"อนุญาติ", {"อนุ ญาติ", "อนุญาต"}},  // the split guess is no near word
               {"ลูกไก่", {"ลูก ไก่", "ลูกไล่"}},
               {"อนุญาตติ", {"อนุญาต"}}};            // two letters away
  // Sets the ground for the next line: the word check alone finds nothing here, because the text
  // breaks into two known words.
  EXPECT_TRUE(unknown_words("อนุญาติ", s, {}).empty());
  EXPECT_EQ(near_miss("อนุญาติ", s, {}), "อนุญาต");
  EXPECT_EQ(near_miss("อนุญาตติ", s, {}), "");
  EXPECT_EQ(near_miss("อนุญาต", s, {}), "");               // known whole
  EXPECT_EQ(near_miss("ลูกไก่", s, {}), "ลูกไล่");          // a real compound the dictionary lacks...
  EXPECT_EQ(near_miss("ลูกไก่", s, allow({"ลูกไก่"})), "");  // ...passes once a reviewer allows it
}

const std::string kHeader = "level\tth\ten\tclues\n";

// The answer's units are joined before the lookup, so "ช้-า-ง-ง-" is judged as "ช้างง". "สวมเสิ้อ"
// is broken after "สวม", which leaves "เสิ้อ" as the unknown word of clue 3.
TEST(CheckerSpelling, JudgesTheJoinedAnswerAndEachClueOnItsLine) {
  const SmallSpeller s = small_speller();
  const Allowance allowed = allow({"กาวน์"});
  // With a null third member the clue lists are left out: level 0 has its own answer as a clue and
  // still gives no problem.
  const Spelling spelling{s, allowed, nullptr};
  const std::string file = kHeader +
                           "0\tช้-า-ง-\tElephant\tสวมกาวน์ขาว#ช้าง#เบา ๆ\n"   // the units alone are no words
                           "1\tช้-า-ง-ง-\tElephants\tช้าง#ช้าง#ช้าง\n"
                           "2\tกิ-น-\tEat\tช้าง#ช้าง#สวมเสิ้อ\n";
  auto problems = check_levels(file, {}, &spelling);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_NE(problems[0].text.find("\"ช้างง\" is not in the dictionary"), std::string::npos) << problems[0].text;
  EXPECT_EQ(problems[1].line, 4);
  EXPECT_NE(problems[1].text.find("clue 3"), std::string::npos) << problems[1].text;
  EXPECT_NE(problems[1].text.find("\"เสิ้อ\""), std::string::npos) << problems[1].text;
  EXPECT_TRUE(check_levels(file).size() == 0u);  // no speller, no spelling
}

// "กาวน์" counts as used although it stands inside a longer clue; "ฮู้ด" stands nowhere in the
// file.
TEST(CheckerSpelling, RefusesAnAllowedWordNoLevelUses) {
  const SmallSpeller s = small_speller();
  const Allowance allowed = allow({"กาวน์", "ฮู้ด"});
  const Spelling spelling{s, allowed, nullptr};
  auto problems = check_levels(kHeader + "0\tช้-า-ง-\tElephant\tสวมกาวน์ขาว#ช้าง#ช้าง\n", {}, &spelling);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 0);
  EXPECT_NE(problems[0].text.find("\"ฮู้ด\""), std::string::npos);
}

TEST(Allowance, IsAReviewedListOfThaiWordsEachWithItsReason) {
  std::vector<Problem> problems;
  Allowance a = parse_allowance("word\treason\nกาวน์\tloanword\nฮู้ด\tloanword \"hood\"\n", problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a["กาวน์"].line, 2);
  // Quotes in a reason are kept as written; the parser does not treat them as field marks.
  EXPECT_EQ(a["ฮู้ด"].reason, "loanword \"hood\"");

  // An absent reason, an empty one after the tab and a third column all give the same fault. A
  // repeat is reported on the later line and names the earlier one.
  expect_one_problem_each({
      {"กาวน์\tloanword\n", "header", 1},
      {"word\treason\nกาวน์\n", "reason", 2},
      {"word\treason\nกาวน์\t\n", "reason", 2},
      {"word\treason\nกาวน์\ta\tb\n", "reason", 2},
      {"word\treason\ngown\tEnglish\n", "not one Thai word", 2},
      {"word\treason\nกาวน์ ขาว\ttwo words\n", "not one Thai word", 2},
      {"word\treason\nกาวน์\ta\nกาวน์\tb\n", "repeats line 2", 3},
  }, parse_allowance);
  // A word the dictionary already knows has no place in the allowance. "กาวน์" is unknown to the
  // small speller, so it raises nothing.
  auto known = check_allowance(allow({"ช้าง", "กาวน์"}), small_speller());
  ASSERT_EQ(known.size(), 1u);
  EXPECT_NE(known[0].text.find("\"ช้าง\" is in the dictionary"), std::string::npos);
}

// A wrong form can be the start of its right form ("อุโมง" in "อุโมงค์"), where a plain search
// would report good text. It can also be the longer of the two ("เบเกอรี่" over "เบเกอรี"), and
// then it must still be found.
TEST(Misspellings, AreFoundWhereverTheyStandButNotInsideTheRightForm) {
  std::vector<Problem> problems;
  const Misspellings list =
      parse_misspellings("wrong\tright\nเหล็กไน\tเหล็กใน\nอุโมง\tอุโมงค์\nเบเกอรี่\tเบเกอรี\n", problems);
  ASSERT_TRUE(problems.empty());
  EXPECT_EQ(misspellings_in("มีเหล็กไนที่ก้น", list), Words{"\"เหล็กไน\" is a misspelling of \"เหล็กใน\""});
  EXPECT_EQ(misspellings_in("ลอดอุโมงค์ยาว", list), Words{});
  // The first word is the right form and is passed over; the search has to go on to the bare
  // "อุโมง" after it.
  EXPECT_EQ(misspellings_in("อุโมงค์หรืออุโมง", list).size(), 1u);
  EXPECT_EQ(misspellings_in("ร้านเบเกอรี่", list).size(), 1u);
  EXPECT_EQ(misspellings_in("ร้านเบเกอรี", list), Words{});

  expect_one_problem_each({
      {"เหล็กไน\tเหล็กใน\n", "header", 1},
      {"wrong\tright\nเหล็กไน\n", "needs a wrong", 2},
      {"wrong\tright\nเหล็กไน\tiron\n", "needs a wrong", 2},
      {"wrong\tright\nเหล็กใน\tเหล็กใน\n", "its own right form", 2},
      {"wrong\tright\nเหล็กไน\tเหล็กใน\nเหล็กไน\tเหล็กใน\n", "repeats line 2", 3},
      {"wrong\tright\nแครอท\tแครอต\nแครอต\tแคร์รอต\n", "is listed as wrong", 2},
  }, parse_misspellings);
}

// [The real dictionary] hunspell-th and libthai as the tool runs them.
class RealDictionary : public ::testing::Test {
 protected:
  // Opens the dictionary once for the whole suite. release() hands ownership to the static
  // pointer, so TearDownTestSuite must delete it.
  static void SetUpTestSuite() {
    std::string error;
    speller_ = ThaiSpeller::open(QUILLARO_TH_DICT, error).release();
    ASSERT_NE(speller_, nullptr) << error;
  }
  static void TearDownTestSuite() { delete speller_; }
  // Static because gtest makes a new fixture object for each test, while the speller is shared by
  // them all.
  static ThaiSpeller* speller_;
};
ThaiSpeller* RealDictionary::speller_ = nullptr;

TEST_F(RealDictionary, PassesRightSpellingAndCatchesCommonMisspellings) {
  const Allowance none;
  const Spelling spelling{*speller_, none, nullptr};
  // The good words include compounds and a whole proverb, so a right answer need not be a single
  // dictionary entry.
  for (const char* good : {"สบู่", "อนุญาต", "น้ำขึ้นให้รีบตัก", "ถั่วฝักยาว", "หอยทาก"})
    EXPECT_TRUE(answer_spelling(good, spelling).empty()) << good;
  for (const char* bad : {"สบุ่", "อนุญาติ", "กระเพรา", "ช้างง", "สังเกตุ"})
    EXPECT_FALSE(answer_spelling(bad, spelling).empty()) << bad;
  // The two clues differ in one letter, "ฟอง" against "ฝอง", so the single fault in the second
  // comes from that word and not from the spaces or the ๆ.
  EXPECT_TRUE(clue_faults("ก้อนลื่น ๆ มีกลิ่นหอม เกิดฟอง", &spelling).empty());
  EXPECT_EQ(clue_faults("ก้อนลื่น ๆ มีกลิ่นหอม เกิดฝอง", &spelling).size(), 1u);
}

// Converts a plain word to the joined unit text and then splits that into the list clue_leak
// takes. A word that can't be converted fails the test but does not stop it.
std::vector<std::string> units_of(const char* word) {
  std::string units;
  EXPECT_TRUE(thai_to_units(word, units)) << word;
  return thai_units(units);
}

// Shared letters alone are no leak. "นก" can be read in "กินกลาง", but its letters belong to two
// words; "ระ" of "ระเบิด" is only a part of the syllable "ประ" in "ประทัด".
TEST_F(RealDictionary, ALeakIsAWordOfTheAnswerOrWholeSyllablesOfIt) {
  const Allowance none, function_words = allow({"ความ"});
  struct Case {
    const char* answer;
    const char* clue;
    const char* leak;  // "" when the clue gives nothing away
  } cases[] = {
      {"แม่ค้า", "ร้องเรียกลูกค้าให้แวะ", "\"ค้า\""},      // inside a word of the clue
      {"วันครู", "วันหยุดของโรงเรียน", "word \"วัน\""},
      {"ชิงช้าสวรรค์", "หมุนช้า ๆ", "\"ช้า\""},
      {"งู", "งูบางชนิดมีพิษ", "word \"งู\""},
      {"จาน", "ทำจากกระเบื้อง", ""},                    // "จา" is no syllable of จาน
      {"ประทัด", "จุดแล้วระเบิด", ""},
      {"นกฮูก", "ออกหากินกลางคืน", ""},                  // the letters meet across two words
      {"ความอดทน", "ความลำบากที่แบกไว้", ""},             // a function word tells nothing
  };
  for (const auto& c : cases) {
    std::string leak = clue_leak(units_of(c.answer), c.clue, *speller_, function_words);
    // An empty expectation needs an exact comparison, since find("") succeeds on any string and
    // would hide a false leak.
    if (*c.leak == 0)
      EXPECT_EQ(leak, "") << c.answer << " / " << c.clue;
    else
      EXPECT_NE(leak.find(c.leak), std::string::npos) << c.answer << " / " << c.clue << " -> " << leak;
  }
  // The same pair without the function word does leak, which shows that the list, and not some
  // other rule, lets it pass above.
  EXPECT_NE(clue_leak(units_of("ความอดทน"), "ความลำบากที่แบกไว้", *speller_, none), "");
}

TEST_F(RealDictionary, AClueNamesNoAnswerOfALevelWithinFiftyOfIt) {
  const Allowance none, function_words;
  const Misspellings misspellings;
  const ClueLists lists{function_words, misspellings};
  const Spelling spelling{*speller_, none, &lists};
  // Builds levels 0 to distance, where a clue of the last one names the answer of level 0, and
  // returns the clue rule's problems. The levels between fill the gap so that the distance is
  // real.
  auto problems_at = [&](int distance) {
    std::string file = "level\tth\ten\tclues\n0\tม้-า-\tHorse\tวิ่งเร็ว#มีแผงคอ#คนขี่\n";
    // i % 40 and i / 40 pick the two letters, so no two fillers share an answer: 1 gives ข-ก-, 41
    // gives ข-ข-. Their clues hold no Thai letters and can name no answer.
    for (int i = 1; i < distance; ++i)  // answers no clue holds
      file += std::to_string(i) + "\t" + utf8_encode(0x0E01 + i % 40) + "-" + utf8_encode(0x0E01 + i / 40) + "-\tA\ta#b#c\n";
    file += std::to_string(distance) + "\tล-า-\tDonkey\tคล้ายม้าแต่หูยาว#ร้องเสียงดัง#ขนของบนเขา\n";
    std::vector<Problem> ignored;
    return clue_rule_problems(parse_levels(file, ignored), spelling);
  };
  auto near = problems_at(kNeighbourReach);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].line, kNeighbourReach + 2);
  EXPECT_NE(near[0].text.find("names \"ม้า\", the answer of level 0"), std::string::npos) << near[0].text;
  // One level further apart the same clue passes, so the reach includes its own limit.
  EXPECT_TRUE(problems_at(kNeighbourReach + 1).empty());
}

TEST_F(RealDictionary, BreaksThaiIntoWordsThatJoinBackIntoTheText) {
  Words w = speller_->thai_words("น้ำขึ้นให้รีบตัก");
  // Needed beside the join below: a speller that returned the whole text as one piece would pass
  // that check too.
  EXPECT_GT(w.size(), 1u);
  std::string joined;
  for (const auto& x : w) joined += x;
  EXPECT_EQ(joined, "น้ำขึ้นให้รีบตัก");
}

// [The level tool]
struct ToolRun {
  // The exit code of the tool, or -1 when it did not end by exiting, as after a signal.
  int status;
  std::string out, err;
};

class LevelTool : public ::testing::Test {
 protected:
  // The process id keeps test programs that run side by side out of each other's folder. The
  // destructor removes it after each test.
  LevelTool() : dir(std::filesystem::temp_directory_path() / ("quillaro-levelgen-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
  }
  ~LevelTool() override { std::filesystem::remove_all(dir); }
  // Returns the path in single quotes, ready for the shell line in run(), so a name must hold no
  // single quote. The temporary stream closes at the end of its statement, so the text is on disk
  // before the tool starts.
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return "'" + (dir / name).string() + "'";
  }
  // popen reads one stream, so stdout comes through the pipe and stderr goes to a file that each
  // run overwrites. args reaches the shell as it is; callers quote their own paths.
  ToolRun run(const std::string& args) {
    std::string err = (dir / "stderr").string();
    FILE* p = popen((std::string("'") + QUILLARO_LEVELGEN + "' " + args + " 2>'" + err + "'").c_str(), "r");
    std::string out;
    char buf[512];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose waits for the tool to end, so it must come before the stderr file is read.
    int status = pclose(p);
    std::ifstream e(err);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, std::string(std::istreambuf_iterator<char>(e), {})};
  }
  std::filesystem::path dir;
};

TEST_F(LevelTool, CheckRefusesAMisspeltAnswerAndCannotRunWithoutItsDictionary) {
  // A list with only its header, because an allowed word that no level uses would be a problem of
  // its own.
  const std::string allow = file("allow.tsv", "word\treason\n");
  const std::string levels = file("levels.tsv", kHeader + "0\tส-บู่-\tSoap\tของใช้ในห้องน้ำ#ก้อนลื่น ๆ#ถูตัว\n");
  ToolRun good = run("check " + levels + " --allow " + allow);
  EXPECT_EQ(good.status, 0) << good.err;
  ToolRun bad = run("check " + file("bad.tsv", kHeader + "0\tส-บุ่-\tSoap\tของใช้ในห้องน้ำ#ก้อนลื่น ๆ#ถูตัว\n") +
                " --allow " + allow);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.tsv:2: Thai answer \"สบุ่\""), std::string::npos) << bad.err;

  // --dict takes a path without its ending; nothing in the fresh folder has this name.
  ToolRun nodict = run("check " + levels + " --allow " + allow + " --dict '" + (dir / "th_XX").string() + "'");
  EXPECT_EQ(nodict.status, 1);
  EXPECT_NE(nodict.err.find("cannot read the Thai dictionary"), std::string::npos) << nodict.err;
  // A readable pair of dictionary files that holds no Thai word. The tool must refuse it as a
  // dictionary and not go on to judge the levels by it.
  file("empty.aff", "SET UTF-8\n");
  file("empty.dic", "1\nabc\n");
  ToolRun wrong = run("check " + levels + " --allow " + allow + " --dict '" + (dir / "empty").string() + "'");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("does not look like a Thai dictionary"), std::string::npos) << wrong.err;
}

TEST_F(LevelTool, CheckRefusesLeaksNeighboursAndMisspellingsEachOnItsLine) {
  const std::string fixtures = std::string(QUILLARO_SOURCE_DIR) + "/tests/content/";
  const std::string allow = file("allow.tsv", "word\treason\n");
  // Each expected text starts at the colon after the file name, so it pins the line number along
  // with the message.
  struct Case {
    const char* fixture;
    std::vector<const char*> expect;
  } cases[] = {
      {"leaks.tsv",
       {":2: clue 2 \"ร้องเรียกลูกค้าให้แวะ\" gives away 2 of the answer's units in a row, \"ค้า\"",
        ":3: clue 2 \"หมุนช้า ๆ ขึ้นไปบนที่สูง\" gives away", ":4: clue 3 \"งูบางชนิดมีพิษ\" gives away the answer's word"}},
      {"neighbours.tsv", {":3: clue 1 \"คล้ายม้าแต่หูยาว\" names \"ม้า\", the answer of level 0"}},
      {"misspelt.tsv",
       {":2: clue 2 \"มีเหล็กไน ต่อยแล้วเจ็บ\": \"เหล็กไน\" is a misspelling of \"เหล็กใน\"",
        ":3: Thai answer \"แครอท\": \"แครอท\" is a misspelling of \"แคร์รอต\""}},
  };
  // No --misspellings is given here, yet misspelt.tsv must fail on listed pairs, so these runs
  // rest on the tool's default list.
  for (const auto& c : cases) {
    ToolRun r = run("check '" + fixtures + c.fixture + "' --allow " + allow);
    EXPECT_EQ(r.status, 1) << c.fixture;
    for (const char* e : c.expect) EXPECT_NE(r.err.find(e), std::string::npos) << c.fixture << ": " << e << "\n" << r.err;
  }
  // A fault in the list itself must be reported under the list's own name and line, not under the
  // level file's.
  ToolRun lists = run("check '" + fixtures + "neighbours.tsv' --allow " + allow + " --misspellings " +
                      file("wrong.tsv", "wrong\tright\nเหล็กไน\tเหล็กไน\n"));
  EXPECT_EQ(lists.status, 1);
  EXPECT_NE(lists.err.find("wrong.tsv:2: \"เหล็กไน\" is given as its own right form"), std::string::npos) << lists.err;
}

TEST_F(LevelTool, ImportKeepsOnlyTheLinesThatAreSpeltAndSpacedRight) {
  const std::string allow = file("allow.tsv", "word\treason\nกาวน์\tloanword\n");
  const std::string batch = file("batch.tsv",
                                 "900\tสบู่\tSoap\tของใช้ในห้องน้ำ#ก้อนลื่น ๆ#ถูตัว\n"
                                 "901\tสบุ่\tSoap\tของใช้ในห้องน้ำ#ก้อนลื่น ๆ#ถูตัว\n"
                                 "902\tหมอ\tDoctor\tรักษาคนป่วย#สวมเสื้อกาวน์#ทำงานเบาๆ\n"
                                 "903\tหมอ\tDoctor\tรักษาคนป่วย#สวมเสื้อกาวน์#ใช้หูฟัง\n");
  ToolRun r = run("import --allow " + allow + " " + batch);
  // The status is 1 as soon as lines are refused, although the good ones are still written.
  EXPECT_EQ(r.status, 1);
  // The kept lines come out under the level header, with the plain answer cut into units: "หมอ"
  // becomes "ห-ม-อ-".
  EXPECT_EQ(r.out, kHeader + "900\tส-บู่-\tSoap\tของใช้ในห้องน้ำ#ก้อนลื่น ๆ#ถูตัว\n" +
                       "903\tห-ม-อ-\tDoctor\tรักษาคนป่วย#สวมเสื้อกาวน์#ใช้หูฟัง\n");
  EXPECT_NE(r.err.find("batch.tsv:2: Thai answer"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("batch.tsv:3: clue \"ทำงานเบาๆ\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace q
