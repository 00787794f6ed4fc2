#include "store/object9.h"

#include "runtime/game.h"
#include "store/save_store.h"

namespace q {

void object9::on_press(Game&) { alpha = 0.8; }

void object9::on_global_release(Game&) {
  alpha = 1;
  scale = 1;
}

void object9::on_release(Game& g) {
  g.play_sound("sound0");
  IniStore& s = g.ini();
  // "lv" 0 cannot tell a new store from an unsolved first level: both get the first-run values.
  std::vector<std::pair<std::string, double>> writes;
  if (save_read(s, "lv", 0) == 0) writes = {{"lv", 0}, {"gold", 500}, {"sound", 1}};
  if (save_read(s, "lv_en", 0) == 0) writes.emplace_back("lv_en", 0);
  if (!writes.empty()) s.write_all(kSaveFile, kSaveSection, writes);
  g.goto_next_room();
}

}  // namespace q
