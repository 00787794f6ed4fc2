// The whole game as data: every object kind and every screen in the screen order.
#pragma once
#include "runtime/catalog.h"

namespace q {

Catalog game_catalog();

// The screens' own object kinds; every other folder declares its own in its own header.
void add_screen_objects(Catalog& c);

}  // namespace q
