// The start button: on a release over it, writes the first-run values and moves on to the
// next screen of the order.
#pragma once
#include "runtime/object.h"

namespace q {

class object9 : public Object {
 public:
  static constexpr const char* kName = "object9";
  object9() { sprite = "spr_start"; image_speed = 0; }
  void on_press(Game& g) override;
  void on_global_release(Game& g) override;
  void on_release(Game& g) override;
};

}  // namespace q
