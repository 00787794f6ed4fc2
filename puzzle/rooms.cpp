#include "puzzle/rooms.h"

#include "puzzle/completion.h"
#include "puzzle/hints.h"
#include "puzzle/obj_control.h"
#include "puzzle/room3.h"
#include "puzzle/tiles.h"
#include "runtime/game.h"

namespace q {
void add_puzzle_objects(Catalog& c) { add_puzzle_objects(c, Levels::compiled()); }

void add_puzzle_objects(Catalog& c, const Levels& levels) {
  c.add_factory(obj_control::kName, [&levels] { return std::make_unique<obj_control>(levels); });
  c.add_factory(obj_text::kName, [&levels] { return std::make_unique<obj_text>(levels); });
  c.add_object<obj_key>();
  c.add_object<obj_aws>();
  c.add_object<obj_text2>();
  c.add_object<object12>();
  c.add_object<obj_backdrop>();
  c.add_object<help1>();
  c.add_object<help2>();
  c.add_object<help3>();
  c.add_object<no_gold>();
  c.add_object<btn_win>();
  c.add_object<ef_gold>();
  c.add_object<effect_goop>();
  c.add_object<object50>();
  c.add_object<obj_congrats>();
  c.add_object<btn_room3_home>();
}

// The game screen, laid out on the 640 x 1136 portrait screen: gold and toggles along the
// top, clues in the upper third, slots below them, the keyboard with the hints beside it, and
// the bottom 100 px left to the banner advert.
Room make_room0() {
  return {"room0",
          {
              {"obj_backdrop", 0, 0},
              {"object12", 488, 28},
              {"btn_lang", 568, 28},
              {"obj_control", 0, 0},
              {"obj_text", 320, 96},
              {"obj_text2", 320, 856},
              {"help1", 580, 770},
              {"help2", 580, 850},
              {"help3", 580, 930},
          },
          nullptr};
}

Room make_room3() {
  return {"room3",
          {
              {"obj_backdrop", 0, 0},
              {"effect_goop", 320, 360},
              {"object50", 320, 360},
              {"obj_congrats", 320, 360},
              {"btn_room3_home", 320, 896},
          },
          nullptr};
}

}  // namespace q
