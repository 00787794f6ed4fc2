// The data folder on a real disk (desktop, phone, and the headless driver with --save-dir).
// Every write is durable: temporary file, flush, rename over the old one, flush the folder.
#pragma once
#include <string>

#include "platform/files.h"

namespace q {

class DiskFiles : public Files {
 public:
  explicit DiskFiles(std::string folder);
  std::optional<std::string> read(const std::string& name) override;
  bool write(const std::string& name, const std::string& bytes) override;
  bool exists(const std::string& name) override;
  const std::string& folder() const { return folder_; }

  // The platform's per-user data folder for the game ($XDG_DATA_HOME or ~/.local/share).
  static std::string user_data_folder();
  // Names are plain file names; anything that could reach outside the folder is refused.
  static bool valid_name(const std::string& name);

 private:
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

}  // namespace q
