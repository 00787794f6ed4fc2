/*
 * Reads the two HTTP time-outs from text settings, each falling back on its own to the default
 * that HttpLimits starts with.
 */
#include "runtime/http_settings.h"

#include <charconv>

namespace q {
namespace {
long setting_ms(const Settings& s, const char* key, long fallback) {
  const std::string& v = s.get(key);
  long ms = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
  // The whole value must parse, so "500ms", "0" and an empty text keep the fallback.
  return ec == std::errc() && p == v.data() + v.size() && ms > 0 ? ms : fallback;
}
}  // namespace

HttpLimits http_limits(const Settings& s) {
  HttpLimits l;
  l.connect_timeout_ms = setting_ms(s, "http_connect_timeout_ms", l.connect_timeout_ms);
  l.total_timeout_ms = setting_ms(s, "http_timeout_ms", l.total_timeout_ms);
  return l;
}

}  // namespace q
