// [SECTION] UTF-8  [SECTION] units  [SECTION] the file  [SECTION] the rules
#include "content/level_rules.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace q {

// [SECTION] UTF-8

bool utf8_decode(std::string_view s, std::vector<char32_t>& out) {
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = s[i];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra + 1 > s.size()) return false;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = s[i + k];
      if ((n & 0xC0) != 0x80) return false;
      c = (c << 6) | (n & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    cps.push_back(c);
    i += extra + 1;
  }
  out = std::move(cps);
  return true;
}

std::string utf8_encode(char32_t c) {
  std::string o;
  if (c < 0x80) {
    o += char(c);
  } else if (c < 0x800) {
    o += char(0xC0 | (c >> 6));
    o += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    o += char(0xE0 | (c >> 12));
    o += char(0x80 | ((c >> 6) & 0x3F));
    o += char(0x80 | (c & 0x3F));
  } else {
    o += char(0xF0 | (c >> 18));
    o += char(0x80 | ((c >> 12) & 0x3F));
    o += char(0x80 | ((c >> 6) & 0x3F));
    o += char(0x80 | (c & 0x3F));
  }
  return o;
}

namespace {
// Bytes of the code point that starts at s[i]; a stray byte stands alone.
std::size_t utf8_step(std::string_view s, std::size_t i) {
  unsigned char b = s[i];
  std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}
}  // namespace

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += utf8_step(s, i)) ++n;
  return n;
}

// [SECTION] units

std::vector<std::string> thai_units(std::string_view entry) {
  std::vector<std::string> units;
  std::size_t start = 0;
  for (std::size_t dash; (dash = entry.find('-', start)) != std::string_view::npos; start = dash + 1)
    units.emplace_back(entry.substr(start, dash - start));
  return units;
}

std::vector<std::string> english_units(std::string_view answer) {
  std::vector<std::string> units;
  for (std::size_t i = 0; i < answer.size();) {
    std::size_t n = utf8_step(answer, i);
    std::string u(answer.substr(i, n));
    if (n == 1 && u[0] >= 'A' && u[0] <= 'Z') u[0] = char(u[0] - 'A' + 'a');
    units.push_back(std::move(u));
    i += n;
  }
  return units;
}

bool is_thai_mark(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }

bool is_thai_base(char32_t c) { return c >= 0x0E01 && c <= 0x0E5B && !is_thai_mark(c) && !(c >= 0x0E3B && c <= 0x0E3E); }

bool is_plain_unit(std::string_view unit) {
  std::vector<char32_t> cps;
  if (!utf8_decode(unit, cps) || cps.empty() || cps.size() > 3 || !is_thai_base(cps[0])) return false;
  return std::all_of(cps.begin() + 1, cps.end(), is_thai_mark);
}

bool thai_to_units(std::string_view word, std::string& out) {
  std::vector<char32_t> cps;
  if (!utf8_decode(word, cps) || cps.empty()) return false;
  std::string o;
  int marks = 0;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (is_thai_mark(c)) {
      if (i == 0 || ++marks > 2) return false;
    } else if (is_thai_base(c)) {
      if (i > 0) o += '-';
      marks = 0;
    } else {
      return false;
    }
    o += utf8_encode(c);
  }
  out = o + '-';
  return true;
}

// [SECTION] the file

std::vector<LevelRow> parse_levels(std::string_view file, std::vector<Problem>& problems) {
  std::vector<LevelRow> rows;
  int line_no = 0;
  bool header_seen = false;
  for (std::size_t pos = 0; pos < file.size();) {
    std::size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header_seen) {
      header_seen = true;
      if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      if (line != kLevelHeader) problems.push_back({line_no, "the first line must be the header level<TAB>th<TAB>en<TAB>clues"});
      continue;
    }
    if (line.empty()) {
      problems.push_back({line_no, "empty line"});
      continue;
    }
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
      f.emplace_back(line.substr(start, tab - start));
    f.emplace_back(line.substr(start));
    if (f.size() != 4) {
      problems.push_back({line_no, "needs 4 tab-separated fields, has " + std::to_string(f.size())});
      continue;
    }
    rows.push_back({line_no, f[0], f[1], f[2], f[3]});
  }
  if (!header_seen) problems.push_back({0, "empty file: no header"});
  return rows;
}

