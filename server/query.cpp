// Hand-written: form decoders turn "+" into a space, which would corrupt the raw Base64 the
// game sends. The UTF-8 checks are the game's own (platform/utf8.h).
#include "server/query.h"

#include <cstdint>

#include "platform/base64.h"

namespace q::server {
namespace {
// Gives -1 for a character that is not a hex digit, which the caller must test before combining
// digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be present: "%4" has size 2 and is refused, while "%41" passes and gives 4
    // * 16 + 1 = 65, "A".
    if (i + 2 >= s.size()) return std::nullopt;
    int h = hex_value(s[i + 1]), l = hex_value(s[i + 2]);
    if (h < 0 || l < 0) return std::nullopt;
    out += char(h * 16 + l);
    i += 2;
  }
  return out;
}

std::optional<Target> parse_target(std::string_view target) {
  Target t;
  auto q = target.find('?');
  t.path = std::string(target.substr(0, q));
  if (t.path.empty() || t.path[0] != '/') return std::nullopt;
  t.keys = t.path;
  if (q == std::string_view::npos) return t;
  std::string_view query = target.substr(q + 1);
  t.keys += '?';
  bool first = true;
  while (true) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // Empty pairs, as in "?&a=1&", are skipped rather than refused.
    if (!pair.empty()) {
      auto eq = pair.find('=');
      auto key = percent_decode(pair.substr(0, eq));
      auto value = percent_decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
      if (!key || !value) return std::nullopt;
      // Keys are compared after decoding, so "a=1&%61=2" counts as a repeat and is refused.
      if (!t.params.emplace(*key, std::move(*value)).second) return std::nullopt;
      if (!first) t.keys += '&';
      first = false;
      // The key is added as sent, still escaped: "/top?n=5&x=1" gives "/top?n&x".
      t.keys += pair.substr(0, eq);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return t;
}

std::optional<std::string> base64_decode_strict(std::string_view text) {
  auto out = q::base64_decode(text);
  // The shared decoder lets unused low bits through ("QR==" and "QQ==" both give "A");
  // only the form the game's encoder writes is accepted.
  if (!out || q::base64_encode(*out) != text) return std::nullopt;
  return out;
}

// Only kept characters count towards the limit: "a|b" with "|" dropped and max_chars 2 gives "ab".
std::string clean_text(std::string_view s, std::size_t max_chars, std::string_view drop) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size() && chars < max_chars;) {
    std::size_t n = utf8_length(s, i);
    if (n == 0) n = 1;  // callers check validity first; never loop on a bad byte
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool control = c < 0x20 || c == 0x7F;
    // C1 controls are U+0080..U+009F, encoded C2 80..C2 9F.
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) control = true;
    // The drop list is tried on one-byte characters alone, so it cannot match part of a longer
    // sequence.
    if (!control && !(n == 1 && drop.find(char(c)) != std::string_view::npos)) {
      out.append(s.substr(i, n));
      ++chars;
    }
    i += n;
  }
  return out;
}

// Works in two passes, so characters removed in the first do not use up the length limit applied
// in the second.
std::string clean_name(std::string_view s, std::size_t max_chars) {
  std::string kept;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = utf8_length(s, i);
    if (n == 0) n = 1;
    bool drop = false;
    if (n == 3) {
      auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
      // All the characters dropped here take three bytes in UTF-8. For example, E2 80 AE gives
      // 0x2000 | 0 | 0x2E = 0x202E, which is in the first range.
      std::uint32_t cp = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
      drop = (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
    }
    if (!drop) kept.append(s.substr(i, n));
    i += n;
  }
  return clean_text(kept, max_chars, "|,");
}

// The id stays text throughout, since 32 digits would overflow a 64-bit integer.
bool valid_fid(std::string_view fid) {
  if (fid.empty() || fid.size() > 32) return false;
  for (char c : fid)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers must keep max_digits at 9 or less, as ten digits can overflow int. Leading zeros are
// accepted: "007" gives 7.
std::optional<int> parse_count(std::string_view s, int max_digits) {
  if (s.empty() || s.size() > std::size_t(max_digits)) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace q::server
