// The rules a clue answers to beyond its spelling: it gives away no part of its own answer,
// names no answer of a level near it, and holds none of the common misspellings. Used by the
// level tool's checker (content/level_rules.cpp) and its importer.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/level_rules.h"

namespace q {

// Levels this close to each other may not name each other's answers in their clues.
inline constexpr int kNeighbourReach = 50;

// [Misspellings] content/misspellings.tsv: one wrong<TAB>right a line, the wrong form refused
// wherever it stands, unless it is only part of the right form there ("อุโมง" in "อุโมงค์").
struct Misspelling {
  int line = 0;
  std::string right;
};
using Misspellings = std::map<std::string, Misspelling, std::less<>>;
inline constexpr std::string_view kMisspellingHeader = "wrong\tright";
Misspellings parse_misspellings(std::string_view file, std::vector<Problem>& problems);
// Each misspelling in the text, as a message naming the right form.
std::vector<std::string> misspellings_in(std::string_view text, const Misspellings& list);

// [Leaks] content/function_words.tsv (the allowance's word<TAB>reason form) lists the words an
// answer may share with its clues because they tell nothing ("ความ", "ที่").
struct ClueLists {
  const Allowance& function_words;
  const Misspellings& misspellings;
};

// What of the answer (units in the file's form) the clue gives away: a whole word of the
// answer, or two or more of its units in a row that make a word ("ค้า" of "แม่ค้า" in "ลูกค้า").
// "" when it gives nothing away.
std::string clue_leak(const std::vector<std::string>& answer_units, std::string_view clue, const Speller& speller,
                      const Allowance& function_words);

// The leaks and the neighbours' answers in the clues of every level; nothing without the lists.
std::vector<Problem> clue_rule_problems(const std::vector<LevelRow>& rows, const Spelling& spelling);

// Whether the clue holds the word, starting and ending where the speller breaks the clue.
bool holds_word(std::string_view clue, std::string_view word, const Speller& speller);

// The clue cut into units the way an answer is: a Thai base letter with its marks; "" stands
// for anything else (a space, a digit, a Latin letter).
std::vector<std::string> clue_units(std::string_view clue);

}  // namespace q
