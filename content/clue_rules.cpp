// [SECTION] lists  [SECTION] units and words  [SECTION] leaks  [SECTION] the table
#include "content/clue_rules.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace q {

namespace {
bool thai_text(std::string_view s) {
  std::vector<char32_t> cps;
  return !s.empty() && utf8_decode(s, cps) &&
         std::all_of(cps.begin(), cps.end(), [](char32_t c) { return is_thai_base(c) || is_thai_mark(c); });
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
}  // namespace

// [SECTION] lists

Misspellings parse_misspellings(std::string_view file, std::vector<Problem>& problems) {
  Misspellings list;
  each_row(file, kMisspellingHeader, problems, [&](int line_no, std::string_view wrong, std::string_view right) {
    if (!thai_text(wrong) || !thai_text(right)) {
      problems.push_back({line_no, "needs a wrong Thai spelling, a tab and the right one"});
    } else if (wrong == right) {
      problems.push_back({line_no, quoted(wrong) + " is given as its own right form"});
    } else if (auto [it, fresh] = list.emplace(std::string(wrong), Misspelling{line_no, std::string(right)}); !fresh) {
      problems.push_back({line_no, quoted(wrong) + " repeats line " + std::to_string(it->second.line)});
    }
  });
  for (const auto& [wrong, m] : list)
    if (list.count(m.right)) problems.push_back({m.line, "the right form " + quoted(m.right) + " is listed as wrong"});
  return list;
}

std::vector<std::string> misspellings_in(std::string_view text, const Misspellings& list) {
  std::vector<std::string> found;
  for (const auto& [wrong, m] : list) {
    std::size_t inside = m.right.find(wrong);  // where the wrong form sits in the right one, if it does
    for (std::size_t at = text.find(wrong); at != std::string_view::npos; at = text.find(wrong, at + 1)) {
      if (inside != std::string::npos && at >= inside && text.substr(at - inside, m.right.size()) == m.right) continue;
      found.push_back(quoted(wrong) + " is a misspelling of " + quoted(m.right));
      break;
    }
  }
  return found;
}

// [SECTION] units and words

namespace {
bool in_word(char32_t c) { return (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E40 && c <= 0x0E4E && c != 0x0E46); }


// Byte offsets in the clue where a word starts or ends, as the speller breaks its Thai runs.
std::set<std::size_t> word_edges(std::string_view clue, const Speller& speller) {
  std::set<std::size_t> edges;
  std::vector<char32_t> cps;
  if (!utf8_decode(clue, cps)) return edges;
  std::size_t byte = 0;
  for (std::size_t k = 0; k < cps.size();) {
    if (!in_word(cps[k])) {
      byte += utf8_encode(cps[k++]).size();
      continue;
    }
    std::string run;
    while (k < cps.size() && in_word(cps[k])) run += utf8_encode(cps[k++]);
    edges.insert(byte);
    std::size_t at = byte;
    for (const std::string& w : speller.thai_words(run)) edges.insert(at += w.size());
    byte += run.size();
    edges.insert(byte);
  }
  return edges;
}
// Text that stands as words on its own: nothing, a word the speller knows, or known words.
bool wordlike(const std::string& text, const Speller& speller) {
  if (text.empty() || speller.knows(text)) return true;
  std::vector<std::string> words = speller.thai_words(text);
  return !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& w) { return speller.knows(w); });
}

// Whether units [at, at + len) of the clue are whole syllables of it: they start and end at
// the edges of the clue's words, or lie in one word whose rest on either side is words too.
bool whole_syllables(const std::vector<std::string>& cu, std::size_t at, std::size_t len, const Speller& speller) {
  std::size_t from = at, to = at + len;  // the stretch of Thai units around the match
  while (from > 0 && !cu[from - 1].empty()) --from;
  while (to < cu.size() && !cu[to].empty()) ++to;
  std::string text, before, match;
  std::vector<std::size_t> unit_end;  // byte offset in text after each unit of the stretch
  for (std::size_t k = from; k < to; ++k) {
    text += cu[k];
    unit_end.push_back(text.size());
  }
  const std::size_t start = at == from ? 0 : unit_end[at - from - 1], end = unit_end[at + len - from - 1];
  std::vector<std::size_t> edges{0};
  for (const std::string& w : speller.thai_words(text)) edges.push_back(edges.back() + w.size());
  auto edge = [&](std::size_t b) { return std::find(edges.begin(), edges.end(), b) != edges.end(); };
  if (edge(start) && edge(end)) return true;
  // Inside one word: the word's edges around the match.
  std::size_t w_start = 0, w_end = text.size();
  for (std::size_t e : edges) {
    if (e <= start) w_start = e;
    if (e >= end) {
      w_end = e;
      break;
    }
  }
  for (std::size_t e : edges)
    if (e > start && e < end) return false;  // the match runs across words
  return wordlike(text.substr(w_start, start - w_start), speller) && wordlike(text.substr(end, w_end - end), speller);
}
}  // namespace

