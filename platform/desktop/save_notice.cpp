/*
 * Tells the player about file problems on a card, one at a time and once per kind. tick() pulls
 * problems from the folder, remembers the one to show and fills text_. draw() words that problem
 * afresh and records where the OK button lies, and touch() tests that box and clears text_.
 * Clearing it lets a later tick() move on to the next problem.
 */
#include "platform/desktop/save_notice.h"

namespace q {

// For a kept file, reason holds where the old contents were put, not a cause. A kind that is
// neither read nor kept falls through to the write message.
std::string SaveNotice::message(const FileProblem& p, bool thai) {
  if (thai) {
    if (p.kind == FileProblem::Kind::read)
      return "อ่าน " + p.name + " ไม่ได้ (" + p.reason +
             ") ความคืบหน้าที่บันทึกไว้ยังอยู่ครบ เล่นต่อได้ และจะเริ่มบันทึกอีกครั้งเมื่ออ่านไฟล์ได้";
    if (p.kind == FileProblem::Kind::kept)
      return p.name + " มีบางส่วนที่เกมอ่านไม่ได้ จึงเก็บไฟล์เดิมไว้ใน " + p.reason +
             " ก่อนบันทึกไฟล์ใหม่ เล่นต่อได้จากส่วนที่อ่านได้";
    return "เขียน " + p.name + " ไม่ได้ (" + p.reason + ") เล่นต่อได้ และจะลองบันทึกใหม่ทุกครั้งที่มีการเปลี่ยนแปลง";
  }
  if (p.kind == FileProblem::Kind::read)
    return p.name + " could not be read (" + p.reason +
           "). Your saved progress is left as it is; play goes on, and saving starts again once "
           "the file can be read.";
  if (p.kind == FileProblem::Kind::kept)
    return p.name + " held something the game could not read, so it was kept as it was in " + p.reason +
           " before a fresh one was saved. Play goes on from what could be read.";
  return p.name + " could not be written (" + p.reason +
         "). Play goes on, and each change is tried again as it comes.";
}

const char* SaveNotice::title(const FileProblem& p, bool thai) {
  if (p.kind == FileProblem::Kind::kept) return thai ? kKeptTitleThai : kKeptTitle;
  return thai ? kTitleThai : kTitle;
}

void SaveNotice::tick() {
  // While the card is open the next problem waits in the folder's keeping.
  while (!open()) {
    auto p = files_.take_problem();
    // Nothing is waiting, so the loop ends without opening the card.
    if (!p) return;
    bool& told = told_[static_cast<int>(p->kind)];
    // Repeats of a kind are taken and dropped. Given two write failures and then a read failure,
    // the first write is shown; after OK, the next tick skips the second and shows the read.
    if (!told) {
      problem_ = *p;
      text_ = message(*p);
    }
    told = true;
  }
}

void SaveNotice::draw(Renderer& r, int w, int h) {
  constexpr double kWidth = 560, kHeight = 420;
  // Centres the card: on a 640 x 1136 screen its corner is at (40, 358).
  const double x1 = (w - kWidth) / 2, y1 = (h - kHeight) / 2;
  const sheet::Box card{x1, y1, x1 + kWidth, y1 + kHeight};
  sheet::dimmed_card(r, w, h, card);
  const double wrap = kWidth - 2 * sheet::kPadding;
  // Worded at each draw: the language is the game's of the moment.
  const bool thai = language.is_thai();
  sheet::title(r, w / 2.0, y1 + sheet::kPadding, title(problem_, thai), wrap);
  sheet::body(r, w / 2.0, y1 + sheet::kPadding + 88, message(problem_, thai), wrap);
  // Stored for touch(), which is given no size, so the box tested is the one last drawn.
  ok_ = {w / 2.0 - 120, card.y2 - sheet::kPadding - sheet::kButtonHeight, w / 2.0 + 120, card.y2 - sheet::kPadding};
  sheet::pill(r, ok_, thai ? "ตกลง" : "OK", true);
}

void SaveNotice::touch(double x, double y) {
  if (ok_.contains(x, y)) text_.clear();
}

}  // namespace q
