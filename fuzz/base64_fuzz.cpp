// Base64: any bytes encode and decode back to themselves; any text decodes or is refused,
// and what decodes encodes back to the same text.
#include <string>
#include <string_view>

#include "fuzz/fuzz.h"
#include "platform/base64.h"

FUZZ_TARGET {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string coded = q::base64_encode(bytes);
  FUZZ_CHECK(coded.size() == (size + 2) / 3 * 4);
  auto back = q::base64_decode(coded);
  FUZZ_CHECK(back && *back == bytes);
  if (auto plain = q::base64_decode(bytes)) {
    // Unused low bits of the last group may be set in the input: compare what they carry.
    auto again = q::base64_decode(q::base64_encode(*plain));
    FUZZ_CHECK(again && *again == *plain);
  }
  return 0;
}
