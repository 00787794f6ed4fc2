// [SECTION] UTF-8  [SECTION] units  [SECTION] the file  [SECTION] typography  [SECTION] spelling
// [SECTION] the rules
#include "content/level_rules.h"

#include "content/clue_rules.h"
#include "platform/utf8.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace q {

// [SECTION] UTF-8

bool utf8_decode(std::string_view s, std::vector<char32_t>& out) {
  // Code points gather in a local vector and move to out only after the last byte has passed, so a
  // failure halfway leaves no partial text behind.
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = s[i];
    // The lead byte tells how many continuation bytes follow. A continuation byte in lead position
    // (0x80 to 0xBF) or a byte from 0xF8 up matches no case and gives -1.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // This bounds check must come before the inner loop, which reads s[i + k] without one.
    if (extra < 0 || i + extra + 1 > s.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. For E0 B8 81 the lead gives 0, then 0x38, then (0x38 << 6) | 1 = 0x0E01.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = s[i + k];
      if ((n & 0xC0) != 0x80) return false;
      c = (c << 6) | (n & 0x3F);
    }
    // Smallest code point that needs each length. A longer encoding than necessary is refused: C0
    // 80 decodes to 0, below 0x80. Surrogates and values past 0x10FFFF fail on the next line too.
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
  append_utf8(o, c);
  return o;
}

namespace {
// Bytes of the code point that starts at s[i]; a stray byte stands alone.
std::size_t utf8_step(std::string_view s, std::size_t i) {
  // Needs i < s.size(). The result is at least 1, so loops that step by it always advance, even
  // over broken text. It is looser than utf8_decode: overlong forms and surrogates still count as
  // one code point here.
  unsigned char b = s[i];
  std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  // A sequence cut off by the end of the text counts byte by byte.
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
  // A unit is stored only when its "-" is found, so two dashes in a row yield an empty unit.
  // check_levels relies on that to report it by position.
  for (std::size_t dash; (dash = entry.find('-', start)) != std::string_view::npos; start = dash + 1)
    units.emplace_back(entry.substr(start, dash - start));
  return units;
}

std::vector<std::string> english_units(std::string_view answer) {
  std::vector<std::string> units;
  for (std::size_t i = 0; i < answer.size();) {
    std::size_t n = utf8_step(answer, i);
    std::string u(answer.substr(i, n));
    // Only single-byte units are lowered; the bytes of a longer code point stay as they are.
    if (n == 1 && u[0] >= 'A' && u[0] <= 'Z') u[0] = char(u[0] - 'A' + 'a');
    units.push_back(std::move(u));
    i += n;
  }
  return units;
}

// These are the signs written above or below a letter. Vowels that take their own place in the
// line, such as U+0E32 and U+0E33, are not marks and so start a unit of their own.
bool is_thai_mark(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }

// U+0E3B to U+0E3E are unassigned in the Thai block. Thai digits, the baht sign and "ๆ" do pass as
// bases, so callers that want only letters of words must use in_word instead.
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
  // Marks since the last base letter. A third one, or a mark with no letter before it, means the
  // word has no plain unit form.
  int marks = 0;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (is_thai_mark(c)) {
      if (i == 0 || ++marks > 2) return false;
    } else if (is_thai_base(c)) {
      // The dash before a base letter closes the unit before it, so the first letter gets none.
      if (i > 0) o += '-';
      marks = 0;
    } else {
      return false;
    }
    o += utf8_encode(c);
  }
  // The last unit needs its own closing dash, since thai_units drops whatever follows the last
  // one: "กา" becomes "ก-า" in the loop and "ก-า-" here.
  out = o + '-';
  return true;
}

// [SECTION] the file

