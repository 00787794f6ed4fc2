// The server's log on standard error: one line a write, so lines from several threads never
// interleave, and escaped, so nothing a client sent can forge or reverse a line.
#pragma once
#include <string>
#include <string_view>

namespace q::server {

// Every byte outside printable ASCII, and the backslash, as \xHH.
std::string escape_for_log(std::string_view s);

// Writes `text`, escaped, and a newline.
void log_line(std::string_view text);

}  // namespace q::server
