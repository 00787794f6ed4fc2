/*
 * Turns a level's answer into slots and keys on the screen. build cuts the units to the board
 * size, makes the pool, creates the slots from slot_layout, then shuffles the pool and creates the
 * keys from it. The slots must come before the shuffle, because only then do the pool's first
 * entries stand in answer order. Pointers to the created objects go into the controller, where
 * index k is answer unit k for slots and grid position n for keys.
 */
#include "puzzle/board.h"

#include "content/levels.h"
#include "puzzle/obj_control.h"
#include "puzzle/tiles.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {
namespace {
constexpr double kSlotStep = 75, kSlotLeft = 55;
constexpr double kOneRowY = 350, kRow0Y = 355, kRow1Y = 435;
constexpr int kRowSlots = 8;
constexpr double kKeyLeft = 45, kKeyTop = 770, kKeyStepX = 75, kKeyStepY = 80;

// Gives the first column to reveal; slot_layout then reveals every second one. With 5 units the
// start is 1, so columns 1 and 3 show; with 4 it is 2, so only column 2 shows; with 1 unit, column
// 1 does not exist and nothing shows.
int reveal_start(int numbers) {
  if (numbers < 3) return 1;
  if (numbers <= 4) return 2;
  if (numbers <= 14) return 1;
  return 0;
}

void build(Game& g, obj_control& c, double level, std::vector<std::string> units) {
  // Past the content, or a level without an answer in this language: nothing to play.
  if (level == kLastLevel || units.empty()) g.goto_room("room3");
  // The board has 16 slots; a longer answer is played on its first 16 units.
  if (units.size() > kBoardSlots) units.resize(kBoardSlots);
  c.numbers = int(units.size());

  c.array = make_pool(units, [&] { return randomkey(g); });
  c.aws.clear();
  for (const SlotPlace& p : slot_layout(c.numbers)) {
    auto& slot = g.create<obj_aws>(p.x, p.y);
    const std::string& unit = c.array[c.aws.size()];
    if (p.revealed) {
      slot.txt = unit;
      // Marks the slot as taken so that no key lands in it. Its key and keyword both stay empty,
      // so they match and the solve test passes over it.
      slot.on = 1;
      slot.sprite = "sprite0";
    } else {
      slot.key = unit;
    }
    c.aws.push_back(&slot);
  }
  shuffle_pool(c.array, [&](int n) { return g.random().irandom(n); });
  c.show.clear();
  for (int n = 0; n < kKeys; ++n) {
    auto& key = g.create<obj_key>(key_home_x(n), key_home_y(n));
    key.key = c.array[n];
    key.on = 0;
    c.show.push_back(&key);
  }
}
}  // namespace

std::vector<SlotPlace> slot_layout(int numbers) {
  std::vector<SlotPlace> out;
  int show_kk = reveal_start(numbers);
  auto place = [&](double x, double y, int c) {
    bool revealed = c == show_kk;
    if (revealed) show_kk += 2;
    out.push_back({x, y, revealed});
  };
  if (numbers < kRowSlots) {
    // Half a step of indent per missing slot centres the row: 5 units start at 55 + 75 * 3 / 2 =
    // 167.5.
    for (int c = 0; c < numbers; ++c) place(kSlotLeft + kSlotStep * (kRowSlots - numbers) / 2 + kSlotStep * c, kOneRowY, c);
    return out;
  }
  // The cursor runs on into row 1 without a reset, past its last column: row 1 shows nothing.
  for (int row = 0; row < 2; ++row)
    for (int c = 0; c < kRowSlots && kRowSlots * row + c < numbers; ++c) {
      // Row 1 is centred by its own count: 11 units leave 3 there, so it starts at 55 + 75 * 5 / 2
      // = 242.5.
      double left = row == 0 ? kSlotLeft : kSlotLeft + kSlotStep * (2 * kRowSlots - numbers) / 2;
      place(left + kSlotStep * c, row == 0 ? kRow0Y : kRow1Y, c);
    }
  return out;
}

double key_home_x(int n) { return kKeyLeft + kKeyStepX * (n % kKeyColumns); }
double key_home_y(int n) { return kKeyTop + kKeyStepY * (n / kKeyColumns); }

void control_game_th(Game& g, obj_control& c) { build(g, c, getlv(g.ini()), thai_units(game_lv(g, c.levels()))); }

void control_game_en(Game& g, obj_control& c) {
  build(g, c, getlv_en(g.ini()), english_units(game_lv_eng(g, c.levels())));
}

}  // namespace q
