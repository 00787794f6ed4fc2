// The server's log on standard error: one line a write, so lines from several threads never
// interleave, and escaped, so nothing a client sent can forge or reverse a line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace q::server {

// Every byte outside printable ASCII, and the backslash, as \xHH.
std::string escape_for_log(std::string_view s);
// The same, appended to `out`.
void append_escaped(std::string& out, std::string_view s);

// Writes `text`, escaped, and a newline.
void log_line(std::string_view text);

// Lines gathered on one thread and written together: a busy server's request log then costs
// a system call a batch rather than one a request. Each write holds whole lines and stays
// within what a pipe writes in one piece, so lines from several threads never interleave.
class LogBatch {
 public:
  static constexpr std::size_t kWriteLimit = 4096;
  // One line, escaped and ending in '\n'; what was gathered is written first when the line
  // would not fit beside it.
  void add(std::string_view line);
  void flush();
  bool empty() const { return pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace q::server
