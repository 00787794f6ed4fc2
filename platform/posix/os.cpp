/*
 * Asks POSIX for the user's name and pictures folder, writes files that must not exist yet, and
 * runs a handler program for an address. A started handler is judged only when state() is called,
 * so the caller has to keep polling it. child_ is the one process whose result counts; running_
 * holds those merely waiting to be reaped, which open() and state() both try first.
 */
#include "platform/posix/os.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace q::os {
namespace {
std::string trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}
}  // namespace

std::string user_name(const std::string& fallback) {
  if (const passwd* pw = getpwuid(getuid())) {
    // The full name is what stands before the first comma of the gecos field: "Full Name,Room 1"
    // gives "Full Name".
    std::string full = pw->pw_gecos ? trimmed(std::string_view(pw->pw_gecos).substr(0, std::string_view(pw->pw_gecos).find(','))) : "";
    if (!full.empty()) return full;
    if (pw->pw_name && *pw->pw_name) return pw->pw_name;
  }
  for (const char* var : {"USER", "LOGNAME"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return fallback;
}

// Takes only an absolute path from the command; empty output, as when the program is missing,
// leads to the fallback. With HOME=/home/u, the answer /home/u/ becomes /home/u/Pictures.
std::string pictures_folder() {
  const char* home = std::getenv("HOME");
  std::string home_dir = home && *home ? home : "";
  std::string out;
  // A fixed command line with nothing of the game's in it.
  if (FILE* p = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // xdg-user-dir answers the home folder itself when no pictures folder is set.
  if (out.empty() || out[0] != '/' || out == home_dir || out == home_dir + "/")
    out = home_dir.empty() ? "Pictures" : home_dir + "/Pictures";
  return out;
}

bool write_new_file(const std::string& path, const std::string& bytes) {
  // O_EXCL: an older file of the same name is never replaced, even by a racing writer.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, or the loop could repeat forever.
    ok = n > 0;
    if (ok) done += std::size_t(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  // close() stands left of ok, so the descriptor is released even after a failed write or sync.
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

void XdgOpener::open(const std::string& address) {
  reap();
  if (child_ > 0) running_.push_back(child_);  // an earlier one still starting: no longer followed
  child_ = 0;
  state_ = State::failed;
  posix_spawn_file_actions_t io;
  if (posix_spawn_file_actions_init(&io) != 0) return;
  // The handler's chatter does not belong on the game's terminal.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&io, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  const char* argv[] = {program_.c_str(), address.c_str(), nullptr};
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program_.c_str(), &io, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&io);
  if (err != 0) return;
  child_ = pid;
  started_ = std::chrono::steady_clock::now();
  state_ = State::starting;
}

Opener::State XdgOpener::state() {
  reap();
  if (state_ != State::starting) return state_;
  int status = 0;
  // Asked before the patience check, so a handler that exited with an error but was first polled
  // after 4 seconds still counts as failed.
  pid_t done = waitpid(child_, &status, WNOHANG);
  if (done == child_) {
    child_ = 0;
    state_ = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? State::opened : State::failed;
  } else if (done < 0) {
    child_ = 0;
    state_ = State::failed;
  } else if (std::chrono::steady_clock::now() - started_ >= patience_) {
    running_.push_back(child_);
    child_ = 0;
    state_ = State::opened;
  }
  return state_;
}

void XdgOpener::reap() {
  std::erase_if(running_, [](pid_t pid) {
    int status = 0;
    // 0 means still running and keeps the entry; a reaped pid or an error such as ECHILD drops it.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace q::os
