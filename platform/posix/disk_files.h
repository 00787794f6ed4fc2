// The data folder on a real disk (desktop, phone, and the headless driver with --save-dir).
// Every write is durable: a temporary file of its own, flush, rename over the old one, flush
// the folder. Reads never block and take only regular files.
#pragma once
#include <optional>
#include <string>

#include "platform/files.h"

namespace q {

class DiskFiles : public Files {
 public:
  explicit DiskFiles(std::string folder);
  ~DiskFiles() override;
  DiskFiles(const DiskFiles&) = delete;
  DiskFiles& operator=(const DiskFiles&) = delete;

  // Bounded by kReadLimit.
  std::optional<std::string> read(const std::string& name) override;
  bool write(const std::string& name, const std::string& bytes) override;
  bool exists(const std::string& name) override;
  FileRead read_at_most(const std::string& name, std::size_t limit) override;
  // A hard link where the file system has them, else a copy; either way flushed to disk.
  bool keep_copy(const std::string& name, const std::string& copy) override;
  std::optional<FileProblem> take_problem() override;
  const std::string& folder() const { return folder_; }

  // An advisory lock on the folder for as long as this object lives, so that a second game
  // on the same folder can tell that one is already running. False when another holds it.
  // Once held, the temporary files that killed writes of earlier runs left are removed.
  bool lock();
  // A name this class gives its temporary files: ".NAME.tmp-XXXXXX".
  static bool temporary_name(const std::string& name);

  static constexpr std::size_t kReadLimit = 16u << 20;
  // The platform's per-user data folder for the game ($XDG_DATA_HOME or ~/.local/share).
  static std::string user_data_folder();
  // Names are plain file names; anything that could reach outside the folder is refused.
  static bool valid_name(const std::string& name);

 private:
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void remove_stale_temporaries(const struct timespec& locked);
  void report(FileProblem::Kind kind, const std::string& name, const std::string& reason);
  std::string folder_;
  int lock_fd_ = -1;
  std::optional<FileProblem> pending_[3];  // by kind
};

}  // namespace q
