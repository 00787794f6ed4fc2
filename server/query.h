// Reading what the game sends: its raw request target, percent escapes, strict Base64 and
// UTF-8, and the cleaning of stored text. No sockets; the fuzz target drives these directly.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace q::server {

struct Target {
  std::string path;                           // as sent, never decoded
  std::map<std::string, std::string> params;  // keys and values percent-decoded
  std::string keys;                           // the query with its values dropped, for the log
};

// "%XX" becomes its byte; "+" stays "+". A lone or malformed "%" is refused.
std::optional<std::string> percent_decode(std::string_view s);

// Splits at "?", then "&", then the first "=" of each pair. Refuses a repeated key or a
// malformed escape: a parser that picked one of two values would let a cheat hide one.
std::optional<Target> parse_target(std::string_view target);

// Standard alphabet, "=" padding, and only the canonical form of each value.
std::optional<std::string> base64_decode_strict(std::string_view text);

using q::valid_utf8;  // the game's own check

// Drops control characters (and the given ASCII characters), then keeps at most max_chars
// code points. The input must be valid UTF-8.
std::string clean_text(std::string_view s, std::size_t max_chars, std::string_view drop = {});

// A player's name as the list shows it: clean_text without "|" and ",", and also without the
// characters that break or reorder the text around it (line and paragraph separators, the
// bidi embedding, override and isolate controls, U+FEFF). The zero-width joiner stays:
// emoji need it.
std::string clean_name(std::string_view s, std::size_t max_chars);

// A Facebook id: 1 to 32 decimal digits.
bool valid_fid(std::string_view fid);

// Whole decimal digits, at most max_digits, no sign.
std::optional<int> parse_count(std::string_view s, int max_digits);

}  // namespace q::server
