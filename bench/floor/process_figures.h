// What an idling program reports of itself, measured the same way by the game's idle child
// and by the minimal program it is compared with.
#pragma once
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace q::bench {

inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A field of /proc/self/status. The peak resident memory is read there, as getrusage's
// ru_maxrss carries the peak of the process that started this one across the exec.
inline long status_field(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string key = std::string(name) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

// An SDL timer callback that ends the program's event loop.
inline Uint32 push_quit(Uint32, void*) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  return 0;
}

}  // namespace q::bench
