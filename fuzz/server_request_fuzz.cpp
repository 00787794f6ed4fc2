// The score server's request handling without a socket: any bytes as a request target,
// through parsing, percent and Base64 decoding, the UTF-8 checks, validation and storage.
#include <cstdint>
#include <string>

#include "fuzz/fuzz.h"
#include "platform/base64.h"
#include "server/query.h"
#include "server/service.h"

namespace {
using namespace q::server;

Service& service() {
  static Service* s = [] {
    Config c = default_config();
    c.score_rate = c.puzzle_rate = c.address_rate = 1000000;
    return new Service(c, open_sqlite(":memory:"));
  }();
  return *s;
}
}  // namespace

FUZZ_TARGET {
  std::string raw(reinterpret_cast<const char*>(data), size);
  if (auto t = parse_target(raw)) {
    for (const auto& [key, value] : t->params) {
      if (auto bytes = base64_decode_strict(value)) {
        FUZZ_CHECK(q::base64_encode(*bytes) == value);
        if (valid_utf8(*bytes)) {
          std::string name = clean_text(*bytes, kMaxName, "|,");
          FUZZ_CHECK(valid_utf8(name));
          FUZZ_CHECK(name.find('|') == std::string::npos && name.find(',') == std::string::npos);
        }
      }
    }
  }
  // The text itself, as a name would arrive once decoded.
  if (valid_utf8(raw)) FUZZ_CHECK(valid_utf8(clean_text(raw, kMaxClue)));
  Request req;
  req.target = raw;
  req.address = "127.0.0.1";
  static std::int64_t now = 0;
  req.now_ms = ++now;
  Response r = service().handle(req);
  FUZZ_CHECK(r.status >= 200 && r.status < 600);
  if (r.status == 200 && r.content_type.rfind("text/plain", 0) == 0) FUZZ_CHECK(valid_utf8(r.text()));
  return 0;
}