// [SECTION] the rules

namespace {
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}
}  // namespace

std::vector<Problem> check_levels(std::string_view file, const std::vector<int>& odd_unit_levels) {
  std::vector<Problem> problems;
  if (odd_unit_levels.size() > kMaxOddUnitLevels)
    problems.push_back({0, "at most " + std::to_string(kMaxOddUnitLevels) + " levels may hold odd units"});
  std::vector<LevelRow> rows = parse_levels(file, problems);
  std::map<std::string, int> seen_th, seen_en;  // answer -> line
  int expected = 0;
  for (const LevelRow& r : rows) {
    auto bad = [&](std::string text) { problems.push_back({r.line, std::move(text)}); };
    std::vector<char32_t> ignored;
    if (!utf8_decode(r.th, ignored) || !utf8_decode(r.en, ignored) || !utf8_decode(r.clues, ignored)) {
      bad("not valid UTF-8");
      continue;
    }

    int level = -1;
    auto [p, ec] = std::from_chars(r.level.data(), r.level.data() + r.level.size(), level);
    if (ec != std::errc() || p != r.level.data() + r.level.size() || level < 0) {
      bad("level \"" + r.level + "\" is not a whole number");
      continue;
    }
    if (level != expected) bad("level " + std::to_string(level) + " where " + std::to_string(expected) + " was due");
    expected = level + 1;
    if (level > kLastLevel) bad("level " + std::to_string(level) + " is past the last level " + std::to_string(kLastLevel));

    // Thai answer.
    if (r.th.empty() || r.th.back() != '-') bad("Thai answer \"" + r.th + "\" must end with \"-\"");
    std::vector<std::string> units = thai_units(r.th);
    bool odd_allowed = std::find(odd_unit_levels.begin(), odd_unit_levels.end(), level) != odd_unit_levels.end();
    for (std::size_t k = 0; k < units.size(); ++k) {
      if (units[k].empty())
        bad("Thai answer \"" + r.th + "\": unit " + std::to_string(k + 1) + " is empty");
      else if (!odd_allowed && !is_plain_unit(units[k]))
        bad("Thai answer \"" + r.th + "\": unit \"" + units[k] + "\" is not one Thai letter with at most two marks");
    }
    if (units.size() > kBoardSlots)
      bad("Thai answer \"" + r.th + "\" has " + std::to_string(units.size()) + " units, the board holds " +
          std::to_string(kBoardSlots));
    if (!r.th.empty()) {
      auto [it, fresh] = seen_th.emplace(r.th, r.line);
      if (!fresh) bad("Thai answer \"" + r.th + "\" repeats line " + std::to_string(it->second));
    }

    // English answer.
    if (level > kLastEnglishLevel) {
      if (!r.en.empty()) bad("level " + std::to_string(level) + " has no English answer, yet \"" + r.en + "\" is given");
    } else if (r.en.empty()) {
      bad("English answer missing");
    } else {
      if (r.en.find(' ') != std::string::npos) bad("English answer \"" + r.en + "\" holds a space");
      std::size_t n = english_units(r.en).size();
      if (n > kBoardSlots)
        bad("English answer \"" + r.en + "\" has " + std::to_string(n) + " letters, the board holds " +
            std::to_string(kBoardSlots));
      auto [it, fresh] = seen_en.emplace(lower_ascii(r.en), r.line);
      if (!fresh) bad("English answer \"" + r.en + "\" repeats line " + std::to_string(it->second));
    }

    // Clues.
    if (std::count(r.clues.begin(), r.clues.end(), '#') != 2) {
      bad("clues need exactly two \"#\"");
    } else {
      std::size_t start = 0;
      for (int k = 0; k < 3; ++k) {
        std::size_t end = k < 2 ? r.clues.find('#', start) : r.clues.size();
        std::string_view clue = std::string_view(r.clues).substr(start, end - start);
        std::size_t len = utf8_length(clue);
        if (len == 0) bad("clue " + std::to_string(k + 1) + " is empty");
        if (len > kMaxClueChars)
          bad("clue " + std::to_string(k + 1) + " has " + std::to_string(len) + " characters, at most " +
              std::to_string(kMaxClueChars));
        start = end + 1;
      }
    }
  }
  return problems;
}

}  // namespace q
