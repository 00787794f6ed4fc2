/*
 * Keeps a sign-in flag and best scores in an ini file and shows them on one of two sheets. sheet_
 * says which is open, refresh() builds view_ to suit, and press() acts on a button's index. The
 * wording and press() must therefore agree on the button order. Changes of state go through
 * press() whether they come from a touch or a direct call.
 */
#include "platform/desktop/game_services.h"

#include <algorithm>

namespace q {

void DesktopGameServices::sign_in() {
  if (signed_in()) return;
  sheet_ = Sheet::sign_in;
  refresh();
}

void DesktopGameServices::post_score(const std::string& id, long long score) {
  // A service that is away or signed out keeps nothing, as the phone's would.
  if (!signed_in() || !available() || id.empty()) return;
  // An unposted id reads as -1, so a first score of 0 is stored, while an equal or lower score
  // leaves the file alone. The store takes doubles, which hold whole numbers exactly up to 2^53.
  if (score > best(id)) ini_.write(kFile, "best", id, double(score));
}

long long DesktopGameServices::best(const std::string& id) {
  return static_cast<long long>(ini_.read(kFile, "best", id, -1));
}

void DesktopGameServices::show_leaderboards() {
  sheet_ = Sheet::leaderboard;
  refresh();
}

long long DesktopGameServices::best_of_all() {
  ini_.forget();  // the file may have been edited by hand
  long long best = -1;
  // Walks the parsed file because the ids are not known here and best() needs one. A missing file
  // or "best" section leaves -1.
  if (auto text = files_.read(kFile))
    for (const auto& section : IniStore::parse(*text))
      if (section.name == "best")
        for (const auto& [id, score] : section.values) best = std::max(best, static_cast<long long>(score));
  return best;
}

void DesktopGameServices::refresh() {
  // Starts from an empty sheet so that lines and buttons do not pile up over repeated calls.
  view_ = ActionSheet{};
  const sheet::Language& l = language;
  thai_shown_ = l.is_thai();
  if (sheet_ == Sheet::sign_in) {
    view_.title = l.say("ลงชื่อเข้าใช้บริการเกม", "Sign in to game services");
    view_.lines = {l.say("เพื่อเก็บด่านที่ดีที่สุดของคุณไว้ในกระดานผู้นำ", "To keep your best level on the leaderboard.")};
    view_.buttons = {l.say("ลงชื่อเข้าใช้", "Sign in"), l.say("ยกเลิก", "Cancel")};
    return;
  }
  if (sheet_ != Sheet::leaderboard) return;
  view_.title = l.say("กระดานผู้นำ", "Leaderboard");
  const long long best = best_of_all();
  const bool in = signed_in();
  view_.lines.push_back(in ? l.say("ลงชื่อเข้าใช้แล้ว", "Signed in") : l.say("ยังไม่ได้ลงชื่อเข้าใช้", "Not signed in"));
  view_.lines.push_back(best < 0 ? l.say("ยังไม่มีด่านที่บันทึกไว้", "No level posted yet")
                                 : l.say("ด่านที่ดีที่สุดของคุณ: ", "Your best level: ") + std::to_string(best));
  // Close comes first so that it stays at index 0 whether or not the sign-in button follows.
  view_.buttons = {l.say("ปิด", "Close")};
  if (!in) view_.buttons.push_back(l.say("ลงชื่อเข้าใช้", "Sign in"));
}

void DesktopGameServices::press(int button) {
  if (sheet_ == Sheet::sign_in) {
    if (button == 0) set_signed_in(true);
    if (button == 0 || button == 1) sheet_ = Sheet::none;
    return;
  }
  if (sheet_ != Sheet::leaderboard) return;
  if (button == 0) sheet_ = Sheet::none;
  // Index 1 exists only while signed out; the check covers direct calls.
  if (button == 1 && !signed_in()) set_signed_in(true);
  // After signing in, the sheet stays open and is rebuilt without that button. After closing, this
  // just empties view_.
  refresh();
}

void DesktopGameServices::draw(Renderer& r, int w, int h) {
  w_ = w, h_ = h;
  // Rebuilt on a change of language and not at each draw, since the leaderboard's refresh() reads
  // the file.
  if (language.is_thai() != thai_shown_) thai_shown_ = language.is_thai(), refresh();
  view_.draw(r, w, h);
}

void DesktopGameServices::touch(double x, double y) {
  int b = view_.button_at(x, y, w_, h_);
  if (b >= 0) press(b);
}

}  // namespace q