std::vector<LevelRow> parse_levels(std::string_view file, std::vector<Problem>& problems) {
  std::vector<LevelRow> rows;
  const int lines = each_line(file, [&](int line_no, std::string_view line) {
    if (line_no == 1) {
      // A byte order mark is accepted, but only at the very start of the file; without this the
      // header comparison would fail on it.
      if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      if (line != kLevelHeader) problems.push_back({line_no, "the first line must be the header level<TAB>th<TAB>en<TAB>clues"});
      return;
    }
    // The newline that ends the file does not cause this, because each_line stops once no bytes
    // are left after it.
    if (line.empty()) {
      problems.push_back({line_no, "empty line"});
      return;
    }
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
      f.emplace_back(line.substr(start, tab - start));
    f.emplace_back(line.substr(start));
    // A row with the wrong field count is reported and left out of the result. check_levels then
    // never sees its level number and also reports the following row as out of sequence.
    if (f.size() != 4) {
      problems.push_back({line_no, "needs 4 tab-separated fields, has " + std::to_string(f.size())});
      return;
    }
    rows.push_back({line_no, f[0], f[1], f[2], f[3]});
  });
  if (lines == 0) problems.push_back({0, "empty file: no header"});
  return rows;
}

// [SECTION] typography

std::string clue_typography(std::string_view clue) {
  static constexpr std::string_view kRepeat = "\u0E46";  // ๆ
  if (!clue.empty() && (clue.front() == ' ' || clue.back() == ' ')) return "a space at the start or end";
  if (clue.find("  ") != std::string_view::npos) return "a doubled space";
  for (std::size_t at = clue.find(kRepeat); at != std::string_view::npos; at = clue.find(kRepeat, at + 1)) {
    // The test for position 0 must stay first, as it guards the read of the byte before.
    if (at == 0 || clue[at - 1] != ' ') return "\"ๆ\" without a space before it";
    std::size_t after = at + kRepeat.size();
    if (after < clue.size() && clue[after] != ' ') return "\"ๆ\" without a space after it";
  }
  return "";
}

// [SECTION] spelling

Allowance parse_allowance(std::string_view file, std::vector<Problem>& problems) {
  Allowance allowed;
  each_row(file, kAllowanceHeader, problems, [&](int line_no, std::string_view word, std::string_view reason) {
    std::vector<char32_t> cps;
    // each_row splits at the first tab only, so a tab inside the reason means the row has a third
    // column.
    if (word.empty() || reason.empty() || reason.find('\t') != std::string_view::npos) {
      problems.push_back({line_no, "needs a word, a tab and the reason it is allowed"});
    } else if (!utf8_decode(word, cps) || !std::all_of(cps.begin(), cps.end(), [](char32_t c) {
                 return is_thai_base(c) || is_thai_mark(c);
               })) {
      // Spaces, Latin letters and punctuation end up here, so an entry is one unbroken stretch of
      // Thai.
      problems.push_back({line_no, "\"" + std::string(word) + "\" is not one Thai word"});
    } else if (auto [it, fresh] = allowed.emplace(std::string(word), Allowed{line_no, std::string(reason)}); !fresh) {
      // emplace leaves the earlier entry in place and returns it, so the message names the line
      // where the word first stood and the later reason is discarded.
      problems.push_back({line_no, "\"" + std::string(word) + "\" repeats line " + std::to_string(it->second.line)});
    }
  });
  return allowed;
}

std::vector<Problem> check_allowance(const Allowance& allowed, const Speller& speller) {
  std::vector<Problem> problems;
  for (const auto& [word, a] : allowed)
    if (speller.knows(word)) problems.push_back({a.line, "\"" + word + "\" is in the dictionary: no need to allow it"});
  return problems;
}

std::string thai_plain(std::string_view entry) {
  std::string plain;
  for (const std::string& u : thai_units(entry)) plain += u;
  return plain;
}

