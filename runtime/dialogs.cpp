/*
 * Keeps dialogs in a queue whose front is the one on screen, and turns touches, typing and direct
 * answers into callbacks or stored replies. An answer first checks the front dialog's kind, then
 * takes it off the queue and runs its callback through Game::script; a native answer is instead
 * kept as a reply until take_replies collects it. Typing changes the front dialog only when it is
 * an input, and its cursor is a byte offset into UTF-8 text. Drawing and touch handling share
 * layout, so presses are tested against the boxes that were drawn.
 */
#include "runtime/dialogs.h"

#include <algorithm>
#include <cmath>

#include "platform/event_log.h"
#include "platform/renderer.h"
#include "platform/sheet.h"
#include "runtime/game.h"

namespace q {
namespace {
constexpr double kPanelLeft = 64, kPanelRight = 576;
constexpr double kButtonHeight = sheet::kButtonHeight, kPadding = sheet::kPadding;

// The message's share of the card: room for as many lines as it may wrap to. Lines are
// reckoned generously (30 characters, where the card holds more), since the card cannot
// measure the text, and a message must never run under the buttons.
double body_height(const Dialog& d) {
  // A message of 45 characters without '#' reckons as 2 lines and gets 2 * 36 + 24 = 96 px. From 4
  // lines on (168 px) the cap of 160 applies.
  constexpr double kLine = 36, kMax = 160;
  double lines = 0;
  std::string_view rest = d.text;
  for (;;) {
    std::size_t cut = rest.find('#');
    // The minimum of 1 lets an empty line, as between two '#' in a row, still take up its height.
    lines += std::max<double>(1, std::ceil(double(Dialogs::char_count(rest.substr(0, cut))) / 30));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return std::min(kMax, lines * kLine + 24);
}

double panel_height(const Dialog& d) {
  // These amounts must match the steps draw() takes down the card: 48 for a title, and 96 for the
  // input field, which is 72 high and leaves 24 before the buttons.
  double h = kPadding * 2 + body_height(d) + kButtonHeight;
  if (!d.title.empty()) h += 48;
  if (d.kind == DialogKind::input) h += 96;
  return h;
}
}  // namespace

const char* Dialogs::kind_name(DialogKind k) {
  switch (k) {
    case DialogKind::message: return "message";
    case DialogKind::question: return "question";
    case DialogKind::input: return "input";
    case DialogKind::native: return "native";
  }
  return "message";
}

void Dialogs::open(Dialog d) {
  // The language is read here, once, so a dialog already waiting keeps its labels if the language
  // changes later. A native dialog gets no default buttons.
  if (d.buttons.empty()) {
    const bool th = land_ && *land_ == "th";
    if (d.kind == DialogKind::message) d.buttons = {th ? "ตกลง" : "OK"};
    if (d.kind == DialogKind::question) d.buttons = {th ? "ใช่" : "Yes", th ? "ไม่" : "No"};
    if (d.kind == DialogKind::input) d.buttons = {th ? "ตกลง" : "OK", th ? "ยกเลิก" : "Cancel"};
  }
  // Logged on opening, even when the dialog still has to wait behind others.
  if (log_) {
    using Json = EventLog::Json;
    switch (d.kind) {
      case DialogKind::message: log_->add("message", d.text); break;
      case DialogKind::question: log_->add("question", d.text); break;
      case DialogKind::input: log_->add("input", Json{{"prompt", d.text}, {"default", d.value}}); break;
      case DialogKind::native:
        log_->add("native", Json{{"title", d.title}, {"message", d.text}, {"buttons", d.buttons}});
        break;
    }
  }
  // Cancelling an input hands back this copy, since typing overwrites value. The cursor starts
  // after the default text.
  d.initial = d.value;
  d.cursor = d.value.size();
  queue_.push_back(std::move(d));
}

bool Dialogs::ok(Game& g) {
  if (!current() || current()->kind != DialogKind::message) return false;
  // The dialog leaves the queue before its callback runs, so the callback sees the next dialog as
  // current and can open another. The local copy keeps the callback alive meanwhile, and script()
  // holds back any screen move until it returns.
  Dialog d = std::move(queue_.front());
  queue_.pop_front();
  if (d.on_close) g.script([&] { d.on_close(g); });
  return true;
}

bool Dialogs::confirm(Game& g, bool yes) {
  if (!current() || current()->kind != DialogKind::question) return false;
  Dialog d = std::move(queue_.front());
  queue_.pop_front();
  if (d.on_answer) g.script([&] { d.on_answer(g, yes); });
  return true;
}

bool Dialogs::submit(Game& g, const std::string& text) {
  if (!current() || current()->kind != DialogKind::input) return false;
  Dialog d = std::move(queue_.front());
  queue_.pop_front();
  if (d.on_input) g.script([&] { d.on_input(g, text); });
  return true;
}

bool Dialogs::answer_native(int result) {
  if (!current() || current()->kind != DialogKind::native) return false;
  const Dialog& d = queue_.front();
  DialogReply r;
  r.type = d.buttons.size() == 3 ? "question3_result" : "question2_result";
  r.result = result;
  // d refers to the queue's front, so the reply's type has to be worked out before this pop.
  queue_.pop_front();
  replies_.push_back(r);
  return true;
}

namespace {
// In UTF-8 every byte of a character after its first has the form 10xxxxxx. Counting the other
// bytes counts characters: a Thai letter of 3 bytes counts as 1.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

Dialog* typing(std::deque<Dialog>& q) {
  return !q.empty() && q.front().kind == DialogKind::input ? &q.front() : nullptr;
}
}  // namespace

std::size_t Dialogs::char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += !continuation(c);
  return n;
}

bool Dialogs::dismiss_native() {
  if (!current() || current()->kind != DialogKind::native) return false;
  queue_.pop_front();
  return true;
}

void Dialogs::type_text(const std::string& utf8) {
  Dialog* d = typing(queue_);
  if (!d) return;
  d->composition.clear();
  // With a cap of 10 and 8 characters present, 2 more fit. The inner min keeps the unsigned
  // subtraction from wrapping round when the default text is already longer than the cap; room is
  // then 0.
  std::size_t room = d->max_chars == 0 ? std::string::npos : d->max_chars - std::min(d->max_chars, char_count(d->value));
  // Whole characters only: a sequence cut by the cap is not half-inserted.
  std::size_t end = 0, taken = 0;
  while (end < utf8.size() && taken < room) {
    std::size_t next = end + 1;
    while (next < utf8.size() && continuation(utf8[next])) ++next;
    end = next;
    ++taken;
  }
  d->value.insert(d->cursor, utf8, 0, end);
  d->cursor += end;
}

void Dialogs::backspace() {
  Dialog* d = typing(queue_);
  if (!d || d->cursor == 0) return;
  // Steps back over continuation bytes to the character's first byte, so a 3-byte letter is erased
  // whole and the cursor stays on a character boundary.
  std::size_t start = d->cursor - 1;
  while (start > 0 && continuation(d->value[start])) --start;
  d->value.erase(start, d->cursor - start);
  d->cursor = start;
}

void Dialogs::cursor_left() {
  Dialog* d = typing(queue_);
  if (!d || d->cursor == 0) return;
  do --d->cursor;
  while (d->cursor > 0 && continuation(d->value[d->cursor]));
}

void Dialogs::cursor_right() {
  Dialog* d = typing(queue_);
  if (!d || d->cursor >= d->value.size()) return;
  do ++d->cursor;
  while (d->cursor < d->value.size() && continuation(d->value[d->cursor]));
}

void Dialogs::cursor_home() {
  if (Dialog* d = typing(queue_)) d->cursor = 0;
}

void Dialogs::cursor_end() {
  if (Dialog* d = typing(queue_)) d->cursor = d->value.size();
}

void Dialogs::set_composition(const std::string& utf8) {
  if (Dialog* d = typing(queue_)) d->composition = utf8;
}

std::string Dialogs::shown_value(const Dialog& d) {
  std::size_t at = std::min(d.cursor, d.value.size());
  return d.value.substr(0, at) + d.composition + "|" + d.value.substr(at);
}

std::vector<Dialogs::ButtonBox> Dialogs::layout(int width, int height) const {
  std::vector<ButtonBox> out;
  const Dialog* d = current();
  if (!d) return out;
  double h = panel_height(*d);
  double top = (height - h) / 2;
  double y2 = top + h - kPadding, y1 = y2 - kButtonHeight;
  double inner = (kPanelRight - kPanelLeft) - 2 * kPadding;
  double n = double(d->buttons.size());
  // Buttons share the inner width equally with 16 px between them: two get (inner - 16) / 2 each,
  // and a single one gets all of it.
  double gap = 16, w = (inner - gap * (n - 1)) / n;
  for (std::size_t i = 0; i < d->buttons.size(); ++i) {
    double x1 = kPanelLeft + kPadding + i * (w + gap);
    out.push_back({x1, y1, x1 + w, y2});
  }
  (void)width;
  return out;
}

void Dialogs::press_button(Game& g, std::size_t index) {
  const Dialog* d = current();
  if (!d || index >= d->buttons.size()) return;
  switch (d->kind) {
    case DialogKind::message: ok(g); break;
    case DialogKind::question: confirm(g, index == 0); break;
    case DialogKind::input:
      // submit() takes the dialog off the queue, so the text must be copied first.
      // Cancelling gives back the default, as the phone's input box does.
      submit(g, std::string(index == 0 ? d->value : d->initial));
      break;
    case DialogKind::native:
      // Buttons answer 1, 2 in order; the last one answers 0.
      answer_native(index + 1 == d->buttons.size() ? 0 : int(index) + 1);
      break;
  }
}

void Dialogs::touch(Game& g, double x, double y) {
  // These are the sizes Game::draw passes to draw(), which keeps the touch boxes on the painted
  // buttons.
  auto boxes = layout(kScreenWidth, kScreenHeight);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (x >= boxes[i].x1 && x < boxes[i].x2 && y >= boxes[i].y1 && y < boxes[i].y2) {
      // Pressing may remove this dialog and bring up the next, so the search stops here; one touch
      // answers at most one dialog.
      press_button(g, i);
      return;
    }
}

void Dialogs::draw(Renderer& r, int width, int height) const {
  const Dialog* d = current();
  if (!d) return;
  sheet::scrim(r, width, height);
  double h = panel_height(*d);
  double top = (height - h) / 2;
  sheet::card(r, {kPanelLeft, top, kPanelRight, top + h});
  double y = top + kPadding, wrap = kPanelRight - kPanelLeft - 2 * kPadding;
  if (!d->title.empty()) {
    sheet::title(r, width / 2.0, y, d->title, wrap);
    y += 48;
  }
  sheet::body(r, width / 2.0, y, d->text, wrap);
  // The same estimate went into panel_height, so the field and buttons land in the space reserved
  // for them.
  y += body_height(*d);
  if (d->kind == DialogKind::input) {
    // The count, when there is a cap, stands in the field's last 128 px.
    std::size_t at = std::min(d->cursor, d->value.size());
    // The composition is shown before the caret but is not part of value, so the count below
    // leaves it out until it is committed.
    sheet::field(r, {kPanelLeft + kPadding, y, kPanelRight - kPadding, y + 72}, d->value.substr(0, at) + d->composition,
                 d->value.substr(at), "", d->max_chars > 0 ? 128 : 0);
    if (d->max_chars > 0) {
      TextStyle count{"font_small", HAlign::right, VAlign::middle, sheet::kInk, 0.6, -1, -1};
      r.text(kPanelRight - kPadding - 12, y + 36,
             std::to_string(char_count(d->value)) + " / " + std::to_string(d->max_chars), count);
    }
  }
  auto boxes = layout(width, height);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto& b = boxes[i];
    sheet::pill(r, {b.x1, b.y1, b.x2, b.y2}, d->buttons[i], i == 0);
  }
}

}  // namespace q
