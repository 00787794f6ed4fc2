// The level tool of the build: compiles content/levels.tsv into C++ tables, checks it against
// the content rules and the Thai dictionary, and turns plain-spelt batches into the file's "-"
// unit form, checking their spelling and typography on the way.
//   levelgen generate LEVELS.tsv OUT.cpp
//   levelgen check LEVELS.tsv [--odd-unit LEVEL]... [LISTS]
//   levelgen import [LISTS] BATCH.tsv... > LEVELS.tsv
//     (a batch line: level, plain Thai, English, clues)
//   LISTS: [--dict DICT] [--allow ALLOW.tsv] [--function-words WORDS.tsv] [--misspellings WRONG.tsv]
// DICT is hunspell's dictionary without ".aff"/".dic"; all default to what the build found.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/clue_rules.h"
#include "content/level_rules.h"
#include "tools/thai_speller.h"

#ifndef QUILLARO_TH_DICT
#define QUILLARO_TH_DICT ""
#endif
#ifndef QUILLARO_ALLOWANCE
#define QUILLARO_ALLOWANCE ""
#endif
#ifndef QUILLARO_FUNCTION_WORDS
#define QUILLARO_FUNCTION_WORDS ""
#endif
#ifndef QUILLARO_MISSPELLINGS
#define QUILLARO_MISSPELLINGS ""
#endif

namespace {

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// A C++ string literal: every byte outside printable ASCII as a three-digit octal escape,
// which cannot run into the next character.
std::string literal(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {  // '?' would start a trigraph in old modes
      o += char(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      o += buf;
    }
  }
  return o + '"';
}

int generate(const std::string& in_path, const std::string& out_path) {
  std::string text;
  if (!read_file(in_path, text)) {
    std::cerr << in_path << ": cannot read\n";
    return 1;
  }
  std::vector<q::Problem> problems;
  std::vector<q::LevelRow> rows = q::parse_levels(text, problems);
  // Only the shape stops the build; the content rules are the checker's (a test of its own).
  if (!problems.empty()) {
    for (const auto& p : problems) std::cerr << in_path << ":" << p.line << ": " << p.text << "\n";
    return 1;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].level != std::to_string(i)) {
      std::cerr << in_path << ":" << rows[i].line << ": level " << rows[i].level << " where " << i << " was due\n";
      return 1;
    }
  std::ostringstream o;
  o << "// Generated from content/levels.tsv by levelgen: do not edit.\n"
       "#include \"content/levels.h\"\n\nnamespace q {\n\n"
       "std::span<const Level> compiled_levels() {\n";
  if (rows.empty()) {
    o << "  return {};\n";
  } else {
    o << "  static constexpr Level kRows[] = {\n";
    for (const auto& r : rows)
      o << "      {" << literal(r.th) << ", " << literal(r.en) << ", " << literal(r.clues) << "},\n";
    o << "  };\n  return kRows;\n";
  }
  o << "}\n\n}  // namespace q\n";
  std::string old;
  if (read_file(out_path, old) && old == o.str()) return 0;  // unchanged: keep the timestamp
  std::ofstream out(out_path, std::ios::binary);
  out << o.str();
  return out ? 0 : 1;
}

// The dictionary and the lists, loaded together: a check without them would pass anything.
struct Dictionary {
  std::unique_ptr<q::ThaiSpeller> speller;
  q::Allowance allowed, function_words;
  q::Misspellings misspellings;
  q::ClueLists lists{function_words, misspellings};
  q::Spelling spelling() const { return {*speller, allowed, &lists}; }
};

struct ListPaths {
  std::string dict = QUILLARO_TH_DICT, allow = QUILLARO_ALLOWANCE, function_words = QUILLARO_FUNCTION_WORDS,
              misspellings = QUILLARO_MISSPELLINGS;
};

// Reads one list; its problems are reported under its path.
template <class Parse>
bool load_list(const std::string& path, const char* option, Parse parse) {
  std::string text;
  if (!read_file(path, text)) {
    std::cerr << (path.empty() ? std::string("no list given (") + option + ")" : path + ": cannot read") << "\n";
    return false;
  }
  std::vector<q::Problem> problems;
  parse(text, problems);
  for (const auto& p : problems) std::cerr << path << ":" << p.line << ": " << p.text << "\n";
  return problems.empty();
}