namespace {
// Letters that make up words; digits, "ๆ" and the other signs stand between them.
bool in_word(char32_t c) { return (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E40 && c <= 0x0E4E && c != 0x0E46); }
bool is_consonant(char32_t c) { return c >= 0x0E01 && c <= 0x0E2E; }

std::string encode(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
  std::string o;
  for (std::size_t i = from; i < to; ++i) o += utf8_encode(cps[i]);
  return o;
}

// The unknown words of one piece free of allowed words: the speller's breaks, then each
// unknown word joined to up to three neighbours, in case the break split a word it knows.
void unknown_in_piece(const std::string& piece, const Speller& speller, std::vector<std::string>& out) {
  // The piece is empty when an allowed word opens or closes a run, or when two of them touch.
  if (piece.empty() || speller.knows(piece)) return;
  std::vector<std::string> w = speller.thai_words(piece);
  std::vector<bool> known(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) known[i] = speller.knows(w[i]);
  constexpr std::size_t kJoin = 4;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (known[i]) continue;
    bool found = false;
    // Tries windows of four words down to two, each containing word i, and stops at the first that
    // joins into a known word. With i = 5 and len = 3 the window starts at 3, 4 or 5, as far as
    // the word count allows.
    for (std::size_t len = std::min(kJoin, w.size()); len >= 2 && !found; --len)
      for (std::size_t from = i + 1 >= len ? i + 1 - len : 0; from <= i && from + len <= w.size() && !found; ++from) {
        std::string joined;
        for (std::size_t k = from; k < from + len; ++k) joined += w[k];
        if (speller.knows(joined)) {
          found = true;
          // The neighbours in the window are settled as well, so later turns skip them. A hit
          // never covers a word already reported, because that word's own turn tried the same
          // window and failed.
          for (std::size_t k = from; k < from + len; ++k) known[k] = true;
        }
      }
    // out is shared by all pieces of the text, so this search keeps a word from being listed twice
    // across runs.
    if (!found && std::find(out.begin(), out.end(), w[i]) == out.end()) out.push_back(w[i]);
  }
}
}  // namespace

std::vector<std::string> unknown_words(std::string_view text, const Speller& speller, const Allowance& allowed) {
  std::vector<std::string> unknown;
  std::vector<char32_t> cps;
  // Text that does not decode yields no words; check_levels reports bad UTF-8 itself before it
  // gets here.
  if (!utf8_decode(text, cps)) return unknown;
  // Allowed words are compared as code points, so that match lengths and positions count in the
  // same unit as cps.
  std::vector<std::vector<char32_t>> allowed_cps;
  for (const auto& [word, a] : allowed)
    if (std::vector<char32_t> w; utf8_decode(word, w) && !w.empty()) allowed_cps.push_back(std::move(w));
  each_run(cps, in_word, [&](std::size_t k, std::size_t end) {
    if (end == k + 1 && is_consonant(cps[k])) return;  // a letter by itself names the letter
    // Cut the run at the allowed words, the longest where two start at one place.
    std::size_t piece = k;
    // Scans left to right for allowed words. In a run of 10 code points with an allowed word of 4
    // at offset 3, the pieces judged are [0, 3) and [7, 10).
    for (std::size_t i = k; i < end;) {
      std::size_t match = 0;
      // The strict comparison keeps the longest match, and the check against end keeps the match
      // inside the run and the std::equal read within cps.
      for (const auto& w : allowed_cps)
        if (w.size() > match && i + w.size() <= end && std::equal(w.begin(), w.end(), cps.begin() + i)) match = w.size();
      if (match == 0) {
        ++i;
        continue;
      }
      unknown_in_piece(encode(cps, piece, i), speller, unknown);
      i += match;
      piece = i;
    }
    // The tail after the last allowed word, or the whole run when none was found.
    unknown_in_piece(encode(cps, piece, end), speller, unknown);
  });
  return unknown;
}

