/*
 * Turns the level saved in the ini store into that level's answer or clues, and supplies random
 * filler units for the board. The game_lv lookups fetch the stored number on each call and pass it
 * through Levels::find, so an unusable level becomes an empty string.
 */
#include "content/levels.h"

#include <cmath>

#include "runtime/game.h"
#include "store/save_store.h"

namespace q {

const std::string_view kFillerThai[kFillerCount] = {
    "ก", "ข", "ค", "จ", "ง", "ว", "ท", "ด", "ต", "แ", "า", "ส", "อ", "ห", "พ", "ถ้", "ล", "เ", "ช",
    "า", "ไ", "ำ", "ล", "รี", "กิ", "ญ้", "พ่", "รู", "ฬ", "บ้", "ผ", "ๆ", "ลิ", "พั", "เ", "ฤ", "ว่", "ผึ้"};
const std::string_view kFillerEnglish[kFillerCount] = {
    "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d", "f", "g", "h", "j", "k", "l", "z", "x",
    "c", "v", "b", "n", "m", "q", "t", "y", "i", "d", "f", "g", "m", "n", "w", "z", "x", "c", "b"};

const Levels& Levels::compiled() {
  static const Levels table(compiled_levels());
  return table;
}

const Level* Levels::find(double level) const {
  // The negated test also rejects NaN, and infinity fails the size test. Everything must be
  // checked before the cast, since converting an out-of-range double is undefined.
  if (!(level >= 0) || level != std::floor(level) || level >= double(rows_.size())) return nullptr;
  return &rows_[std::size_t(level)];
}

namespace {
bool is_thai(const Game& g) { return g.globals().land == "th"; }
}  // namespace

std::string game_lv(Game& g, const Levels& t) {
  const Level* l = t.find(getlv(g.ini()));
  return l ? std::string(l->th) : std::string();
}

std::string game_lv_eng(Game& g, const Levels& t) {
  const Level* l = t.find(getlv_en(g.ini()));
  return l ? std::string(l->en) : std::string();
}

std::string game_lvquz(Game& g, const Levels& t) {
  const Level* l = t.find(is_thai(g) ? getlv(g.ini()) : getlv_en(g.ini()));
  return l ? std::string(l->clues) : std::string();
}

std::string randomkey(Game& g) {
  // Repeated entries weight the draw: "t" sits at indices 2 and 25, so it comes up in 2 of 37
  // draws, "e" in 1.
  int r = g.random().irandom(kFillerDrawn - 1);
  return std::string(is_thai(g) ? kFillerThai[r] : kFillerEnglish[r]);
}

}  // namespace q
