/*
 * Runs a puzzle form whose state lives in four string globals, not in its objects. Creating a
 * field writes its placeholder into its global, a release opens an input dialog, and the dialog's
 * callback stores the typed text back in that global, which drawing reads afresh. The submit
 * button reads the same globals, so they are what ties it to the fields. Its timer then puts the
 * placeholders back, which readies the form for another puzzle.
 */
#include "online/quiz.h"

#include "online/protocol.h"
#include "runtime/game.h"

namespace q {
namespace {
constexpr Color kLabel{0xF6, 0xF0, 0xE1, 255};
constexpr double kLabelAbove = 34;

struct Placeholders {
  std::string Globals::*global;
  const char* text;
};
// These strings must match the placeholders given to the field constructors below. A field knows
// its placeholder by comparing text, so after a reset a differing string would be drawn as if the
// player had typed it.
constexpr Placeholders kPlaceholders[] = {
    {&Globals::textquiz, kAnswerPlaceholder},
    {&Globals::bi1quiz, "คำใบ้1"},
    {&Globals::bi2quiz, "คำใบ้2"},
    {&Globals::bi3quiz, "คำใบ้3"},
};

// The first max characters, never cutting a UTF-8 sequence.
std::string first_chars(const std::string& s, std::size_t max) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on the
  // first byte of character max + 1. With max 2, the 15 bytes of "คำใบ้" are cut at byte 6,
  // leaving "คำ". Thai vowel and tone marks count as characters of their own.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == max) return s.substr(0, i);
  return s;
}
}  // namespace

// [Fields]

QuizField::QuizField(const Kind& kind) : kind_(kind) {
  sprite = "spr_quiz_field";
  image_speed = 0;
}

quizcre_quiz::quizcre_quiz()
    : QuizField({&Globals::textquiz, kAnswerPlaceholder, "คำตอบ:", "คำตอบ", kAnswerChars}) {}
bi1_quiz::bi1_quiz() : QuizField({&Globals::bi1quiz, "คำใบ้1", "คำใบ้:", "คำใบ้ข้อที่ 1", kClueChars}) {}
bi2_quiz::bi2_quiz() : QuizField({&Globals::bi2quiz, "คำใบ้2", "คำใบ้:", "คำใบ้ข้อที่ 2", kClueChars}) {}
bi3_quiz::bi3_quiz() : QuizField({&Globals::bi3quiz, "คำใบ้3", "คำใบ้:", "คำใบ้ข้อที่ 3", kClueChars}) {}

void QuizField::on_create(Game& g) { g.globals().*kind_.global = kind_.placeholder; }

void QuizField::on_release(Game& g) {
  std::string& text = g.globals().*kind_.global;
  // text refers to the global itself, so the placeholder goes from there too and the dialog starts
  // with an empty value.
  if (text == kind_.placeholder) text.clear();
  Dialog d;
  d.kind = DialogKind::input;
  d.text = kind_.prompt;
  d.value = text;
  d.max_chars = kind_.max_chars;
  // Copied to locals so that the callback captures no this and does not depend on the field when
  // the dialog answers.
  auto global = kind_.global;
  std::size_t max = kind_.max_chars;
  d.on_input = [global, max](Game& g, std::string typed) { g.globals().*global = first_chars(typed, max); };
  g.dialogs().open(std::move(d));
}

void QuizField::on_draw(Game& g) {
  draw_self(g);
  const Bounds b = bounds();
  TextStyle label;
  label.font = "font_small";
  label.color = kLabel;
  label.valign = VAlign::middle;
  // The middle of both labels is 34 / 2 + 4 = 21 above the field's top edge.
  g.draw_text(b.left + 8, b.top - kLabelAbove / 2 - 4, kind_.label, label);
  label.halign = HAlign::right;
  label.alpha = 0.7;
  g.draw_text(b.right - 8, b.top - kLabelAbove / 2 - 4, "ไม่เกิน " + std::to_string(kind_.max_chars) + " ตัวอักษร",
              label);
  TextStyle s;
  s.font = "font_list";
  s.halign = HAlign::center;
  s.valign = VAlign::top;
  s.color = kBlack;
  s.clip_width = b.right - b.left - 32;
  const std::string& text = g.globals().*kind_.global;
  // The placeholder stands faded, so it is never taken for text the player typed; a long
  // text shows its end, where the player was writing.
  if (text == kind_.placeholder) s.alpha = kPlaceholderAlpha;
  else s.clip_start = true;
  g.draw_text(x, y, text, s);
}

// [Submit]

void btn_quizcre::on_release(Game& g) {
  Globals& v = g.globals();
  Dialog d;
  d.kind = DialogKind::message;
  if (v.textquiz == kAnswerPlaceholder) {
    d.text = kRefused;
  } else {
    // The address is built from the globals as they are now, so the later reset does not alter
    // what is sent.
    g.services().http.get(quiz_address(g.settings(), v.fac_id, v.textquiz, v.bi1quiz, v.bi2quiz, v.bi3quiz));
    d.text = kSaved;
  }
  g.dialogs().open(std::move(d));
  // Set on either outcome, so a refused form is reset as well as a sent one.
  timer[0] = kClearAfter;
}

void btn_quizcre::on_timer(Game& g, int t) {
  if (t != 0) return;
  for (const auto& p : kPlaceholders) g.globals().*p.global = p.text;
}

void btn_quizcre::on_draw(Game& g) {
  draw_self(g);
  TextStyle s;
  s.font = "font_ui";
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  s.color = kWhite;
  s.alpha = alpha;
  g.draw_text(x, y, "ส่งโจทย์", s);
}

void obj_quiz_hint::on_draw(Game& g) {
  TextStyle s;
  s.font = "font_small";
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  s.color = kLabel;
  s.alpha = 0.85;
  g.draw_text(x, y, "คำใบ้ที่ดีพาไปหาคำตอบ โดยไม่บอกตรง ๆ", s);
}

}  // namespace q
