#include "platform/posix/disk_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

namespace q {
namespace {
bool write_fully(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

std::string reason(int err) { return std::strerror(err); }

// Closes a descriptor at the end of its scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};
}  // namespace

DiskFiles::DiskFiles(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
}

DiskFiles::~DiskFiles() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool DiskFiles::valid_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 128) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

std::string DiskFiles::user_data_folder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quillaro";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quillaro";
  return "quillaro-data";
}

void DiskFiles::report(FileProblem::Kind kind, const std::string& name, const std::string& why) {
  auto& slot = pending_[static_cast<int>(kind)];
  if (!slot) slot = FileProblem{kind, name, why};
}

std::optional<FileProblem> DiskFiles::take_problem() {
  for (auto& slot : pending_)
    if (slot) return std::exchange(slot, std::nullopt);
  return std::nullopt;
}

FileRead DiskFiles::read_at_most(const std::string& name, std::size_t limit) {
  FileRead r;
  auto fail = [&](const std::string& why) {
    r.status = FileRead::Status::failed;
    report(FileProblem::Kind::read, name, why);
    return r;
  };
  if (!valid_name(name)) return fail("not a plain file name");
  // Non-blocking, so that a FIFO or a device in the file's place cannot hold the game up.
  Fd f{::open(path(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) {
    if (errno == ENOENT) return r;  // the one case that means a fresh store
    return fail(reason(errno));
  }
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return fail(reason(errno));
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  const std::size_t want = limit == SIZE_MAX ? limit : limit + 1;  // one more tells a larger file
  r.bytes.resize(std::min<std::size_t>(want, std::size_t(st.st_size) + 1));
  std::size_t got = 0;
  for (;;) {
    if (got == r.bytes.size()) {
      if (got >= want) break;
      r.bytes.resize(std::min(want, got * 2 + 4096));  // the file grew since fstat
    }
    ssize_t n = ::read(f.fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(reason(errno));
    if (n == 0) break;
    got += std::size_t(n);
  }
  r.truncated = got > limit;
  r.bytes.resize(std::min(got, limit));
  r.status = FileRead::Status::ok;
  return r;
}

std::optional<std::string> DiskFiles::read(const std::string& name) {
  FileRead r = read_at_most(name, kReadLimit);
  if (r.status != FileRead::Status::ok) return std::nullopt;
  return std::move(r.bytes);
}

bool DiskFiles::exists(const std::string& name) {
  struct stat st;
  return valid_name(name) && ::stat(path(name).c_str(), &st) == 0;
}

bool DiskFiles::write(const std::string& name, const std::string& bytes) {
  if (!valid_name(name)) return false;
  auto fail = [&](int err) {
    report(FileProblem::Kind::write, name, reason(err));
    return false;
  };
  // The folder first: without it the rename could not be made durable, so nothing is tried.
  Fd dir{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return fail(errno);
  const std::string final_path = path(name);
  // A name of its own for every write, so that two games on one folder never share one.
  std::string temp_path = folder_ + "/." + name + ".tmp-XXXXXX";
  Fd tmp{::mkostemp(temp_path.data(), O_CLOEXEC)};
  if (tmp.fd < 0) return fail(errno);
  bool ok = write_fully(tmp.fd, bytes) && ::fsync(tmp.fd) == 0;
  int err = errno;
  if (::close(tmp.release()) != 0 && ok) ok = false, err = errno;
  if (ok && ::rename(temp_path.c_str(), final_path.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp_path.c_str());
    return fail(err);
  }
  // The rename itself must reach the disk, or a power cut could bring the old file back.
  // EINVAL: the file system has no such flush for folders, and nothing more can be done.
  if (::fsync(dir.fd) != 0 && errno != EINVAL) return fail(errno);
  return true;
}

bool DiskFiles::keep_copy(const std::string& name, const std::string& copy) {
  if (!valid_name(name) || !valid_name(copy)) return false;
  Fd dir{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  Fd src{::open(path(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  struct stat st;
  if (dir.fd < 0 || src.fd < 0 || ::fstat(src.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The bytes may never have been flushed by whoever wrote them.
  if (::fsync(src.fd) != 0 && errno != EINVAL) return false;
  if (::link(path(name).c_str(), path(copy).c_str()) != 0) {
    if (errno == EEXIST) return false;
    // No hard links here (some removable and network file systems): copy in pieces, so that
    // even a file far over the read limit is kept whole.
    std::string temp_path = folder_ + "/." + copy + ".tmp-XXXXXX";
    Fd tmp{::mkostemp(temp_path.data(), O_CLOEXEC)};
    if (tmp.fd < 0) return false;
    bool ok = true;
    std::string chunk(1u << 16, '\0');
    for (;;) {
      ssize_t n = ::read(src.fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      if (!(ok = write_fully(tmp.fd, chunk.substr(0, std::size_t(n))))) break;
    }
    ok = ok && ::fsync(tmp.fd) == 0;
    ok = ::close(tmp.release()) == 0 && ok;
    ok = ok && !exists(copy) && ::rename(temp_path.c_str(), path(copy).c_str()) == 0;
    if (!ok) {
      ::unlink(temp_path.c_str());
      return false;
    }
  }
  if (::fsync(dir.fd) != 0 && errno != EINVAL) return false;
  report(FileProblem::Kind::kept, name, path(copy));
  return true;
}

bool DiskFiles::lock() {
  if (lock_fd_ >= 0) return true;
  Fd dir{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return true;  // nothing to guard: the writes will report the folder
  if (::flock(dir.fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  lock_fd_ = dir.release();
  remove_stale_temporaries(now);
  return true;
}

bool DiskFiles::temporary_name(const std::string& name) {
  constexpr std::size_t kTail = 5 + 6;  // ".tmp-XXXXXX", as mkostemp fills it
  if (name.size() < 2 + kTail || name[0] != '.' || name.compare(name.size() - kTail, 5, ".tmp-") != 0) return false;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return valid_name(name.substr(1, name.size() - 1 - kTail));
}

void DiskFiles::remove_stale_temporaries(const struct timespec& locked) {
  // A game running on this folder without the lock may be writing one right now: only files
  // older than the lock, by a margin for the file system's coarser clock, are left-overs.
  const auto older = [&](const struct timespec& t) { return t.tv_sec + 2 < locked.tv_sec; };
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    struct stat st;
    if (!temporary_name(name) || ::fstatat(lock_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && older(st.st_mtim)) ::unlinkat(lock_fd_, name.c_str(), 0);
  }
}

}  // namespace q
