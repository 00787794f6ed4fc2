// The puzzle's screens and objects, as the screen catalog composes them.
#pragma once
#include "runtime/catalog.h"

namespace q {

void add_puzzle_objects(Catalog& c);
Room make_room0();  // the game screen
Room make_room3();  // the last-level screen

}  // namespace q
