// A player's avatar, drawn from their id since the server holds no photos: a symmetric
// 5 × 5 pattern in one colour from the id's hash, as a 100 × 100 PNG.
#pragma once
#include <string>
#include <string_view>

namespace q::server {

std::string identicon_png(std::string_view id);

}  // namespace q::server
