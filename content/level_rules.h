// The level file's format and rules, shared by the build tool (tools/levelgen.cpp), which turns
// content/levels.tsv into C++ tables and checks it, and by the game, which splits answers.
#pragma once
#include <cstddef>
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
// Every content rule; odd_unit_levels may hold units of another shape (at most two levels).
std::vector<Problem> check_levels(std::string_view file, const std::vector<int>& odd_unit_levels = {});

}  // namespace q
