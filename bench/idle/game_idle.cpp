// The game idling, as the benchmarks measure it: a program of its own that links what the game
// links and nothing of the benchmarks' (their library, OpenSSL, zlib), so its memory is the
// game's. Started by the benchmarks on their display.
//   quillaro_game_idle ROOM S   a second to settle on ROOM, then S seconds in the game's loop;
//                               prints "idle RENDERER CORE_SHARE PEAK_RSS_MB THREADS"
#include <SDL2/SDL.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/desktop_app.h"
#include "bench/floor/process_figures.h"

int main(int argc, char** argv) {
  using namespace q;
  using bench::cpu_seconds;
  using bench::push_quit;
  using bench::status_field;
  std::string room = argc > 1 ? argv[1] : "room0";
  double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  std::string dir = (std::filesystem::temp_directory_path() / "quillaro-idle-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  Options o;
  o.save_dir = dir;
  o.seed_given = true;
  // The home screen's top list asks the score server; refused at once on the loopback, its
  // rows have their answer within the settling second, however this machine resolves names.
  o.sets.emplace_back("base_address", "http://127.0.0.1:9");
  SDL_InitSubSystem(SDL_INIT_TIMER);
  {
    Desktop d(o, WindowSize{540, 960, false});
    d.start();
    d.game().script([&] { d.game().goto_room(room); });
    SDL_AddTimer(1000, push_quit, nullptr);
    d.run();  // start-up settles: art, sounds, the first frames of the screen
    SDL_AddTimer(Uint32(seconds * 1000), push_quit, nullptr);
    double cpu0 = cpu_seconds();
    Uint64 t0 = SDL_GetPerformanceCounter();
    d.run();
    double wall = double(SDL_GetPerformanceCounter() - t0) / double(SDL_GetPerformanceFrequency());
    double cpu = cpu_seconds() - cpu0;
    std::printf("idle %s %f %f %ld\n", d.renderer_name(), cpu / wall, status_field("VmHWM") / 1024.0,
                status_field("Threads"));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
