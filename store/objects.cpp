/*
 * Registers the start button's class with the catalog it is given.
 */
#include "store/objects.h"

#include "store/object9.h"

namespace q {

void add_store_objects(Catalog& c) { c.add_object<object9>(); }

}  // namespace q
