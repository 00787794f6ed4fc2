// UTF-8 checks for text from outside the game (files, replies): well-formed means no
// overlong forms, no surrogates and nothing past U+10FFFF.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace q {

// Length of the well-formed sequence at s[i], or 0 when there is none.
std::size_t utf8_length(std::string_view s, std::size_t i);
bool valid_utf8(std::string_view s);
// The text with each byte that starts no well-formed sequence written as U+FFFD.
std::string utf8_scrub(std::string_view s);
void append_utf8(std::string& out, char32_t c);

}  // namespace q
