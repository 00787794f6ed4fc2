/*
 * Plays the social client locally, with a sign-in sheet, delayed graph replies and a hand-over for
 * feed posts. login() opens the sheet, and touch() settles the status that poll() later checks
 * before it fills in a reply. The typed name is kept raw for editing, while shown_name() supplies
 * the form used for the button, the reply and the id. poll() has to be called once a frame,
 * because the replies are timed by counting its calls.
 */
#include "platform/desktop/desktop_facebook.h"

#include <cstdint>
#include <cstdlib>

#include "platform/event_log.h"
#include "platform/posix/os.h"
#include "platform/screen.h"

namespace q {
namespace {
constexpr double kLeft = 64, kRight = 576, kHeight = 440;
constexpr double kFieldTop = 168, kFieldHeight = 72;
constexpr const char* kFallbackName = "Player";

// UTF-8 bytes of the form 10xxxxxx continue a character. Counting the others counts characters:
// "ก" is the three bytes E0 B8 81, of which one counts.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += !continuation(c);
  return n;
}

std::string trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  // A blank string must be caught first, because substr() throws when its start is npos.
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}
}  // namespace

DesktopFacebook::DesktopFacebook(std::string user_name, EventLog* log) : name_(std::move(user_name)), log_(log) {}

std::string DesktopFacebook::os_user_name() { return os::user_name(kFallbackName); }

// FNV-1a over the name's bytes, written in decimal: stable across runs and machines.
std::string DesktopFacebook::id_for(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : name) {
    h ^= c;
    // The product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees. Changing the
    // type or either constant would give players new ids.
    h *= 1099511628211ull;
  }
  return std::to_string(h);
}

std::string DesktopFacebook::shown_name() const {
  // A name of nothing but spaces and tabs falls back to "Player", so the button and the id have
  // something to work with.
  std::string n = trimmed(name_);
  return n.empty() ? kFallbackName : n;
}

// [Facebook]

void DesktopFacebook::login(const std::vector<std::string>&, int) {
  // Signing in again drops an earlier "AUTHORISED" until the player chooses, and "me" replies
  // falling due meanwhile stay empty.
  open_ = true;
  status_ = "PROCESSING";
}

void DesktopFacebook::graph_request(const std::string& path, const std::string&, std::weak_ptr<Fields> into) {
  // The weak pointer lets the caller drop its map before the reply is due; poll() then finds
  // nothing to fill.
  pending_.push_back({std::move(into), path, kGraphFrames});
}

void DesktopFacebook::poll() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A request queued with 20 is answered on the 20th poll. The sign-in status is read at that
    // moment, so a request made before sign-in can still succeed.
    if (--it->frames > 0) {
      ++it;
      continue;
    }
    // Like the real client's error reply: before sign-in, or for another path, no fields.
    if (auto map = it->into.lock(); map && it->path == "me" && status_ == "AUTHORISED") {
      (*map)["id"] = id_for(shown_name());
      (*map)["name"] = shown_name();
    }
    // Answered or not, the request is finished. erase() returns the next element, which is why the
    // loop header does not advance the iterator.
    it = pending_.erase(it);
  }
}

void DesktopFacebook::feed_dialog(const std::map<std::string, std::string>& fields) {
  // A listener takes the post over completely: it is then neither kept in feeds_ nor logged.
  if (on_feed) {
    on_feed(fields);
    return;
  }
  feeds_.push_back(fields);
  if (log_) log_->add("facebook_feed", fields);
}

// [Overlay]

double DesktopFacebook::card_top(int h) const { return (h - kHeight) / 2; }

sheet::Box DesktopFacebook::continue_box(int, int h) const {
  double top = card_top(h);
  return {kLeft + sheet::kPadding, top + 264, kRight - sheet::kPadding, top + 264 + sheet::kButtonHeight};
}

sheet::Box DesktopFacebook::cancel_box(int, int h) const {
  double top = card_top(h);
  return {kLeft + sheet::kPadding, top + 360, kRight - sheet::kPadding, top + 360 + sheet::kButtonHeight - 16};
}

void DesktopFacebook::draw(Renderer& r, int w, int h) {
  const double top = card_top(h), wrap = kRight - kLeft - 2 * sheet::kPadding;
  sheet::dimmed_card(r, w, h, {kLeft, top, kRight, top + kHeight});
  sheet::title(r, w / 2.0, top + sheet::kPadding, language.say("เข้าสู่ระบบ", "Sign in"), wrap);
  sheet::body(r, w / 2.0, top + sheet::kPadding + 56,
              language.say("ชื่อนี้จะแสดงในอันดับผู้เล่น แก้ไขได้", "This name shows in the rankings. You can edit it."), wrap);
  sheet::field(r, {kLeft + sheet::kPadding, top + kFieldTop, kRight - sheet::kPadding, top + kFieldTop + kFieldHeight}, name_,
               "", language.say("ชื่อของคุณ", "Your name"));
  auto c = continue_box(w, h), x = cancel_box(w, h);
  TextStyle pill_text{"font_ui", HAlign::center, VAlign::middle, kWhite, 1, -1, -1};
  r.round_rect(c.x1, c.y1, c.x2, c.y2, sheet::kPillRadius, sheet::kPrimary);
  // Leaves 24 clear at each end of the pill, as the name can run to 40 characters.
  pill_text.clip_width = c.x2 - c.x1 - 48;
  r.text((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2, language.say("ดำเนินการต่อในชื่อ ", "Continue as ") + shown_name(), pill_text);
  sheet::pill(r, x, language.say("ยกเลิก", "Cancel"), false);
}

void DesktopFacebook::touch(double x, double y) {
  if (!open_) return;
  // The boxes are laid out for the game's screen height, so they match the drawn ones when draw()
  // is given that height too. A touch elsewhere leaves the sheet open.
  if (continue_box(kScreenWidth, kScreenHeight).contains(x, y)) {
    open_ = false;
    status_ = "AUTHORISED";
  } else if (cancel_box(kScreenWidth, kScreenHeight).contains(x, y)) {
    open_ = false;
    status_ = "FAILED";
  }
}

void DesktopFacebook::type_text(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t next = i + 1;
    while (next < utf8.size() && continuation(utf8[next])) ++next;
    // Checked before each whole character, so long input is cut between characters and not inside
    // one. With 39 in the name, "กข" adds "ก" and stops.
    if (chars(name_) >= kNameChars) break;
    name_.append(utf8, i, next - i);
    i = next;
  }
}

void DesktopFacebook::backspace() {
  while (!name_.empty()) {
    unsigned char c = name_.back();
    name_.pop_back();
    // Pops bytes back to and including the lead byte: for "ก" that is 81, B8, then E0. Stopping
    // sooner would leave broken UTF-8 in the name.
    if (!continuation(c)) break;
  }
}

}  // namespace q
