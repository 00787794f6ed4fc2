// The puzzle form: four fields, each editing one global of the run through the text-input
// dialog, and the submit button that sends them to the score server.
#pragma once
#include <cstddef>
#include <string>

#include "runtime/globals.h"
#include "runtime/object.h"

namespace q {

inline constexpr const char* kAnswerPlaceholder = "คำตอบ";
inline constexpr double kPlaceholderAlpha = 0.4;  // how a field shows its placeholder
inline constexpr const char* kRefused = "กรุณากรอกข้อมูล";
inline constexpr const char* kSaved = "บันทึกปริศนาแล้วค่ะ";
// The server keeps no more than these; the dialog stops typing there and says so.
inline constexpr std::size_t kAnswerChars = 64, kClueChars = 200;

class QuizField : public Object {
 public:
  void on_create(Game& g) override;
  void on_release(Game& g) override;
  void on_draw(Game& g) override;

 protected:
  struct Kind {
    std::string Globals::*global;
    const char* placeholder;
    const char* prompt;
    const char* label;
    std::size_t max_chars;
  };
  explicit QuizField(const Kind& kind);

 private:
  Kind kind_;
};

class quizcre_quiz : public QuizField {
 public:
  static constexpr const char* kName = "quizcre_quiz";
  quizcre_quiz();
};

class bi1_quiz : public QuizField {
 public:
  static constexpr const char* kName = "bi1_quiz";
  bi1_quiz();
};

class bi2_quiz : public QuizField {
 public:
  static constexpr const char* kName = "bi2_quiz";
  bi2_quiz();
};

class bi3_quiz : public QuizField {
 public:
  static constexpr const char* kName = "bi3_quiz";
  bi3_quiz();
};

class btn_quizcre : public Object {
 public:
  static constexpr const char* kName = "btn_quizcre";
  static constexpr int kClearAfter = 50;
  btn_quizcre() { sprite = "spr_quiz_send", image_speed = 0; }
  void on_press(Game&) override { alpha = 0.7; }
  void on_global_release(Game&) override { alpha = 1; }
  void on_release(Game& g) override;
  void on_timer(Game& g, int t) override;
  void on_draw(Game& g) override;
};

// The one-line hint of the form.
class obj_quiz_hint : public Object {
 public:
  static constexpr const char* kName = "obj_quiz_hint";
  void on_draw(Game& g) override;
};

}  // namespace q
