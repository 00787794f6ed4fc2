/*
 * Holds lookups by name: object factories come from a map, while rooms are found by walking a
 * vector whose order decides which room follows which.
 */
#include "runtime/catalog.h"

namespace q {

void Catalog::set_room(Room room) {
  // Replacing keeps the room's address, whereas add_room may reallocate the vector and leave
  // earlier Room pointers dangling.
  if (Room* r = mutable_room(room.name))
    *r = std::move(room);
  else
    add_room(std::move(room));
}

std::unique_ptr<Object> Catalog::make(const std::string& name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

const Room* Catalog::room(const std::string& name) const {
  for (const auto& r : rooms_)
    if (r.name == name) return &r;
  return nullptr;
}

Room* Catalog::mutable_room(const std::string& name) {
  for (auto& r : rooms_)
    if (r.name == name) return &r;
  return nullptr;
}

const Room* Catalog::room_after(const std::string& name) const {
  for (std::size_t i = 0; i + 1 < rooms_.size(); ++i)
    if (rooms_[i].name == name) return &rooms_[i + 1];
  return nullptr;
}

}  // namespace q
