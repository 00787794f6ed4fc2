// What the player's input does, on every front end alike. The front end only translates its
// events into these calls, with points already in screen pixels:
// - one finger plays, and the others are ignored until it lifts; the mouse is a touch of its
//   own while its button is held;
// - typing goes to the open sheet that takes text, else to an open text input, else to the
//   board; an input method's composition goes to the text input;
// - the game wants typed text (the keyboard, the input method) on the board, in a text input
//   and in a sheet that takes text, and not under other dialogs.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace q {

class Game;
class Overlay;

class InputRouter {
 public:
  enum class Pointer { mouse, finger };
  enum class Key { back, backspace, left, right, home, end, enter };

  // `want_text` is told each time the game starts or stops wanting typed text; at first it
  // does not want it.
  InputRouter(Game& game, const std::vector<Overlay*>& overlays, std::function<void(bool)> want_text);

  void pointer_down(Pointer p, long long id, double x, double y);
  void pointer_move(Pointer p, long long id, double x, double y);
  void pointer_up(Pointer p, long long id, double x, double y);
  // The held touch ends off the screen, so it presses nothing (focus lost, gesture taken).
  void pointer_cancel();
  void key(Key k, bool repeat);
  void text(const std::string& utf8);
  void composition(const std::string& utf8);

  bool wants_text() const;
  // Tells want_text when wants_text() has changed; after every frame.
  void follow_text();

 private:
  Overlay* typing_overlay() const;  // the open sheet that takes the keyboard, if any
  Game& game_;
  const std::vector<Overlay*>& overlays_;
  std::function<void(bool)> want_text_;
  bool mouse_down_ = false;
  bool finger_down_ = false;
  long long finger_ = 0;
  bool text_wanted_ = false;
};

}  // namespace q
