// The game's own dialogs, drawn over the screen the same way on every platform.
// Modal ones (message, yes/no, text input) hold the screen's objects still until answered;
// the native question lets the game run and sends its reply to every dialog listener.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/object.h"

namespace q {

class Game;
class Renderer;
class EventLog;

enum class DialogKind { message, question, input, native };

struct Dialog {
  DialogKind kind = DialogKind::message;
  std::string title, text;
  std::vector<std::string> buttons;  // in screen order
  std::string value;                 // the text being typed (input)
  std::string initial;               // the default it opened with
  std::size_t cursor = 0;            // input: byte offset in value, always between characters
  std::string composition;           // input: what an input method is composing at the cursor
  std::size_t max_chars = 0;         // input: the most characters it takes (0: no cap)
  std::function<void(Game&, bool)> on_answer;        // question
  std::function<void(Game&, std::string)> on_input;  // input
  std::function<void(Game&)> on_close;               // message
};

class Dialogs {
 public:
  static const char* kind_name(DialogKind k);
  void set_log(EventLog* log) { log_ = log; }
  // The run's `land`: the dialogs' own buttons ("OK", "Yes", "Cancel"...) are Thai while it
  // is "th". Buttons a dialog is opened with are its own and stay as given.
  void set_language(const std::string* land) { land_ = land; }

  void open(Dialog d);  // shown at once, or after the dialogs already waiting
  const Dialog* current() const { return queue_.empty() ? nullptr : &queue_.front(); }
  bool modal_open() const { return current() && current()->kind != DialogKind::native; }

  // Answers; each returns false when no dialog of that kind is open.
  bool ok(Game& g);
  bool confirm(Game& g, bool yes);
  bool submit(Game& g, const std::string& text);
  bool answer_native(int result);  // the reply waits in pending_replies()
  bool dismiss_native();           // closed without a button: no reply

  // Typing into an open text input (desktop keyboard): at the cursor, whole characters only,
  // up to the dialog's cap. Composition is what the input method shows before it commits.
  void type_text(const std::string& utf8);
  void backspace();
  void cursor_left();
  void cursor_right();
  void cursor_home();
  void cursor_end();
  void set_composition(const std::string& utf8);
  // What the field shows: the text with the composition and a caret at the cursor.
  static std::string shown_value(const Dialog& d);
  static std::size_t char_count(std::string_view utf8);

  // A touch on the overlay: presses whichever button lies under (x, y), if any.
  void touch(Game& g, double x, double y);
  void draw(Renderer& r, int width, int height) const;

  std::vector<DialogReply> take_replies() { return std::exchange(replies_, {}); }
  bool replies_waiting() const { return !replies_.empty(); }

  struct ButtonBox {
    double x1, y1, x2, y2;
  };
  // Where the open dialog's buttons stand, in screen order.
  std::vector<ButtonBox> layout(int width, int height) const;

 private:
  void press_button(Game& g, std::size_t index);

  EventLog* log_ = nullptr;
  const std::string* land_ = nullptr;
  std::deque<Dialog> queue_;
  std::vector<DialogReply> replies_;
};

}  // namespace q
