#include "server/log.h"

#include <cstdio>

namespace q::server {

std::string escape_for_log(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void log_line(std::string_view text) {
  std::string line = escape_for_log(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace q::server
