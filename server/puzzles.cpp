#include "server/puzzles.h"

namespace q::server {
namespace {
// Tabs and line ends are dropped when a puzzle is stored; "#" joins the clues of a line.
std::string field(const std::string& s, bool clue) {
  std::string o;
  for (char c : s) {
    if (c == '\t' || c == '\n' || c == '\r') o += ' ';
    else if (clue && c == '#') o += ' ';
    else o += c;
  }
  return o;
}
}  // namespace

std::string import_line(const Puzzle& p, std::optional<int> level) {
  bool thai = false;
  for (unsigned char c : p.answer) thai = thai || c >= 0x80;
  std::string answer = field(p.answer, false);
  std::string line = level ? std::to_string(*level) : std::string();
  line += '\t';
  line += thai ? answer : std::string();
  line += '\t';
  line += thai ? std::string() : answer;
  line += '\t';
  line += field(p.clue1, true) + "#" + field(p.clue2, true) + "#" + field(p.clue3, true);
  return line;
}

}  // namespace q::server
