// Small helpers shared by the screens' tests: objects by name, moving the game by name, and
// the events and draw calls of the last frame.
#pragma once
#include <string>
#include <vector>

#include "../harness.h"

namespace q::test {

inline std::vector<Object*> named(Game& g, const std::string& name) {
  std::vector<Object*> out;
  for (Object* o : g.objects())
    if (o->name() == name) out.push_back(o);
  return out;
}

inline Object& the(Game& g, const std::string& name) {
  auto v = named(g, name);
  if (v.size() != 1) throw std::runtime_error(std::to_string(v.size()) + " " + name + " on " + g.room());
  return *v.front();
}

// Moves as the driver's `goto` does, then draws one frame of the new screen.
inline void enter(Harness& h, const std::string& room) {
  h.game().script([&] { h.game().goto_room(room); });
  h.run_frames(1);
}

inline int sounds(Harness& h, const std::string& name) {
  int n = 0;
  for (const auto& e : h.log().events()) n += e.contains("sound") && e["sound"] == name;
  return n;
}

inline const DrawCall* text_drawn(Harness& h, const std::string& text, Color color) {
  for (const DrawCall* c : h.platform().renderer.texts())
    if (c->text == text && c->style.color == color) return c;
  return nullptr;
}

inline void save(Harness& h, const std::string& ini) {
  h.files().files["save.ini"] = ini;
  h.ini().forget();
}

}  // namespace q::test
