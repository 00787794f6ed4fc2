// The benchmarks' other processes: a program started on a display of its own (the one there
// is, or one Xvfb kept for the whole run), its standard output read back whole.
#pragma once

#include <string>
#include <vector>

namespace q::bench {

struct ChildRun {
  bool ok = false;          // started, and exited with 0
  long long spawned_ns = 0;  // CLOCK_MONOTONIC just before the exec
  std::string out;          // everything it printed
};

// Runs `argv` (argv[0] a path) on the benchmarks' display, with the SDL drivers the desktop
// children share: x11 video, no sound, and `render_driver` unless it is empty.
ChildRun run_on_display(const std::vector<std::string>& argv, const std::string& render_driver);

long long monotonic_ns();
// The path of this program, for running it again as a child.
std::string self_path();

}  // namespace q::bench
