// Decodes avatars with SDL2_image on HttpImages' worker thread; the texture is made on the
// game thread, where the renderer lives.
#pragma once
#include "platform/posix/http_images.h"
#include "platform/sdl/sdl_renderer.h"

namespace q {

class SdlImageDecoder : public ImageDecoder {
 public:
  static constexpr int kMaxSide = 1024;  // as HttpImages checks the header
  explicit SdlImageDecoder(SdlRenderer& renderer) : renderer_(renderer) {}
  std::unique_ptr<Picture> decode(const std::string& png) override;
  bool install(const std::string& sprite, std::unique_ptr<Picture> picture) override;
  void remove(const std::string& sprite) override { renderer_.remove_sprite(sprite); }
  // SDL frees what it keeps per thread (its error text) only for threads it made itself.
  void thread_ends() override { SDL_TLSCleanup(); }

 private:
  SdlRenderer& renderer_;
};

}  // namespace q
