// What the desktop stand-ins ask of the operating system: the user's name, the pictures
// folder, and a file written only where none was. POSIX; the browser has none of these.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace q::os {

// The user's full name if the system knows one, else the login name, else `fallback`.
std::string user_name(const std::string& fallback);
// `xdg-user-dir PICTURES`, else ~/Pictures.
std::string pictures_folder();
// Writes bytes to a new file at path and syncs it; false, with errno set, when the file
// already exists or could not be written whole (then nothing is left behind).
bool write_new_file(const std::string& path, const std::string& bytes);

// Hands an address to the system's handler and follows, without waiting, whether a program
// started for it.
class Opener {
 public:
  enum class State { idle, starting, opened, failed };
  virtual ~Opener() = default;
  virtual void open(const std::string& address) = 0;  // follows this one from now on
  virtual State state() = 0;                          // of the latest open
};

// xdg-open, run directly (no shell). Opened once it exits with success, or while it still
// runs after `patience` (it may keep the viewer in its foreground); failed when it cannot be
// run at all or exits with an error (no handler for the file, or the handler failed).
class XdgOpener : public Opener {
 public:
  explicit XdgOpener(std::string program = "xdg-open", std::chrono::milliseconds patience = std::chrono::seconds(3))
      : program_(std::move(program)), patience_(patience) {}
  void open(const std::string& address) override;
  State state() override;

 private:
  void reap();
  std::string program_;
  std::chrono::milliseconds patience_;
  pid_t child_ = 0;
  std::chrono::steady_clock::time_point started_;
  State state_ = State::idle;
  std::vector<pid_t> running_;  // handlers judged opened while still running, reaped later
};

}  // namespace q::os
