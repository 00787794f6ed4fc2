// The whole game as data: every object kind and every screen in the screen order.
#pragma once
#include <string>
#include <vector>

#include "runtime/catalog.h"

namespace q {

Catalog game_catalog();

// The art the first screen draws: its backdrop and the logo over the loading bar. A front end
// may rasterise it while its window opens; a head start only, as a frame loads what it draws.
std::vector<std::string> first_screen_art();

// The screens' own object kinds; every other folder declares its own in its own header.
void add_screen_objects(Catalog& c);

}  // namespace q
