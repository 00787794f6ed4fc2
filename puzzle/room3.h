// The last-level screen: a congratulation and the way home.
#pragma once
#include "runtime/object.h"

namespace q {

// The trophy and the words of the congratulation.
class obj_congrats : public Object {
 public:
  static constexpr const char* kName = "obj_congrats";
  obj_congrats() { sprite = "spr_trophy"; image_speed = 0; depth = 0; }
  void on_draw(Game& g) override;
};

// Back to room1, on a release over it.
class btn_room3_home : public Object {
 public:
  static constexpr const char* kName = "btn_room3_home";
  btn_room3_home() { sprite = "spr_room3_home"; image_speed = 0; depth = 0; }
  void on_press(Game&) override { alpha = 0.8; }
  void on_global_release(Game&) override { alpha = 1; }
  void on_release(Game& g) override;
  void on_draw(Game& g) override;
};

}  // namespace q
