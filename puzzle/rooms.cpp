#include "puzzle/rooms.h"

namespace q {

void add_puzzle_objects(Catalog&) {}
Room make_room0() { return {"room0", {}, nullptr}; }
Room make_room3() { return {"room3", {}, nullptr}; }

}  // namespace q
