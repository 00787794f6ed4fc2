/*
 * Turns front-end input into touches, keys and text for the game, tracking at most one finger and
 * one mouse hold. Keys and text look up the current dialog and sheets on each call, so no target
 * is remembered between events. What the front end was last told about typing is kept here, and
 * follow_text() reports only a change from it.
 */
#include "runtime/input_router.h"

#include <utility>

#include "runtime/game.h"

namespace q {

InputRouter::InputRouter(Game& game, const std::vector<Overlay*>& overlays, std::function<void(bool)> want_text)
    : game_(game), overlays_(overlays), want_text_(std::move(want_text)) {}

void InputRouter::pointer_down(Pointer p, long long id, double x, double y) {
  if (p == Pointer::finger) {
    // While finger 7 is held, finger 9 is dropped here, and its moves and lift then fail the id
    // tests below.
    if (finger_down_) return;
    finger_down_ = true;
    finger_ = id;
  } else {
    mouse_down_ = true;
  }
  game_.touch_down(x, y);
}

void InputRouter::pointer_move(Pointer p, long long id, double x, double y) {
  bool held = p == Pointer::finger ? finger_down_ && id == finger_ : mouse_down_;
  if (held) game_.touch_move(x, y);
}

void InputRouter::pointer_up(Pointer p, long long id, double x, double y) {
  bool& down = p == Pointer::finger ? finger_down_ : mouse_down_;
  // A lift with no matching hold, as after pointer_cancel(), must not reach the game as a second
  // release.
  if (!down || (p == Pointer::finger && id != finger_)) return;
  down = false;
  game_.touch_up(x, y);
}

void InputRouter::pointer_cancel() {
  if (!mouse_down_ && !finger_down_) return;
  // Both holds are cleared before the single touch_up, so the lifts that may still follow are
  // ignored.
  mouse_down_ = finger_down_ = false;
  game_.touch_up(-kScreenWidth, -kScreenHeight);
}

void InputRouter::key(Key k, bool repeat) {
  if (k == Key::back) {
    if (!repeat) game_.back_key();
    return;
  }
  Dialogs& dialogs = game_.dialogs();
  const Dialog* open = dialogs.current();
  bool typing = open && open->kind == DialogKind::input;
  // The sheet is tested first, so it takes backspace even when a text input is open as well.
  if (Overlay* sheet = typing_overlay(); sheet && k == Key::backspace) {
    sheet->backspace();
  } else if (typing && k == Key::backspace) {
    // While an input method composes, its own keys edit the composition, not the text.
    if (open->composition.empty()) dialogs.backspace();
  } else if (typing && k == Key::left) {
    dialogs.cursor_left();
  } else if (typing && k == Key::right) {
    dialogs.cursor_right();
  } else if (typing && k == Key::home) {
    dialogs.cursor_home();
  } else if (typing && k == Key::end) {
    dialogs.cursor_end();
  } else if (typing && k == Key::enter && !repeat) {
    std::string value = open->value;  // a copy: submitting closes the dialog that holds it
    dialogs.submit(game_, value);
    // Submitting can close the input, so a change is reported now and not only after the frame.
    follow_text();
  } else if (!typing && k == Key::backspace) {
    game_.key_typed({TypedKey::Kind::backspace, ""});
  } else if (!typing && k == Key::enter && !repeat) {
    game_.key_typed({TypedKey::Kind::enter, ""});
  }
}

void InputRouter::text(const std::string& utf8) {
  const Dialog* open = game_.dialogs().current();
  if (Overlay* sheet = typing_overlay()) {
    sheet->type_text(utf8);
  } else if (open && open->kind == DialogKind::input) {
    game_.dialogs().type_text(utf8);
  } else {
    for (TypedKey& k : typed_keys(utf8)) game_.key_typed(std::move(k));
  }
}

void InputRouter::composition(const std::string& utf8) {
  const Dialog* open = game_.dialogs().current();
  if (open && open->kind == DialogKind::input && !typing_overlay()) game_.dialogs().set_composition(utf8);
}

Overlay* InputRouter::typing_overlay() const {
  // Searched from the back: of two open sheets that take text, the later in the list wins.
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->open() && (*it)->takes_text()) return *it;
  return nullptr;
}

bool InputRouter::wants_text() const {
  const Dialog* d = game_.dialogs().current();
  // Typing plays the board, fills an open text input, or edits a sheet that takes text.
  return (d ? d->kind == DialogKind::input : true) || typing_overlay();
}

void InputRouter::follow_text() {
  bool want = wants_text();
  // Without this test the callback would run on every frame.
  if (want == text_wanted_) return;
  text_wanted_ = want;
  if (want_text_) want_text_(want);
}

}  // namespace q