std::vector<std::string> clue_units(std::string_view clue) {
  std::vector<std::string> units;
  std::vector<char32_t> cps;
  if (!utf8_decode(clue, cps)) return units;
  bool open = false;  // the last unit can still take marks
  for (char32_t c : cps) {
    if (is_thai_mark(c) && open) {
      units.back() += utf8_encode(c);
    } else if (is_thai_base(c) && c != 0x0E46) {
      units.push_back(utf8_encode(c));
      open = true;
    } else {
      units.emplace_back();
      open = false;
    }
  }
  return units;
}

bool holds_word(std::string_view clue, std::string_view word, const Speller& speller) {
  if (word.empty() || clue.find(word) == std::string_view::npos) return false;
  const std::set<std::size_t> edges = word_edges(clue, speller);
  for (std::size_t at = clue.find(word); at != std::string_view::npos; at = clue.find(word, at + 1))
    if (edges.count(at) && edges.count(at + word.size())) return true;
  return false;
}

// [SECTION] leaks

std::string clue_leak(const std::vector<std::string>& answer, std::string_view clue, const Speller& speller,
                      const Allowance& function_words) {
  std::string plain;
  for (const std::string& u : answer) plain += u;
  for (const std::string& w : speller.thai_words(plain))
    if (!function_words.count(w) && holds_word(clue, w, speller)) return "the answer's word " + quoted(w);

  // Runs of whole syllables only: "ค้า" of แม่ค้า in "สินค้า" counts, "จา" of จาน in "จาก" not.
  const std::vector<std::string> cu = clue_units(clue);
  const std::size_t n = answer.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      std::string before, run, after;
      for (std::size_t k = 0; k < n; ++k) (k < i ? before : k <= j ? run : after) += answer[k];
      const bool whole = before.empty() && after.empty();
      if (function_words.count(run) || (!whole && (!speller.knows(run) || !wordlike(before, speller) ||
                                                   !wordlike(after, speller))))
        continue;
      const std::size_t len = j - i + 1;
      for (std::size_t at = 0; at + len <= cu.size(); ++at)
        if (std::equal(answer.begin() + i, answer.begin() + j + 1, cu.begin() + at) &&
            whole_syllables(cu, at, len, speller))
          return std::to_string(len) + " of the answer's units in a row, " + quoted(run);
    }
  }
  return "";
}

// [SECTION] the table

std::vector<Problem> clue_rule_problems(const std::vector<LevelRow>& rows, const Spelling& spelling) {
  std::vector<Problem> problems;
  if (!spelling.lists) return problems;
  const ClueLists& lists = *spelling.lists;
  struct Level {
    int line, number;
    std::vector<std::string> units;
    std::string plain;
    std::vector<std::string> clues;
  };
  std::vector<Level> levels;
  for (const LevelRow& r : rows) {
    int number = -1;
    auto [p, ec] = std::from_chars(r.level.data(), r.level.data() + r.level.size(), number);
    std::vector<char32_t> ignored;
    if (ec != std::errc() || p != r.level.data() + r.level.size() || !utf8_decode(r.th, ignored) ||
        !utf8_decode(r.clues, ignored))
      continue;  // the checker's other rules report these
    Level l{r.line, number, thai_units(r.th), thai_plain(r.th), {}};
    for (std::size_t start = 0;;) {
      std::size_t end = r.clues.find('#', start);
      l.clues.push_back(r.clues.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    levels.push_back(std::move(l));
  }
  for (const Level& l : levels) {
    auto bad = [&](std::string text) { problems.push_back({l.line, std::move(text)}); };
    for (std::size_t k = 0; k < l.clues.size(); ++k) {
      const std::string& clue = l.clues[k];
      const std::string which = "clue " + std::to_string(k + 1) + " " + quoted(clue);
      if (std::string leak = clue_leak(l.units, clue, spelling.speller, lists.function_words); !leak.empty())
        bad(which + " gives away " + leak);
      for (const Level& m : levels)
        if (m.number != l.number && std::abs(m.number - l.number) <= kNeighbourReach && !m.plain.empty() &&
            holds_word(clue, m.plain, spelling.speller))
          bad(which + " names " + quoted(m.plain) + ", the answer of level " + std::to_string(m.number));
    }
  }
  return problems;
}

}  // namespace q