namespace {
// Whether one insertion, deletion or change of a code point turns a into b.
bool one_edit_apart(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
  // s is the shorter and l the longer, so an insertion and a deletion become the same case.
  const auto& s = a.size() <= b.size() ? a : b;
  const auto& l = a.size() <= b.size() ? b : a;
  if (l.size() - s.size() > 1) return false;
  std::size_t i = 0;
  while (i < s.size() && s[i] == l[i]) ++i;
  // Same length: after the common prefix one code point may differ and the rest must agree.
  // Identical inputs also return true, which is why near_miss rules out the answer itself.
  if (s.size() == l.size()) return i == s.size() || std::equal(s.begin() + i + 1, s.end(), l.begin() + i + 1);
  // l is one longer: its code point at i is skipped and the rest must agree. For "กา" and "กาน"
  // the prefix covers all of s, leaving an empty range that compares equal.
  return std::equal(s.begin() + i, s.end(), l.begin() + i + 1);
}
}  // namespace

std::string near_miss(std::string_view answer, const Speller& speller, const Allowance& allowed) {
  std::vector<char32_t> a;
  if (answer.empty() || !utf8_decode(answer, a) || speller.knows(answer) || allowed.count(answer)) return "";
  for (const std::string& s : speller.suggest(answer)) {
    std::vector<char32_t> b;
    // A suggestion with a space splits the answer into several words, which is not a one-letter
    // slip. The first suggestion that passes wins, in the speller's order.
    if (s.find(' ') == std::string::npos && s != answer && utf8_decode(s, b) && one_edit_apart(a, b)) return s;
  }
  return "";
}

namespace {
std::string not_known(const std::string& word) {
  return "\"" + word + "\" is not in the dictionary nor in the allowance";
}
}  // namespace

std::vector<std::string> answer_spelling(std::string_view plain, const Spelling& spelling) {
  std::vector<std::string> faults;
  for (const std::string& w : unknown_words(plain, spelling.speller, spelling.allowed)) faults.push_back(not_known(w));
  // Runs even when unknown_words found nothing, since an answer can break into known words and
  // still be a slip for a longer one.
  if (std::string meant = near_miss(plain, spelling.speller, spelling.allowed); !meant.empty())
    faults.push_back("not in the dictionary, which has \"" + meant + "\" one letter away");
  if (spelling.lists)
    for (std::string& fault : misspellings_in(plain, spelling.lists->misspellings)) faults.push_back(std::move(fault));
  return faults;
}

std::vector<std::string> clue_faults(std::string_view clue, const Spelling* spelling) {
  std::vector<std::string> faults;
  if (std::string fault = clue_typography(clue); !fault.empty()) faults.push_back(fault);
  // Without a speller only the typography is judged.
  if (spelling)
    for (const std::string& w : unknown_words(clue, spelling->speller, spelling->allowed)) faults.push_back(not_known(w));
  if (spelling && spelling->lists)
    for (std::string& fault : misspellings_in(clue, spelling->lists->misspellings)) faults.push_back(std::move(fault));
  return faults;
}

// [SECTION] the rules

namespace {
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}
}  // namespace

