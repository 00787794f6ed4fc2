// Reaching the outreach objects as a player does: on their screens, through the menu, by the
// back key, and the addresses and events they leave.
#pragma once
#include <string>
#include <vector>

#include "../screens/screens_util.h"
#include "screens/menu.h"
#include "store/object9.h"
#include "store/save_store.h"

namespace q::test {

// A launched game past the start button: the first-run values are in the store.
inline void started(Harness& h) {
  h.launch_to("room1");
  h.tap(*h.game().find<object9>());
}

inline std::vector<std::string> opened(Harness& h) {
  std::vector<std::string> out;
  for (const auto& e : h.log().events())
    if (e.contains("open")) out.push_back(e["open"]);
  return out;
}

inline std::vector<std::string> messages(Harness& h) {
  std::vector<std::string> out;
  for (const auto& e : h.log().events())
    if (e.contains("message")) out.push_back(e["message"]);
  return out;
}

inline int natives(Harness& h) { return h.log().count("native"); }

// Opens the menu on the current screen and waits until its objects have appeared.
inline void open_menu(Harness& h) {
  h.tap(the(h.game(), "obj_menu"));
  h.run_frames(obj_menu::kDelay);
}

// Answers the open native question as the player's tap would, and runs the reply's frame.
inline void answer(Harness& h, int result) {
  if (!h.game().dialogs().answer_native(result)) throw std::runtime_error("no native question is open");
  h.run_frames(1);
}

}  // namespace q::test
