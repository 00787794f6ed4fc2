#include "platform/sdl/sdl_image_decoder.h"

#include <SDL2/SDL_image.h>

namespace q {
namespace {
struct Surface : ImageDecoder::Picture {
  SDL_Surface* surface = nullptr;
  ~Surface() override {
    if (surface) SDL_FreeSurface(surface);
  }
};
}  // namespace

std::unique_ptr<ImageDecoder::Picture> SdlImageDecoder::decode(const std::string& png) {
  SDL_RWops* in = SDL_RWFromConstMem(png.data(), int(png.size()));
  if (!in) return nullptr;
  SDL_Surface* surface = IMG_LoadPNG_RW(in);
  SDL_RWclose(in);
  if (!surface) return nullptr;
  auto p = std::make_unique<Surface>();
  // Converted here, so that the game thread only uploads it.
  p->surface = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  if (!p->surface) return nullptr;
  return p;
}

bool SdlImageDecoder::install(const std::string& sprite, std::unique_ptr<Picture> picture) {
  auto& s = static_cast<Surface&>(*picture);
  SDL_Surface* surface = s.surface;
  s.surface = nullptr;
  return renderer_.adopt_sprite_surface(sprite, surface);
}

}  // namespace q
