// The board builder: lays one level out on the game screen as slots and keys. Run by the
// controller's creation (puzzle/obj_control.h).
#pragma once
#include <string>
#include <vector>

namespace q {

class Game;
class obj_control;

inline constexpr int kKeys = 21;
inline constexpr int kKeyColumns = 7;

struct SlotPlace {
  double x = 0, y = 0;
  bool revealed = false;
};

// Where the slots of an answer of `numbers` units stand, and which show their unit.
std::vector<SlotPlace> slot_layout(int numbers);
// Home position of key n (0 to 20), row by row.
double key_home_x(int n);
double key_home_y(int n);

// The pool of 21 units: the answer's first units in order, then one filler draw per entry left.
template <class Filler>
std::vector<std::string> make_pool(const std::vector<std::string>& units, Filler&& filler) {
  std::vector<std::string> pool;
  pool.reserve(kKeys);
  for (int p = 0; p < kKeys; ++p) pool.push_back(p < int(units.size()) ? units[p] : filler());
  return pool;
}

// 20 swaps, not 21: entry i with a draw from 0 to 20; entry 20 moves only as a partner.
template <class Draw>
void shuffle_pool(std::vector<std::string>& pool, Draw&& draw) {
  for (int i = 0; i < kKeys - 1; ++i) std::swap(pool[i], pool[draw(kKeys - 1)]);
}

void control_game_th(Game& g, obj_control& c);
void control_game_en(Game& g, obj_control& c);

}  // namespace q
