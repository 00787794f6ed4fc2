// The level tables and the filler letters, as the board builder and the clue panel read them.
// The rows are compiled in from content/levels.tsv (content/content.cmake); tests may hand the
// puzzle objects a table of their own.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "content/level_rules.h"

namespace q {

class Game;

// One level: the Thai answer in its "-" unit form, the English answer as written ("" from
// level 815 on) and the three clues joined by "#".
struct Level {
  std::string_view th, en, clues;
};

std::span<const Level> compiled_levels();  // generated

class Levels {
 public:
  constexpr explicit Levels(std::span<const Level> rows) : rows_(rows) {}
  static const Levels& compiled();
  // The row of a stored level, or nullptr for one the table does not hold (negative, not
  // whole, or past its end): such a level has no answer and no clues.
  const Level* find(double level) const;
  std::size_t size() const { return rows_.size(); }

 private:
  std::span<const Level> rows_;
};

// The lookups of the game, each reading the stored level at the call; "" for a level the
// table does not hold.
std::string game_lv(Game& g, const Levels& t);      // Thai answer of getlv
std::string game_lv_eng(Game& g, const Levels& t);  // English answer of getlv_en, as written
std::string game_lvquz(Game& g, const Levels& t);   // clues of the level in play of `land`
// One filler unit of the current language, indices 0 to 36 alike.
std::string randomkey(Game& g);

inline constexpr int kFillerCount = 38;
inline constexpr int kFillerDrawn = 37;  // the last entry of each list is never drawn
extern const std::string_view kFillerThai[kFillerCount];
extern const std::string_view kFillerEnglish[kFillerCount];

}  // namespace q
