/*
 * Passes a decoded surface from decode to install inside a Picture, which frees it if never
 * installed.
 */
#include "platform/sdl/sdl_image_decoder.h"

#include "platform/sdl/png_reader.h"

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
  // Converted here, so that the game thread only uploads it.
  SDL_Surface* surface = read_png_bounded(png, kMaxSide);
  if (!surface) return nullptr;
  auto p = std::make_unique<Surface>();
  p->surface = surface;
  return p;
}

bool SdlImageDecoder::install(const std::string& sprite, std::unique_ptr<Picture> picture) {
  // The cast relies on picture being non-null and made by decode.
  auto& s = static_cast<Surface&>(*picture);
  SDL_Surface* surface = s.surface;
  // Emptied first, so that ~Surface does not free what adopt_sprite_surface is given.
  s.surface = nullptr;
  return renderer_.adopt_sprite_surface(sprite, surface);
}

}  // namespace q
