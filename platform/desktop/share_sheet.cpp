/*
 * Carries a share from share_image() to the one ShareResult that take_finished() hands over. Taps
 * come in through touch(), which saves a copy, starts the system viewer or cancels; a save or an
 * opening that fails changes problem_ and rewords the sheet, so the player can choose another way.
 * Opening is the one way that takes time, and tick() follows it through the opener's state. Taps
 * are measured against the size the last draw() stored, so the sheet has to be drawn at a new size
 * before it is touched.
 */
#include "platform/desktop/share_sheet.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/percent.h"
#include "platform/posix/os.h"

namespace q {
namespace {
// The activities report their English names, as the completed-share message is English.
const char* const kSave = "Save to Pictures";
const char* const kOpen = "Open image";
// The width follows from the height by the 640 to 1136 shape: 320 * 640 / 1136 is about 180.3.
constexpr double kThumbHeight = 320, kThumbWidth = kThumbHeight * 640 / 1136;

}  // namespace

DesktopShareSheet::DesktopShareSheet(Files& files, os::Opener& opener, std::string data_folder, std::string pictures_folder)
    : files_(files), opener_(opener), data_folder_(std::move(data_folder)), pictures_folder_(std::move(pictures_folder)) {
  words();
}

// Builds a whole sheet afresh, so no line of an earlier problem lingers. The order of the buttons
// is a contract with touch(), which knows them as 0, 1 and 2.
ActionSheet DesktopShareSheet::worded(Problem p) const {
  ActionSheet s;
  s.title = language.say("แชร์รูปภาพ", "Share picture");
  s.figure = kThumbHeight;
  if (p == Problem::not_saved)
    s.lines = {language.say("บันทึกรูปลงโฟลเดอร์รูปภาพไม่ได้ ลองวิธีอื่น", "The picture could not be saved to Pictures. Try another way.")};
  if (p == Problem::missing) s.lines = {language.say("ไม่พบรูปภาพนี้แล้ว", "The picture is missing.")};
  if (p == Problem::opening) s.lines = {language.say("กำลังเปิดรูปภาพ…", "Opening the picture…")};
  if (p == Problem::not_opened)
    s.lines = {language.say("ไม่มีโปรแกรมใดเปิดรูปภาพนี้ได้ ลองวิธีอื่น", "No program could open the picture. Try another way.")};
  s.buttons = {language.say("บันทึกลงรูปภาพ", kSave), language.say("เปิดรูปภาพ", kOpen), language.say("ยกเลิก", "Cancel")};
  return s;
}

void DesktopShareSheet::share_image(const std::string& file, const std::string&) {
  file_ = file;
  problem_ = Problem::none;
  // The picture is not read here, as the sprite's size is known only to draw(), which loads it
  // once when it finds this flag.
  thumbnail_stale_ = true;
  open_ = true;
  words();
}

sheet::Box DesktopShareSheet::thumbnail_box(int w, int h) const {
  sheet::Box f = sheet_.figure_box(w, h);
  double cx = (f.x1 + f.x2) / 2;
  return {cx - kThumbWidth / 2, f.y1, cx + kThumbWidth / 2, f.y1 + kThumbHeight};
}

// The exchange empties finished_, so a result is handed over once and later calls return nothing
// until another share ends.
std::optional<ShareResult> DesktopShareSheet::take_finished() { return std::exchange(finished_, std::nullopt); }

void DesktopShareSheet::finish(ShareResult r) {
  open_ = false;
  // Cleared here too, so that after a cancel tick() no longer follows an opening still under way.
  opening_ = false;
  finished_ = std::move(r);
}

void DesktopShareSheet::draw(Renderer& r, int w, int h) {
  w_ = w, h_ = h;
  // Worded again at each draw, so a change of language shows on a sheet that is already open.
  words();
  if (thumbnail_stale_) {
    // Cleared before the read, so a picture that cannot be loaded is not tried again every frame;
    // only its navy ground is then drawn.
    thumbnail_stale_ = false;
    auto bytes = files_.read(file_);
    sheet::Box t = thumbnail_box(w, h);
    thumbnail_ok_ = bytes && r.load_sprite_png_later(kThumbnail, std::move(*bytes), t.x2 - t.x1, t.y2 - t.y1);
  }
  sheet_.draw(r, w, h);
  // The picture in a thin ink frame on navy, which shows through where it is transparent.
  sheet::Box t = thumbnail_box(w, h);
  constexpr double kRim = 4;
  r.round_rect(t.x1 - kRim, t.y1 - kRim, t.x2 + kRim, t.y2 + kRim, 10, sheet::kInk);
  r.rect(t.x1, t.y1, t.x2, t.y2, Color{0x1B, 0x2A, 0x4A, 255}, false);
  if (!thumbnail_ok_) return;
  SpriteDraw d;
  d.sprite = kThumbnail;
  d.x = t.x1, d.y = t.y1;
  d.width = t.x2 - t.x1, d.height = t.y2 - t.y1;
  r.sprite(d);
}

// The sheet as a share opens it, with no problem to tell of; the picture comes with the share.
void DesktopShareSheet::draw_ahead(Renderer& texts, int w, int h) {
  // An empty ahead_thai_ equals neither true nor false, so the first call after expect_share()
  // draws, and later ones draw only when the language has changed.
  if (!expected_ || ahead_thai_ == language.is_thai()) return;
  ahead_thai_ = language.is_thai();
  worded(Problem::none).draw(texts, w, h);
}

void DesktopShareSheet::touch(double x, double y) {
  const int button = sheet_.button_at(x, y, w_, h_);
  if (opening_ && button != 2) return;  // one way at a time; Cancel still ends the share
  switch (button) {
    case 0: save_to_pictures(); break;
    case 1: open_image(); break;
    case 2: cancel(); break;
    default: break;
  }
}

void DesktopShareSheet::save_to_pictures() {
  auto bytes = files_.read(file_);
  const std::string folder = pictures_folder_.empty() ? pictures_folder_of_user() : pictures_folder_;
  // A picture that cannot be read leaves the path empty, just as a failed copy does, so both end
  // in the same problem.
  std::string copy = bytes ? save_copy(folder, *bytes) : "";
  if (copy.empty()) {
    problem_ = Problem::not_saved;  // stays open: try another way
    words();
    return;
  }
  last_copy_ = copy;
  finish({true, kSaveToPictures, kSave});
}

void DesktopShareSheet::open_image() {
  if (!files_.exists(file_)) {
    problem_ = Problem::missing;
    words();
    return;
  }
  std::error_code ec;
  // Without "." or "..": the system opens no address that holds them.
  auto path = std::filesystem::absolute(std::filesystem::path(data_folder_) / file_, ec);
  if (!ec) path = std::filesystem::weakly_canonical(path, ec);
  if (ec) return;
  opener_.open(file_address(path.string()));
  opening_ = true;
  problem_ = Problem::opening;
  words();
  // Asks at once, so an opener that has already settled is heard within the tap and not a frame
  // later.
  tick();
}

void DesktopShareSheet::tick() {
  if (!opening_) return;
  switch (opener_.state()) {
    case os::Opener::State::opened: finish({true, kOpenImage, kOpen}); break;
    // Idle counts as a failure: with no program starting, there is nothing left to wait for.
    case os::Opener::State::idle:
    case os::Opener::State::failed:
      // Not shared: the sheet stays for another way, or Cancel.
      opening_ = false;
      problem_ = Problem::not_opened;
      words();
      break;
    case os::Opener::State::starting: break;
  }
}

void DesktopShareSheet::cancel() { finish({false, -1, ""}); }

std::string DesktopShareSheet::save_copy(const std::string& folder, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // With numbers 1 and 2 taken, the copy becomes number 3. Only a name already in use moves on to
  // the next number; another error would most likely meet every number, so it ends the search.
  for (int n = 1; n < 100000; ++n) {
    std::string path = folder + "/quillaro-share-" + std::to_string(n) + ".png";
    if (os::write_new_file(path, bytes)) return path;
    if (errno != EEXIST) return "";
  }
  return "";
}

std::string DesktopShareSheet::pictures_folder_of_user() { return os::pictures_folder(); }

std::string DesktopShareSheet::file_address(const std::string& path) {
  return "file://" + percent_encode(path, "/");
}

}  // namespace q