bool load_dictionary(const ListPaths& paths, Dictionary& out) {
  if (!load_list(paths.function_words, "--function-words", [&](const std::string& t, std::vector<q::Problem>& p) {
        out.function_words = q::parse_allowance(t, p);
      }) ||
      !load_list(paths.misspellings, "--misspellings", [&](const std::string& t, std::vector<q::Problem>& p) {
        out.misspellings = q::parse_misspellings(t, p);
      }))
    return false;
  const std::string& dict = paths.dict;
  const std::string& allow_path = paths.allow;
  std::string error;
  out.speller = q::ThaiSpeller::open(dict, error);
  if (!out.speller) {
    std::cerr << (dict.empty() ? "no Thai dictionary given (--dict)" : error) << "\n";
    return false;
  }
  std::string text;
  if (!read_file(allow_path, text)) {
    std::cerr << (allow_path.empty() ? std::string("no allowance given (--allow)") : allow_path + ": cannot read")
              << "\n";
    return false;
  }
  std::vector<q::Problem> problems;
  out.allowed = q::parse_allowance(text, problems);
  for (auto& p : q::check_allowance(out.allowed, *out.speller)) problems.push_back(std::move(p));
  for (const auto& p : problems) std::cerr << allow_path << ":" << p.line << ": " << p.text << "\n";
  return problems.empty();
}

int check(const std::string& path, const std::vector<int>& odd, const Dictionary& d) {
  std::string text;
  if (!read_file(path, text)) {
    std::cerr << path << ": cannot read\n";
    return 1;
  }
  q::Spelling spelling = d.spelling();
  auto problems = q::check_levels(text, odd, &spelling);
  for (const auto& p : problems) std::cerr << path << ":" << p.line << ": " << p.text << "\n";
  if (!problems.empty()) {
    std::cerr << problems.size() << " problem(s)\n";
    return 1;
  }
  std::vector<q::Problem> none;
  std::cout << path << ": " << q::parse_levels(text, none).size() << " levels, all rules hold\n";
  return 0;
}

int import(const std::vector<std::string>& paths, const Dictionary& d) {
  std::cout << q::kLevelHeader << "\n";
  int status = 0;
  for (const auto& path : paths) {
    std::string text;
    if (!read_file(path, text)) {
      std::cerr << path << ": cannot read\n";
      return 1;
    }
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
      if (line.back() == '\t') f.emplace_back();
      std::string units;
      if (f.size() != 4 || !q::thai_to_units(f[1], units)) {
        std::cerr << path << ":" << n << ": cannot import this line\n";
        status = 1;
        continue;
      }
      q::Spelling spelling = d.spelling();
      std::vector<std::string> faults;
      for (const std::string& fault : q::answer_spelling(f[1], spelling)) faults.push_back("Thai answer: " + fault);
      std::istringstream clues(f[3]);
      for (std::string clue; std::getline(clues, clue, '#');) {
        for (const std::string& fault : q::clue_faults(clue, &spelling)) faults.push_back("clue \"" + clue + "\": " + fault);
        if (std::string leak = q::clue_leak(q::thai_units(units), clue, *d.speller, d.function_words); !leak.empty())
          faults.push_back("clue \"" + clue + "\" gives away " + leak);
      }
      if (!faults.empty()) {
        for (const auto& fault : faults) std::cerr << path << ":" << n << ": " << fault << "\n";
        status = 1;
        continue;
      }
      std::cout << f[0] << '\t' << units << '\t' << f[2] << '\t' << f[3] << '\n';
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "generate") return generate(a[1], a[2]);
  if (a.size() >= 2 && (a[0] == "check" || a[0] == "import")) {
    std::vector<int> odd;
    std::vector<std::string> files;
    ListPaths paths;
    for (std::size_t i = 1; i < a.size(); ++i) {
      bool has_value = i + 1 < a.size();
      if (a[i] == "--dict" && has_value) {
        paths.dict = a[++i];
      } else if (a[i] == "--allow" && has_value) {
        paths.allow = a[++i];
      } else if (a[i] == "--function-words" && has_value) {
        paths.function_words = a[++i];
      } else if (a[i] == "--misspellings" && has_value) {
        paths.misspellings = a[++i];
      } else if (a[i] == "--odd-unit" && has_value && a[0] == "check") {
        const std::string& v = a[++i];
        int level = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), level);
        if (ec != std::errc() || p != v.data() + v.size()) {
          std::cerr << "check: --odd-unit takes a level number, not " << v << "\n";
          return 2;
        }
        odd.push_back(level);
      } else if (a[i].rfind("--", 0) == 0) {
        std::cerr << a[0] << ": unknown argument " << a[i] << "\n";
        return 2;
      } else {
        files.push_back(a[i]);
      }
    }
    if (files.empty() || (a[0] == "check" && files.size() != 1)) {
      std::cerr << a[0] << ": " << (a[0] == "check" ? "one levels file" : "at least one batch file") << " needed\n";
      return 2;
    }
    Dictionary d;
    if (!load_dictionary(paths, d)) return 1;
    return a[0] == "check" ? check(files[0], odd, d) : import(files, d);
  }
  std::cerr << "usage: levelgen generate LEVELS.tsv OUT.cpp | check LEVELS.tsv [--odd-unit LEVEL]... [LISTS] | "
               "import [LISTS] BATCH.tsv...\n  LISTS: [--dict DICT] [--allow ALLOW.tsv] [--function-words WORDS.tsv] "
               "[--misspellings WRONG.tsv]\n";
  return 2;
}
