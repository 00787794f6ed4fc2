// The commands that need only the game: touches, keys, dialogs, frames, screens.
#include <utility>

#include "app/commands.h"
#include "runtime/game.h"

namespace q {
namespace {
// Shared by frames and hold, so the message takes the typed word from a.word(0). Zero is allowed
// and runs no frame.
long long frame_count(const CommandLine& a) {
  long long n = a.integer(1, "frame count");
  if (n < 0) throw CommandError(a.word(0) + ": count must not be negative");
  return n;
}

void frames(CommandContext& c, const CommandLine& a) {
  // The count is read once, before the loop starts, so a bad one throws before the game has moved.
  for (long long i = 0, n = frame_count(a); i < n; ++i) c.game.frame();
}

// Serves tap, press and release. A tap does both halves with a frame after each, so the game runs
// one frame with the touch down; "press 10 20" runs only the first half and leaves the touch down
// for a later release.
void touch(CommandContext& c, const CommandLine& a) {
  Game& g = c.game;
  double x = a.real(1, "x"), y = a.real(2, "y");
  if (a.word(0) != "release") {
    g.touch_down(x, y);
    g.frame();
  }
  if (a.word(0) != "press") {
    g.touch_up(x, y);
    g.frame();
  }
}

void tapobj(CommandContext& c, const CommandLine& a) {
  Game& g = c.game;
  long long index = a.size() > 2 ? a.integer(2, "index") : 0;
  long long seen = 0;
  Object* target = nullptr;
  // The name is tested first, so seen counts only objects of that name. For index 1 the first
  // match compares 0 with 1 and the second compares 1 with 1. A negative index matches nothing and
  // ends in the error below.
  for (Object* o : g.objects())
    if (o->name() == a.word(1) && seen++ == index) target = o;
  if (!target) throw CommandError("tapobj: no object " + a.word(1) + " #" + std::to_string(index) + " on " + g.room());
  Bounds b = target->bounds();
  // Bounds are in room coordinates and touches are relative to the view: an object from 100 to 140
  // with view_left at 20 is touched at x = 100.
  double x = (b.left + b.right) / 2 - g.view_left, y = (b.top + b.bottom) / 2 - g.view_top;
  g.touch_down(x, y);
  g.frame();
  g.touch_up(x, y);
  g.frame();
}

void back(CommandContext& c, const CommandLine&) {
  c.game.back_key();
  c.game.frame();
}

void answer(CommandContext& c, const CommandLine& a) {
  long long r = a.integer(1, "reply");
  if (r < 0 || r > 2) throw CommandError("answer: reply must be 0, 1 or 2");
  if (!c.game.dialogs().answer_native(int(r))) throw CommandError("answer: no native question is open");
  c.game.frame();
}

void confirm(CommandContext& c, const CommandLine& a) {
  if (!c.game.dialogs().confirm(c.game, a.word(1) == "yes")) throw CommandError("confirm: no yes/no question is open");
  c.game.frame();
}

void type(CommandContext& c, const CommandLine& a) {
  // The rest of the line after "type" and one space, exactly as typed.
  if (!c.game.dialogs().submit(c.game, a.rest(1))) throw CommandError("type: no text input is open");
  c.game.frame();
}

void key(CommandContext& c, const CommandLine& a) {
  const std::string& w = a.word(1);
  TypedKey k;
  if (w == "Backspace") {
    k.kind = TypedKey::Kind::backspace;
  } else if (w == "Return") {
    k.kind = TypedKey::Kind::enter;
  } else {
    auto typed = typed_keys(w);
    // The one key must carry the whole word as its text, so a word that typed_keys() splits or
    // alters is refused.
    if (typed.size() != 1 || typed[0].text != w) throw CommandError("key: one character, Backspace or Return");
    k = typed[0];
  }
  c.game.key_typed(std::move(k));
  c.game.frame();
}

void ok(CommandContext& c, const CommandLine&) {
  if (!c.game.dialogs().ok(c.game)) throw CommandError("ok: no message box is open");
  c.game.frame();
}

void go_to(CommandContext& c, const CommandLine& a) {
  const std::string& room = a.word(1);
  if (!c.catalog.room(room)) throw CommandError("goto: no screen " + room);
  // The room was looked up first, so an unknown name never reaches goto_room(). Unlike the touch
  // and dialog commands, this one runs no frame.
  c.game.script([&] { c.game.goto_room(room); });
}

void quit(CommandContext& c, const CommandLine&) { c.quit = true; }
}  // namespace

const std::vector<Command>& game_commands() {
  static const std::vector<Command> table = {
      {"frames", {"N"}, frames},
      {"tap", {"X Y"}, touch},
      {"tapobj", {"NAME [I]"}, tapobj},
      {"press", {"X Y"}, touch},
      {"release", {"X Y"}, touch},
      {"hold", {"N"}, frames},  // the touch, if one is down, stays where it is
      {"back", {""}, back},
      {"answer", {"R"}, answer},
      {"confirm", {"yes|no"}, confirm},
      {"type", {"TEXT"}, type},
      {"key", {"CHAR"}, key},
      {"ok", {""}, ok},
      {"goto", {"ROOM"}, go_to},
      {"quit", {""}, quit},
  };
  return table;
}

}  // namespace q
