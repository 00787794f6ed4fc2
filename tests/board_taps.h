// A board solved as a player would: each open slot filled by a tap on its home key.
#pragma once
#include "puzzle/obj_control.h"
#include "puzzle/tiles.h"
#include "tests/harness.h"

namespace q::test {

inline void tap_the_answer(Harness& h, obj_control& c) {
  for (obj_aws* slot : c.aws) {
    if (slot->on != 0) continue;
    for (obj_key* k : c.show)
      if (k->on == 0 && k->key == slot->key) {
        h.tap(*k);
        break;
      }
  }
}

}  // namespace q::test
