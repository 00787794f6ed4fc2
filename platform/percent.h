// Percent-encoding for addresses: every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~)
// and the caller's `keep` becomes %XX. Used for ids from outside and for file addresses.
#pragma once
#include <string>
#include <string_view>

namespace q {

std::string percent_encode(std::string_view text, std::string_view keep = "");

}  // namespace q
