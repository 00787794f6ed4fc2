#include "platform/desktop/game_services.h"

namespace q {

void DesktopGameServices::sign_in() {
  if (signed_in()) return;
  sheet_ = Sheet::sign_in;
  refresh();
}

void DesktopGameServices::post_score(const std::string& id, long long score) {
  // A service that is away or signed out keeps nothing, as the phone's would.
  if (!signed_in() || !available() || id.empty()) return;
  if (score > best(id)) ini_.write(kFile, "best", id, double(score));
}

long long DesktopGameServices::best(const std::string& id) {
  return static_cast<long long>(ini_.read(kFile, "best", id, -1));
}

void DesktopGameServices::show_leaderboards() {
  sheet_ = Sheet::leaderboard;
  refresh();
}

void DesktopGameServices::refresh() {
  view_ = ActionSheet{};
  if (sheet_ == Sheet::sign_in) {
    view_.title = "Sign in to game services";
    view_.lines = {"A local stand-in: scores stay on this computer."};
    view_.buttons = {"Sign in", "Cancel"};
    return;
  }
  if (sheet_ != Sheet::leaderboard) return;
  view_.title = "Leaderboard";
  ini_.forget();  // the file may have been edited by hand
  bool any = false;
  if (auto text = files_.read(kFile))
    for (const auto& section : IniStore::parse(*text))
      if (section.name == "best")
        for (const auto& [id, score] : section.values) {
          view_.lines.push_back(id + ": best level " + std::to_string(static_cast<long long>(score)));
          any = true;
        }
  if (!any) view_.lines.push_back("No score posted on this computer yet.");
  view_.lines.push_back(std::string(signed_in() ? "Signed in" : "Signed out") + " · " +
                        (available() ? "available" : "unavailable"));
  view_.buttons = {"Close", available() ? "Make unavailable" : "Make available", signed_in() ? "Sign out" : "Sign in"};
}

void DesktopGameServices::press(int button) {
  if (sheet_ == Sheet::sign_in) {
    if (button == 0) set_signed_in(true);
    if (button == 0 || button == 1) sheet_ = Sheet::none;
    return;
  }
  if (sheet_ != Sheet::leaderboard) return;
  if (button == 0) sheet_ = Sheet::none;
  if (button == 1) set_available(!available());
  if (button == 2) set_signed_in(!signed_in());
  refresh();
}

void DesktopGameServices::draw(Renderer& r, int w, int h) {
  w_ = w, h_ = h;
  view_.draw(r, w, h);
}

void DesktopGameServices::touch(double x, double y) {
  int b = view_.button_at(x, y, w_, h_);
  if (b >= 0) press(b);
}

}  // namespace q
