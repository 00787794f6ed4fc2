// Tests of the desktop front end draw into memory: a software SDL renderer on a surface, the
// desktop Renderer on it, and helpers that read the drawn pixels back.
#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/sdl_renderer.h"

namespace q::test {

// No display and no sound card, as on CI; SDL's own renderer, so pixels are the same everywhere.
inline const bool kHeadlessSdl = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  return true;
}();

struct Pixel {
  Uint8 r = 0, g = 0, b = 0, a = 0;
};

inline Pixel pixel_at(SDL_Surface* s, int x, int y) {
  Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
  Pixel p;
  SDL_GetRGBA(v, s->format, &p.r, &p.g, &p.b, &p.a);
  return p;
}

// The box holding every pixel brighter than `level` (red channel), or an empty box.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom exclusive
  bool empty() const { return right < 0; }
  int width() const { return empty() ? 0 : right - left; }
  int height() const { return empty() ? 0 : bottom - top; }
};

inline Ink ink(SDL_Surface* s, int level = 64, SDL_Rect within = {0, 0, 0, 0}) {
  if (within.w == 0) within = {0, 0, s->w, s->h};
  Ink box;
  for (int y = within.y; y < within.y + within.h; ++y)
    for (int x = within.x; x < within.x + within.w; ++x)
      if (pixel_at(s, x, y).r > level) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

inline bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                    std::size_t(a->w) * 4) != 0)
      return false;
  return true;
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// A 640 x 1136 desktop renderer with no window.
class Offscreen {
 public:
  Offscreen() {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(target_);
    renderer = std::make_unique<SdlRenderer>(sdl_, nullptr, 640, 1136);
  }
  ~Offscreen() {
    renderer.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(target_);
  }
  SdlRenderer& r() { return *renderer; }
  SurfacePtr screen() { return SurfacePtr(renderer->read_screen()); }
  // One frame on black holding what `draw` draws, read back.
  template <class F>
  SurfacePtr frame(F&& draw) {
    renderer->begin_frame(kBlack);
    draw(*renderer);
    renderer->end_frame();
    return screen();
  }
  std::unique_ptr<SdlRenderer> renderer;

 private:
  SDL_Surface* target_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillaro-sdl-XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

}  // namespace q::test
