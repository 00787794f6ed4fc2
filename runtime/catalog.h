// Everything a game is made of, declared as data: the object kinds by name, and the screens in
// their fixed order with the objects each holds and its entry code.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/renderer.h"
#include "platform/screen.h"
#include "runtime/object.h"

namespace q {

struct Placement {
  std::string object;
  double x = 0, y = 0;
};

struct Room {
  std::string name;
  std::vector<Placement> objects;          // created in this order on every entry
  std::function<void(Game&)> entry;        // runs after the objects are created
  int width = kScreenWidth, height = kScreenHeight, speed = 60;
  Color background{0x1B, 0x2A, 0x4A, 255};
};

class Catalog {
 public:
  using Factory = std::function<std::unique_ptr<Object>()>;

  // Each object class names itself: `static constexpr const char* kName = "obj_control";`
  template <class T>
  void add_object() {
    factories_[T::kName] = [] { return std::make_unique<T>(); };
  }
  void add_factory(const std::string& name, Factory f) { factories_[name] = std::move(f); }
  void add_room(Room room) { rooms_.push_back(std::move(room)); }
  // Replaces a room of the same name in place (keeps the order), or adds it.
  void set_room(Room room);

  std::unique_ptr<Object> make(const std::string& name) const;
  bool knows(const std::string& name) const { return factories_.count(name) > 0; }
  const Room* room(const std::string& name) const;
  const Room* room_after(const std::string& name) const;  // nullptr after the last
  const std::vector<Room>& rooms() const { return rooms_; }
  Room* mutable_room(const std::string& name);

 private:
  std::map<std::string, Factory> factories_;
  std::vector<Room> rooms_;
};

}  // namespace q
