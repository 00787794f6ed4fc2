// The puzzle's screens and objects, as the screen catalog composes them.
#pragma once
#include "content/levels.h"
#include "runtime/catalog.h"

namespace q {

void add_puzzle_objects(Catalog& c);
// The same kinds, playing from another level table (tests, benchmarks); it must outlive c.
void add_puzzle_objects(Catalog& c, const Levels& levels);
Room make_room0();  // the game screen
Room make_room3();  // the last-level screen

}  // namespace q
