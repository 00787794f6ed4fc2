// The floor the desktop game is measured against: the least an SDL2 + SDL2_ttf program does
// to show a Thai text in a window. Started by the benchmarks as a process of its own.
//   quillaro_minimal_sdl present FONT   one frame with a Thai text, then prints the time of
//                                       its present (CLOCK_MONOTONIC, ns) and exits
//   quillaro_minimal_sdl idle FONT S    the same frame, then S seconds in its event loop;
//                                       prints "idle RENDERER CORE_SHARE PEAK_RSS_MB THREADS"
//   quillaro_minimal_sdl tick FONT S    as idle, but waking for a 60-a-second clock that does
//                                       nothing: what waking alone costs a game
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "process_figures.h"

namespace {

using q::bench::cpu_seconds;
using q::bench::push_quit;
using q::bench::status_field;

long long monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

void draw(SDL_Renderer* r, TTF_Font* font) {
  SDL_SetRenderDrawColor(r, 0x1B, 0x2A, 0x4A, 255);
  SDL_RenderClear(r);
  if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, "น้ำผึ้ง", SDL_Color{255, 255, 255, 255})) {
    if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, s)) {
      SDL_Rect at{40, 40, s->w, s->h};
      SDL_RenderCopy(r, t, nullptr, &at);
      SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
  }
  SDL_RenderPresent(r);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 3 || (mode != "present" && mode != "idle" && mode != "tick")) {
    std::fprintf(stderr, "usage: quillaro_minimal_sdl present|idle|tick FONT [SECONDS]\n");
    return 2;
  }
  bool idle = mode != "present", tick = mode == "tick";
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0 || TTF_Init() != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, SDL_WINDOW_SHOWN);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, 0) : nullptr;
  TTF_Font* font = TTF_OpenFont(argv[2], 44);
  if (!r || !font) return 1;
  draw(r, font);
  if (!idle) {
    std::printf("present %lld\n", monotonic_ns());
    return 0;
  }
  // Like the game's idle figure: a second to settle, then the seconds asked, waiting on events.
  double seconds = argc > 3 ? std::atof(argv[3]) : 3;
  SDL_AddTimer(1000, push_quit, nullptr);
  double cpu0 = 0;
  Uint64 t0 = 0;
  Uint64 period = SDL_GetPerformanceFrequency() / 60, next = SDL_GetPerformanceCounter() + period;
  for (int phase = 0; phase < 2;) {
    SDL_Event e;
    if (tick) {
      Uint64 now = SDL_GetPerformanceCounter();
      // Rounded up: a wait of 0 would spin through the last millisecond before each frame.
      Uint64 f = SDL_GetPerformanceFrequency();
      int wait_ms = now >= next ? 0 : int(((next - now) * 1000 + f - 1) / f);
      if (!SDL_WaitEventTimeout(&e, wait_ms)) {
        if (SDL_GetPerformanceCounter() >= next) next += period;  // a frame of a game that does nothing
        continue;
      }
    } else if (!SDL_WaitEvent(&e)) {
      break;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) draw(r, font);
    if (e.type != SDL_QUIT) continue;
    if (++phase == 1) {
      SDL_AddTimer(Uint32(seconds * 1000), push_quit, nullptr);
      cpu0 = cpu_seconds();
      t0 = SDL_GetPerformanceCounter();
    }
  }
  double wall = double(SDL_GetPerformanceCounter() - t0) / double(SDL_GetPerformanceFrequency());
  double cpu = cpu_seconds() - cpu0;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  std::printf("idle %s %f %f %ld\n", info.name ? info.name : "?", cpu / wall, status_field("VmHWM") / 1024.0,
              status_field("Threads"));
  return 0;
}
