// Ids from outside in every address that carries one: the id stays inside its own value (no
// new key, no other path or host), and decoding it gives the id back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/protocol.h"
#include "runtime/settings.h"

namespace {
// Accepts upper-case digits only, so an escape written as "%2f" gives -1 and makes decoded()
// abort.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decoded(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '%') {
      out += v[i];
      continue;
    }
    // The length test comes first because it keeps the two reads after it inside the value when an
    // escape is cut short.
    if (i + 2 >= v.size() || hex(v[i + 1]) < 0 || hex(v[i + 2]) < 0) std::abort();
    // "%2F" gives 2 * 16 + 15 = 47, the slash. The loop's own ++i then steps past the last digit.
    out += char(hex(v[i + 1]) * 16 + hex(v[i + 2]));
    i += 2;
  }
  return out;
}

// The value must be made of unreserved characters and escapes only.
void check_value(std::string_view value, std::string_view id) {
  for (char c : value) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_' || c == '~' || c == '%';
    if (!ok) std::abort();
  }
  // The character test lets "%" through, so this comparison is what catches an id whose own "%"
  // was left unescaped.
  if (decoded(value) != id) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and shared by all later ones; the expected prefixes below repeat this
  // base address.
  static const q::Settings settings = [] {
    q::Settings s;
    s.set("base_address", "http://h.example");
    return s;
  }();
  const std::string id(reinterpret_cast<const char*>(data), size);
  const std::string save_prefix = "http://h.example/app/facebookscore/save.php?fid=";
  std::string save = q::score_save_address(settings, id);
  if (save.compare(0, save_prefix.size(), save_prefix) != 0) std::abort();
  check_value(std::string_view(save).substr(save_prefix.size()), id);

  std::string name = q::score_name_address(settings, id, id, 3);
  const std::string name_prefix = "http://h.example/app/facebookscore/name.php?fid=";
  // The first match ends the id's value. An "&sCode=" left raw inside the id would match early,
  // and the shortened value would no longer decode to the id.
  std::size_t end = name.find("&sCode=");
  if (name.compare(0, name_prefix.size(), name_prefix) != 0 || end == std::string::npos) std::abort();
  check_value(std::string_view(name).substr(name_prefix.size(), end - name_prefix.size()), id);

  const std::string avatar_prefix = "http://h.example/app/facebookscore/avatar/";
  std::string avatar = q::avatar_address(settings, id);
  // The size test keeps prefix and suffix from overlapping and the unsigned length below from
  // wrapping. An empty id passes, leaving an empty value between them.
  if (avatar.compare(0, avatar_prefix.size(), avatar_prefix) != 0 || avatar.size() < avatar_prefix.size() + 4 ||
      avatar.compare(avatar.size() - 4, 4, ".png") != 0)
    std::abort();
  check_value(std::string_view(avatar).substr(avatar_prefix.size(), avatar.size() - avatar_prefix.size() - 4), id);
  return 0;
}
