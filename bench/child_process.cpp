/*
 * Starts benchmark children with posix_spawn and collects what they print. The first run picks a
 * display, either the one named in DISPLAY or a new Xvfb, and later runs reuse it until the
 * process exits. Each run then rebuilds the environment, spawns the child with its stdout on a
 * pipe, drains the pipe and reaps the child. A run that fails at any step returns with ok false.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace q::bench {
namespace {

// A negative `out_fd` leaves stdout inherited; stderr is discarded either way. The clock is read
// just before the spawn, so times measured from it include process creation.
bool spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd, pid_t& pid,
           long long& spawned_ns) {
  // These arrays borrow the strings' own buffers, so `argv` and `env` must stay unchanged until
  // posix_spawnp returns.
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  spawned_ns = monotonic_ns();
  int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0;
}

// The environment, less the variables the children are given anew.
std::vector<std::string> base_env(const std::vector<std::string>& replaced) {
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) {
    std::string_view v(*p);
    bool drop = false;
    // Comparing the "=" too keeps longer names: "DISPLAY" drops "DISPLAY=:0" but not "DISPLAYS=1".
    for (const auto& name : replaced) drop |= v.substr(0, name.size() + 1) == name + "=";
    if (!drop) env.emplace_back(v);
  }
  return env;
}

// The display the children open their windows on.
class Display {
 public:
  Display() {
    const char* d = std::getenv("DISPLAY");
    if (d && *d) {
      name_ = d;
      return;
    }
    // A plain pipe, without O_CLOEXEC: Xvfb must inherit the write end whose number it is passed.
    int fds[2];
    if (pipe(fds) != 0) return;
    long long t = 0;
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x2400x24",
                                  "-nolisten", "tcp"};
    bool started = spawn(argv, base_env({}), -1, xvfb_, t);
    // With our copy closed, the read below ends if Xvfb exits without reporting. A reply of "99"
    // and a newline gives ":99".
    close(fds[1]);
    std::string number;
    char c;
    while (started && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~Display() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  pid_t xvfb_ = -1;
};

}  // namespace

long long monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::string self_path() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, std::size_t(n)) : std::string();
}

ChildRun run_on_display(const std::vector<std::string>& argv, const std::string& render_driver) {
  static Display display;
  ChildRun run;
  if (display.name().empty()) return run;
  std::vector<std::string> env =
      base_env({"DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"});
  env.push_back("DISPLAY=" + display.name());
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("SDL_AUDIODRIVER=dummy");
  if (!render_driver.empty()) {
    env.push_back("SDL_RENDER_DRIVER=" + render_driver);
    // Both programs draw straight into the window, with no GL texture between.
    if (render_driver == "software") env.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  pid_t pid = -1;
  bool started = spawn(argv, env, fds[1], pid, run.spawned_ns);
  close(fds[1]);
  char buf[4096];
  // Drained before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t n; started && (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  run.ok = started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace q::bench
