// The level file's format and rules, shared by the build tool (tools/levelgen.cpp), which turns
// content/levels.tsv into C++ tables and checks it, and by the game, which splits answers.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace q {

// The board has 16 slots and the content ends at level 841 whatever the table holds.
inline constexpr std::size_t kBoardSlots = 16;
inline constexpr int kLastLevel = 841;
inline constexpr int kLastEnglishLevel = 814;
inline constexpr std::size_t kMaxClueChars = 58;
inline constexpr std::size_t kMaxOddUnitLevels = 2;

// [UTF-8] Code points of valid UTF-8 text; false (and out untouched) for anything else.
bool utf8_decode(std::string_view text, std::vector<char32_t>& out);
std::string utf8_encode(char32_t c);
std::size_t utf8_length(std::string_view text);  // code points; bytes that do not decode count one each
// Calls f(from, to) for each longest stretch cps[from, to) of code points that `in_run` takes.
template <class P, class F>
void each_run(const std::vector<char32_t>& cps, P&& in_run, F&& f) {
  for (std::size_t k = 0, end; k < cps.size(); k = end) {
    end = k + 1;
    if (!in_run(cps[k])) continue;
    while (end < cps.size() && in_run(cps[end])) ++end;
    f(k, end);
  }
}

// [Units] A Thai entry is cut at each "-": the pieces the "-" close are the units, text after
// the last one is dropped. An English answer is lower-cased (A-Z only) and cut per code point.
std::vector<std::string> thai_units(std::string_view entry);
std::vector<std::string> english_units(std::string_view answer);

bool is_thai_mark(char32_t c);  // combines with the letter before it
bool is_thai_base(char32_t c);  // starts a unit
// Thai base letter plus at most two marks: the shape every unit but the listed odd ones has.
bool is_plain_unit(std::string_view unit);
// Plain Thai spelling to the "-" unit form ("ช้าง" -> "ช้-า-ง-"); false when it has no such form.
bool thai_to_units(std::string_view word, std::string& out);

// [File] One row of content/levels.tsv.
struct LevelRow {
  int line = 0;  // 1-based line in the file
  std::string level, th, en, clues;
};
inline constexpr std::string_view kLevelHeader = "level\tth\ten\tclues";

struct Problem {
  int line = 0;  // 0 for the file as a whole
  std::string text;
};

// Splits the file into rows; structural problems (header, field count) go to problems.
std::vector<LevelRow> parse_levels(std::string_view file, std::vector<Problem>& problems);

// [Typography] One clue as it must be written: no space at either end, no doubled space, and
// every "ๆ" after a space and before a space or the end. "" when it holds, else what is wrong.
std::string clue_typography(std::string_view clue);

// [Spelling] The checker's view of a dictionary: where a stretch of Thai letters breaks into
// words, and whether the dictionary knows a word. The build tool's is hunspell-th behind
// libthai (tools/thai_speller.h); tests give their own.
class Speller {
 public:
  virtual ~Speller() = default;
  virtual std::vector<std::string> thai_words(std::string_view thai) const = 0;
  virtual bool knows(std::string_view word) const = 0;
  // The dictionary's guesses at what an unknown word was meant to be.
  virtual std::vector<std::string> suggest(std::string_view word) const = 0;
};

// Calls f(line number from 1, line without its line ending) for each line; returns the count.
template <class F>
int each_line(std::string_view file, F&& f) {
  int line_no = 0;
  for (std::size_t pos = 0; pos < file.size();) {
    std::size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(++line_no, line);
  }
  return line_no;
}

// Calls f(line number, first column, the rest after the first tab or "") for each row of a
// reviewed list after its header line; a wrong header and an empty file are its problems.
template <class F>
void each_row(std::string_view file, std::string_view header, std::vector<Problem>& problems, F&& f) {
  const int lines = each_line(file, [&](int line_no, std::string_view line) {
    if (line_no == 1) {
      if (line != header) {
        std::string shown(header);
        shown.replace(shown.find('\t'), 1, "<TAB>");
        problems.push_back({1, "the first line must be the header " + shown});
      }
      return;
    }
    std::size_t tab = line.find('\t');
    f(line_no, line.substr(0, tab), tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1));
  });
  if (lines == 0) problems.push_back({0, "empty file: no header"});
}

// Words the dictionary cannot judge, each with the reviewer's reason (content/spelling_allow.tsv).
struct Allowed {
  int line = 0;
  std::string reason;
};
using Allowance = std::map<std::string, Allowed, std::less<>>;
inline constexpr std::string_view kAllowanceHeader = "word\treason";
Allowance parse_allowance(std::string_view file, std::vector<Problem>& problems);
// An allowed word the dictionary knows after all has no place in the allowance.
std::vector<Problem> check_allowance(const Allowance& allowed, const Speller& speller);

// The plain spelling of a Thai entry: its units joined, text after the last "-" dropped.
std::string thai_plain(std::string_view entry);
// The Thai words of a text that neither the dictionary nor the allowance knows, each once.
// Allowed words are taken out first, wherever they stand; a letter standing alone ("ก ถึง ฮ")
// is its own name; a word the breaks leave unknown is tried joined to its neighbours.
std::vector<std::string> unknown_words(std::string_view text, const Speller& speller, const Allowance& allowed);

// For an answer the dictionary does not know whole: a word of the dictionary one letter away
// from it, which the answer's words may hide ("อนุญาติ" breaks into two real words), or "".
std::string near_miss(std::string_view answer, const Speller& speller, const Allowance& allowed);

struct ClueLists;  // content/clue_rules.h
struct Spelling {
  const Speller& speller;
  const Allowance& allowed;
  const ClueLists* lists = nullptr;  // the function words and the misspellings, when given
};

// The spelling faults of a Thai answer in plain spelling, and the typography and spelling
// faults of one clue, as messages; the importer holds its batches to the same two.
std::vector<std::string> answer_spelling(std::string_view plain, const Spelling& spelling);
std::vector<std::string> clue_faults(std::string_view clue, const Spelling* spelling);

// Every content rule; odd_unit_levels may hold units of another shape (at most two levels).
// The words of the Thai answers and of the clues are checked only when a speller is given;
// then every allowed word must also stand somewhere in the file, and with the lists the clues
// answer to the leak, neighbour and misspelling rules too (content/clue_rules.h).
std::vector<Problem> check_levels(std::string_view file, const std::vector<int>& odd_unit_levels = {},
                                  const Spelling* spelling = nullptr);

}  // namespace q
