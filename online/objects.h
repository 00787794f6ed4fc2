// The online folder's objects: sign-in, the ranking lists, the score submission and the
// puzzle form. Registered with the game's catalog by screens/catalog.cpp.
#pragma once
#include "runtime/catalog.h"

namespace q {

void add_online_objects(Catalog& c);

}  // namespace q