std::vector<Problem> check_levels(std::string_view file, const std::vector<int>& odd_unit_levels,
                                  const Spelling* spelling) {
  std::vector<Problem> problems;
  if (odd_unit_levels.size() > kMaxOddUnitLevels)
    problems.push_back({0, "at most " + std::to_string(kMaxOddUnitLevels) + " levels may hold odd units"});
  std::vector<LevelRow> rows = parse_levels(file, problems);
  std::map<std::string, int> seen_th, seen_en;  // answer -> line
  int expected = 0;
  for (const LevelRow& r : rows) {
    auto bad = [&](std::string text) { problems.push_back({r.line, std::move(text)}); };
    std::vector<char32_t> ignored;
    // The text must decode before the other rules look at it. A skipped row leaves expected where
    // it was, so the next row is measured against the level this one should have held.
    if (!utf8_decode(r.th, ignored) || !utf8_decode(r.en, ignored) || !utf8_decode(r.clues, ignored)) {
      bad("not valid UTF-8");
      continue;
    }

    int level = -1;
    auto [p, ec] = std::from_chars(r.level.data(), r.level.data() + r.level.size(), level);
    // from_chars stops at the first character it cannot use, so the comparison with the end
    // refuses "12a", and the sign test refuses "-1".
    if (ec != std::errc() || p != r.level.data() + r.level.size() || level < 0) {
      bad("level \"" + r.level + "\" is not a whole number");
      continue;
    }
    if (level != expected) bad("level " + std::to_string(level) + " where " + std::to_string(expected) + " was due");
    // Counting resumes from the level actually found, so one gap gives one message: in 0, 1, 3, 4
    // only 3 is reported, where 2 was due.
    expected = level + 1;
    if (level > kLastLevel) bad("level " + std::to_string(level) + " is past the last level " + std::to_string(kLastLevel));

    // Thai answer.
    if (r.th.empty() || r.th.back() != '-') bad("Thai answer \"" + r.th + "\" must end with \"-\"");
    std::vector<std::string> units = thai_units(r.th);
    // A listed level is excused from the unit shape only; empty units and the board's size still
    // apply to it.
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
    if (spelling)
      for (const std::string& fault : answer_spelling(thai_plain(r.th), *spelling))
        bad("Thai answer \"" + thai_plain(r.th) + "\": " + fault);
    // A missing answer is already reported above and would otherwise also show up as a repeat of
    // another missing one.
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
      // Counted with the function that splits English answers, so the number is units, not bytes.
      std::size_t n = english_units(r.en).size();
      if (n > kBoardSlots)
        bad("English answer \"" + r.en + "\" has " + std::to_string(n) + " letters, the board holds " +
            std::to_string(kBoardSlots));
      // Lower-cased first, so "Cat" and "cat" count as the same answer.
      auto [it, fresh] = seen_en.emplace(lower_ascii(r.en), r.line);
      if (!fresh) bad("English answer \"" + r.en + "\" repeats line " + std::to_string(it->second));
    }

    // Clues.
    if (std::count(r.clues.begin(), r.clues.end(), '#') != 2) {
      bad("clues need exactly two \"#\"");
    } else {
      std::size_t start = 0;
      for (int k = 0; k < 3; ++k) {
        // The third clue runs to the end of the field. For "a#b#c" the clues are [0, 1), [2, 3)
        // and [4, 5).
        std::size_t end = k < 2 ? r.clues.find('#', start) : r.clues.size();
        std::string_view clue = std::string_view(r.clues).substr(start, end - start);
        // The limit is in code points, so a Thai letter of three bytes counts once, but each mark
        // on it counts as well.
        std::size_t len = utf8_length(clue);
        if (len == 0) bad("clue " + std::to_string(k + 1) + " is empty");
        if (len > kMaxClueChars)
          bad("clue " + std::to_string(k + 1) + " has " + std::to_string(len) + " characters, at most " +
              std::to_string(kMaxClueChars));
        for (const std::string& fault : clue_faults(clue, spelling))
          bad("clue " + std::to_string(k + 1) + " \"" + std::string(clue) + "\": " + fault);
        start = end + 1;
      }
    }
  }
  // Rows that were skipped above still count as using a word, since this searches all parsed rows.
  if (spelling)
    for (const auto& entry : spelling->allowed) {
      const std::string& word = entry.first;  // named, not bound: older compilers cannot capture a binding
      const auto& a = entry.second;
      if (std::none_of(rows.begin(), rows.end(), [&](const LevelRow& r) {
            // The answer is joined first because its dashes would hide a word that spans several
            // units.
            return thai_plain(r.th).find(word) != std::string::npos || r.clues.find(word) != std::string::npos;
          }))
        problems.push_back({0, "allowed word \"" + word + "\" (allowance line " + std::to_string(a.line) +
                                   ") is used by no level: drop it"});
    }
  // These are appended last, so the returned problems are not sorted by line.
  if (spelling)
    for (Problem& p : clue_rule_problems(rows, *spelling)) problems.push_back(std::move(p));
  return problems;
}

}  // namespace q
