// The save store's object kinds, registered with the runtime's catalog by the screen catalog.
#pragma once
#include "runtime/catalog.h"

namespace q {

void add_store_objects(Catalog& c);

}  // namespace q
