// The filler units a board may draw, written out as the game's tables define them (the
// first 37 entries of each list; the 38th, Thai "ผึ้" and English "b", is never drawn).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

namespace q::test {

inline const std::vector<std::string> kDrawnThai = {
    "ก", "ข", "ค", "จ", "ง", "ว", "ท", "ด", "ต", "แ", "า", "ส", "อ", "ห", "พ", "ถ้", "ล", "เ", "ช",
    "า", "ไ", "ำ", "ล", "รี", "กิ", "ญ้", "พ่", "รู", "ฬ", "บ้", "ผ", "ๆ", "ลิ", "พั", "เ", "ฤ", "ว่"};
inline const std::vector<std::string> kDrawnEnglish = {
    "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d", "f", "g", "h", "j", "k", "l", "z", "x",
    "c", "v", "b", "n", "m", "q", "t", "y", "i", "d", "f", "g", "m", "n", "w", "z", "x", "c"};

inline const std::vector<std::string>& drawn_filler(const std::string& land) {
  return land == "th" ? kDrawnThai : kDrawnEnglish;
}
inline bool is_drawn_filler(const std::string& land, const std::string& unit) {
  const auto& list = drawn_filler(land);
  return std::find(list.begin(), list.end(), unit) != list.end();
}

}  // namespace q::test
