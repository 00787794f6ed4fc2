// The whole game as data: every object kind and every screen in the screen order.
#pragma once
#include "runtime/catalog.h"

namespace q {

Catalog game_catalog();

// Each folder adds its own object kinds.
void add_store_objects(Catalog& c);
void add_screen_objects(Catalog& c);

}  // namespace q
