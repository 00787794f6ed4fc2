/*
 * Turns text into printable ASCII and sends log lines to standard error, one at a time or in
 * batches.
 */
#include "server/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace q::server {

void append_escaped(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  // As a signed char, a byte from 0x80 up would be negative and index outside kHex; a newline
  // becomes \x0A.
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

std::string escape_for_log(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_escaped(out, s);
  return out;
}

void log_line(std::string_view text) {
  std::string line = escape_for_log(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void LogBatch::add(std::string_view line) {
  if (!pending_.empty() && pending_.size() + line.size() > kWriteLimit) flush();
  pending_.append(line);
}

void LogBatch::flush() {
  std::size_t done = 0;
  // A write may take only part of the bytes, so the next one continues from there.
  while (done < pending_.size()) {
    ssize_t n = ::write(STDERR_FILENO, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to log to: the lines are dropped, as fwrite would
    done += std::size_t(n);
  }
  pending_.clear();
}

}  // namespace q::server
