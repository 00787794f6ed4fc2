// The desktop's word to the player when progress cannot be saved: a card over the game,
// once for a read that failed and once for a write that failed, saying why. The game goes
// on behind it. Takes its news from the data folder (Files::take_problem) every frame.
#pragma once
#include <string>

#include "platform/files.h"
#include "platform/overlay.h"
#include "platform/sheet.h"

namespace q {

class SaveNotice : public Overlay {
 public:
  explicit SaveNotice(Files& files) : files_(files) {}
  bool open() const override { return !text_.empty(); }
  void tick() override;
  void draw(Renderer& r, int w, int h) override;
  void touch(double x, double y) override;  // the pill closes the card

  static constexpr const char* kTitle = "Progress cannot be saved now";
  static constexpr const char* kTitleThai = "ยังบันทึกความคืบหน้าไม่ได้";
  static constexpr const char* kKeptTitle = "Your save file was damaged";
  static constexpr const char* kKeptTitleThai = "ไฟล์บันทึกเสียหาย";
  static std::string message(const FileProblem& p, bool thai = false);
  static const char* title(const FileProblem& p, bool thai = false);
  const std::string& text() const { return text_; }

  sheet::Language language;

 private:
  Files& files_;
  bool told_[3] = {false, false, false};  // by kind
  std::string text_;
  FileProblem problem_;  // the one told, worded again in the language of the moment
  sheet::Box ok_;
};

}  // namespace q
