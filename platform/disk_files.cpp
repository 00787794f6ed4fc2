/*
 * Keeps each named file in one folder, with every access checking the name before a path is made
 * of it. A write goes in full to a temporary file that is then renamed over the old one, so a
 * reader meets either the old bytes or the new.
 */
#include "platform/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace q {
namespace {
bool write_fully(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // The system may take only part: if 4 of 10 bytes went, the next call offers the 6 from offset
  // 4. An interrupted call is simply repeated.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}
}  // namespace

DiskFiles::DiskFiles(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
}

bool DiskFiles::valid_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 128) return false;
  // The slash is not among the allowed characters, so a name cannot lead into another folder. The
  // cast matters because isalnum is undefined for negative values.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

std::string DiskFiles::user_data_folder() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quillaro";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quillaro";
  return "quillaro-data";
}

std::optional<std::string> DiskFiles::read(const std::string& name) {
  if (!valid_name(name)) return std::nullopt;
  std::ifstream in(path(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DiskFiles::exists(const std::string& name) {
  struct stat st;
  return valid_name(name) && ::stat(path(name).c_str(), &st) == 0;
}

bool DiskFiles::write(const std::string& name, const std::string& bytes) {
  if (!valid_name(name)) return false;
  const std::string final_path = path(name);
  // It lies beside the final file because a rename cannot cross file systems.
  const std::string temp_path = final_path + ".tmp";
  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write_fully(fd, bytes) && ::fsync(fd) == 0;
  // close() stands first so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp_path.c_str(), final_path.c_str()) != 0) {
    ::unlink(temp_path.c_str());
    return false;
  }
  // The rename itself must reach the disk, or a power cut could bring the old name back.
  int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace q
