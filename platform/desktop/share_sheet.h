// The share sheet on the desktop: the game's own sheet over the screen with a thumbnail of
// the picture and a few desktop activities. "Save to Pictures" copies the picture into the user's pictures folder under a
// new name, "Open image" hands it to the system viewer, "Cancel" ends the share unfinished.
#pragma once
#include <optional>
#include <string>

#include "platform/desktop/action_sheet.h"
#include "platform/files.h"
#include "platform/overlay.h"
#include "platform/posix/os.h"
#include "platform/screen.h"
#include "platform/share.h"

namespace q {

class DesktopShareSheet : public ShareSheet, public Overlay {
 public:
  // The activities' numbers lie outside those a phone's sheet reports.
  static constexpr int kSaveToPictures = 100, kOpenImage = 101;
  static constexpr const char* kThumbnail = "share_sheet_thumbnail";  // the picture as a sprite

  // `data_folder` is where `files` keeps the game's files; copies go to `pictures_folder`, or
  // when it is "" to the user's pictures folder as it is at the time of saving.
  // "Open image" goes through `opener`, and counts as shared only once a program started.
  DesktopShareSheet(Files& files, os::Opener& opener, std::string data_folder, std::string pictures_folder);

  void share_image(const std::string& file, const std::string& text) override;
  void expect_share() override { expected_ = true, ahead_thai_.reset(); }
  std::optional<ShareResult> take_finished() override;

  bool open() const override { return open_; }
  void tick() override;  // follows an "Open image" until a program started or none could
  bool busy() const override { return opening_; }
  void draw(Renderer& r, int w, int h) override;
  void draw_ahead(Renderer& texts, int w, int h) override;
  void touch(double x, double y) override;

  // [Actions] what the buttons do, for tests.
  void save_to_pictures();
  void open_image();
  void cancel();

  const ActionSheet& sheet() const { return sheet_; }
  // Where the thumbnail is drawn, the picture's shape kept.
  sheet::Box thumbnail_box(int w, int h) const;

  sheet::Language language;
  const std::string& last_copy() const { return last_copy_; }  // "" before the first

  // `xdg-user-dir PICTURES`, else ~/Pictures.
  static std::string pictures_folder_of_user();
  // Writes bytes into folder as "quillaro-share-N.png" with the first N that is free, never
  // replacing a file; returns the path, or "" when it could not.
  static std::string save_copy(const std::string& folder, const std::string& bytes);
  // A file:// address for a path, with everything but plain characters escaped.
  static std::string file_address(const std::string& path);

 private:
  enum class Problem { none, not_saved, missing, opening, not_opened };
  void finish(ShareResult r);
  void words() { sheet_ = worded(problem_); }
  ActionSheet worded(Problem p) const;
  Files& files_;
  os::Opener& opener_;
  bool opening_ = false;  // an "Open image" waits to hear whether a program started
  std::string data_folder_, pictures_folder_;
  bool open_ = false;
  std::string file_;
  Problem problem_ = Problem::none;
  bool thumbnail_stale_ = false;  // a new picture waits to be uploaded at the next draw
  bool thumbnail_ok_ = false;
  ActionSheet sheet_;
  std::optional<ShareResult> finished_;
  std::string last_copy_;
  int w_ = kScreenWidth, h_ = kScreenHeight;
  bool expected_ = false;           // a share may follow: its texts are drawn ahead
  std::optional<bool> ahead_thai_;  // the language they were drawn ahead in
};

}  // namespace q
