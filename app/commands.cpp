/*
 * Turns one line of driver text into a call on a registered command, or into a CommandError that
 * says what would have been accepted. run_command splits the line, finds the command by its first
 * word, scores its forms with fit and keeps the best one. The a|b choices are checked last, before
 * the command's own function gets a CommandLine to read its arguments from.
 */
#include "app/commands.h"

#include <charconv>
#include <sstream>

namespace q {
namespace {
std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Needs a non-empty word, which is all split yields. A word with a bar is left to choice, so a
// wrong option gets its own error from check_choices instead of making the form unfit.
bool literal(const std::string& t) { return t[0] >= 'a' && t[0] <= 'z' && t.find('|') == std::string::npos; }
bool choice(const std::string& t) { return t.find('|') != std::string::npos; }
bool optional(const std::string& t) { return t[0] == '['; }
bool takes_rest(const std::vector<std::string>& form, std::size_t i) {
  return i + 1 == form.size() && (form[i] == "TEXT" || form[i] == "NAME" || form[i] == "BODY");
}

// "a, b or c"
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  return out;
}

// How many of the form's words the arguments match, or -1 when they do not fit it.
int fit(const std::vector<std::string>& form, const std::vector<std::string>& w) {
  // A trailing rest word counts in neither total, so it may match nothing. For "add WORD [WORD]",
  // fixed is 2 and optionals 1: two or three arguments fit.
  std::size_t fixed = 0, optionals = 0, args = w.size() - 1;
  bool rest = false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (takes_rest(form, i)) rest = true;
    else if (optional(form[i])) ++optionals;
    else ++fixed;
  }
  if (args < fixed || (!rest && args > fixed + optionals)) return -1;
  int matched = 0;
  for (std::size_t i = 0; i < form.size() && i < args; ++i) {
    if (!literal(form[i])) continue;
    if (w[i + 1] != form[i]) return -1;
    ++matched;
  }
  return matched;
}

// The word at a choice must be one of its words.
void check_choices(const std::vector<std::string>& form, const std::vector<std::string>& w) {
  std::string where = w[0];
  for (std::size_t i = 0; i < form.size() && i + 1 < w.size(); ++i) {
    if (literal(form[i])) where += " " + form[i];
    if (!choice(form[i])) continue;
    std::vector<std::string> options;
    std::istringstream in(form[i]);
    for (std::string o; std::getline(in, o, '|');) options.push_back(o);
    bool known = false;
    for (const auto& o : options) known = known || o == w[i + 1];
    if (!known) throw CommandError(where + ": " + listed(options));
  }
}

const Command* find(const std::string& name) {
  // The game's table comes first, so it wins if both hold a name.
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table)
      if (name == c.name) return &c;
  return nullptr;
}
}  // namespace

// Keeps references to line and forms, so both must outlive the object.
CommandLine::CommandLine(const std::string& line, std::vector<std::string> words, const std::vector<const char*>& forms)
    : line_(line), words_(std::move(words)), forms_(forms) {}

long long CommandLine::integer(std::size_t i, const char* what) const {
  const std::string& s = words_[i];
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the word: 12x, +5 and values too big for long long are refused.
  if (ec != std::errc() || p != s.data() + s.size()) throw CommandError(std::string("bad ") + what + ": " + s);
  return v;
}

double CommandLine::real(std::size_t i, const char* what) const {
  const std::string& s = words_[i];
  try {
    std::size_t used = 0;
    double v = std::stod(s, &used);
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  throw CommandError(std::string("bad ") + what + ": " + s);
}

std::string CommandLine::rest(int n) const {
  std::size_t at = 0;
  auto space = [](char ch) { return ch == ' ' || ch == '\t'; };
  for (int i = 0; i < n; ++i) {
    while (at < line_.size() && space(line_[at])) ++at;
    while (at < line_.size() && !space(line_[at])) ++at;
  }
  // Skips just one separator, so "say  hi" with n = 1 gives " hi".
  return at < line_.size() ? line_.substr(at + 1) : "";
}

CommandError CommandLine::usage() const {
  if (forms_.size() < 2) return CommandError(words_[0] + ": wrong number of arguments");
  return CommandError(words_[0] + ": " + listed({forms_.begin(), forms_.end()}));
}

bool run_command(const std::string& raw, CommandContext& c) {
  std::string line = raw;
  // split drops a carriage return as white space, but rest() reads the line itself and would pass
  // it on.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  auto w = split(line);
  if (w.empty() || w[0][0] == '#') return true;
  const Command* command = find(w[0]);
  if (!command) throw CommandError("unknown command " + w[0]);
  std::vector<std::string> best;
  int most = -1;
  for (const char* f : command->forms) {
    auto form = split(f);
    // Strictly greater, so the form listed first wins a tie. An empty form fits a bare command
    // with score 0.
    if (int n = fit(form, w); n > most) most = n, best = std::move(form);
  }
  if (most < 0) throw CommandLine(line, w, command->forms).usage();
  check_choices(best, w);
  command->run(c, CommandLine(line, std::move(w), command->forms));
  return !c.quit;
}

}  // namespace q
