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
const char* const kSave = "Save to Pictures";
const char* const kOpen = "Open image";
const char* const kCancel = "Cancel";

}  // namespace

DesktopShareSheet::DesktopShareSheet(Files& files, os::Opener& opener, std::string data_folder, std::string pictures_folder)
    : files_(files), opener_(opener), data_folder_(std::move(data_folder)), pictures_folder_(std::move(pictures_folder)) {
  sheet_.title = "Share picture";
  sheet_.buttons = {kSave, kOpen, kCancel};
}

void DesktopShareSheet::share_image(const std::string& file, const std::string&) {
  file_ = file;
  sheet_.lines = {file};
  open_ = true;
}

std::optional<ShareResult> DesktopShareSheet::take_finished() { return std::exchange(finished_, std::nullopt); }

void DesktopShareSheet::finish(ShareResult r) {
  open_ = false;
  opening_ = false;
  finished_ = std::move(r);
}

void DesktopShareSheet::draw(Renderer& r, int w, int h) {
  w_ = w, h_ = h;
  sheet_.draw(r, w, h);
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
  std::string copy = bytes ? save_copy(folder, *bytes) : "";
  if (copy.empty()) {
    sheet_.lines = {file_, "Could not save into " + folder};  // stays open: try another way
    return;
  }
  last_copy_ = copy;
  finish({true, kSaveToPictures, kSave});
}

void DesktopShareSheet::open_image() {
  if (!files_.exists(file_)) {
    sheet_.lines = {file_, "The picture is missing."};
    return;
  }
  std::error_code ec;
  // Without "." or "..": the system opens no address that holds them.
  auto path = std::filesystem::absolute(std::filesystem::path(data_folder_) / file_, ec);
  if (!ec) path = std::filesystem::weakly_canonical(path, ec);
  if (ec) return;
  opener_.open(file_address(path.string()));
  opening_ = true;
  sheet_.lines = {file_, "Opening..."};
  tick();
}

void DesktopShareSheet::tick() {
  if (!opening_) return;
  switch (opener_.state()) {
    case os::Opener::State::opened: finish({true, kOpenImage, kOpen}); break;
    case os::Opener::State::idle:
    case os::Opener::State::failed:
      // Not shared: the sheet stays for another way, or Cancel.
      opening_ = false;
      sheet_.lines = {file_, "No program could open the picture."};
      break;
    case os::Opener::State::starting: break;
  }
}

void DesktopShareSheet::cancel() { finish({false, -1, ""}); }

std::string DesktopShareSheet::save_copy(const std::string& folder, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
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
