// Base64 with the RFC 4648 standard alphabet and padding, over the bytes of UTF-8 text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace q {

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace q
