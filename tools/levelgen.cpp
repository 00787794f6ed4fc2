// The level tool of the build: compiles content/levels.tsv into C++ tables, checks it against
// the content rules, and turns plain-spelt batches into the file's "-" unit form.
//   levelgen generate LEVELS.tsv OUT.cpp
//   levelgen check LEVELS.tsv [--odd-unit LEVEL]...
//   levelgen import BATCH.tsv... > LEVELS.tsv   (level, plain Thai, English, clues)
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/level_rules.h"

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

int check(const std::string& path, const std::vector<int>& odd) {
  std::string text;
  if (!read_file(path, text)) {
    std::cerr << path << ": cannot read\n";
    return 1;
  }
  auto problems = q::check_levels(text, odd);
  for (const auto& p : problems) std::cerr << path << ":" << p.line << ": " << p.text << "\n";
  if (!problems.empty()) {
    std::cerr << problems.size() << " problem(s)\n";
    return 1;
  }
  std::vector<q::Problem> none;
  std::cout << path << ": " << q::parse_levels(text, none).size() << " levels, all rules hold\n";
  return 0;
}

int import(const std::vector<std::string>& paths) {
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
      std::cout << f[0] << '\t' << units << '\t' << f[2] << '\t' << f[3] << '\n';
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "generate") return generate(a[1], a[2]);
  if (a.size() >= 2 && a[0] == "check") {
    std::vector<int> odd;
    for (std::size_t i = 2; i < a.size(); ++i) {
      if (a[i] != "--odd-unit" || i + 1 >= a.size()) {
        std::cerr << "check: unknown argument " << a[i] << "\n";
        return 2;
      }
      const std::string& v = a[++i];
      int level = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), level);
      if (ec != std::errc() || p != v.data() + v.size()) {
        std::cerr << "check: --odd-unit takes a level number, not " << v << "\n";
        return 2;
      }
      odd.push_back(level);
    }
    return check(a[1], odd);
  }
  if (a.size() >= 2 && a[0] == "import") return import({a.begin() + 1, a.end()});
  std::cerr << "usage: levelgen generate LEVELS.tsv OUT.cpp | check LEVELS.tsv [--odd-unit LEVEL]... | "
               "import BATCH.tsv...\n";
  return 2;
}
