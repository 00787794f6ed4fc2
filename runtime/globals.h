// The globals of one run, by the game's own names. Owned by the Game; none is saved.
#pragma once
#include <string>

namespace q {

struct Globals {
  std::string land = "en";  // "th" Thai; anything else English
  int adspop = 1;           // completed levels since launch, plus one
  std::string fac_id;       // Facebook id of the signed-in player
  std::string name;         // Facebook name of the signed-in player
  int Auth = 0;             // 1 once a sign-in check saw the login authorised
  int page = 0;             // page of the level map shown, 0 to 9
  int ef = 0;               // 1 once the completion banner is released
  int checksf = 0;          // 1 once the map's highlight is placed on the page shown
  std::string textquiz;     // the player's puzzle: its answer and three clues
  std::string bi1quiz, bi2quiz, bi3quiz;
};

}  // namespace q
