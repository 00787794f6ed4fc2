// Canvases, and the screen and canvases read back as surfaces and PNG files.
#include "platform/sdl/sdl_renderer.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/sdl/sdl_renderer_parts.h"

namespace q {

// [SECTION] canvases and screenshots

// Drawn into by the software renderer, a canvas takes the art's own pixel scale: every image
// is then copied as it is, where at 1:1 each would be stretched through SDL's slow path. What
// is read from it is brought to its size in screen pixels, off the frame where it can be.
int SdlRenderer::create_canvas(int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return -1;
  const double density = direct_ ? scale_ : 1;
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     std::max(1, int(std::lround(w * density))), std::max(1, int(std::lround(h * density))));
  if (!t) return -1;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  int id = next_canvas_++;
  canvases_[id] = Canvas{t, w, h, density};
  return id;
}

void SdlRenderer::begin_canvas(int canvas) {
  auto it = canvases_.find(canvas);
  if (it == canvases_.end()) {
    discard_ = true;  // the screen must not receive what was meant for a canvas
    return;
  }
  canvas_ = canvas;
  discard_ = false;
  SDL_SetRenderTarget(r_, it->second.texture);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
  SDL_RenderClear(r_);
}

void SdlRenderer::end_canvas() {
  canvas_ = 0;
  discard_ = false;
  SDL_SetRenderTarget(r_, screen_);
}

void SdlRenderer::free_canvas(int canvas) {
  auto it = canvases_.find(canvas);
  if (it == canvases_.end()) return;
  if (canvas_ == canvas) end_canvas();
  SDL_DestroyTexture(it->second.texture);
  canvases_.erase(it);
}

SDL_Surface* shrink_surface(SDL_Surface* s, int w, int h) {
  if (!s || w <= 0 || h <= 0 || (s->w <= w && s->h <= h)) return s;
  auto stretch = [&](int to_w, int to_h) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, to_w), std::max(1, to_h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out || SDL_SoftStretchLinear(s, nullptr, out, nullptr) != 0) {
      if (out) SDL_FreeSurface(out);
      return false;
    }
    SDL_FreeSurface(std::exchange(s, out));
    return true;
  };
  while (s->w >= 2 * w && s->h >= 2 * h)
    if (!stretch(s->w / 2, s->h / 2)) return s;
  if (s->w != w || s->h != h) stretch(w, h);
  return s;
}

namespace {
// IMG_SavePNG_RW into a growing string: SDL has no growable memory stream of its own.
std::string encode_png(SDL_Surface* s) {
  std::string out;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return out;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* ctx) -> Sint64 { return Sint64(static_cast<std::string*>(ctx->hidden.unknown.data1)->size()); };
  rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
    return n;
  };
  rw->close = [](SDL_RWops* ctx) -> int {
    SDL_FreeRW(ctx);
    return 0;
  };
  if (IMG_SavePNG_RW(s, rw, 1) != 0) out.clear();
  return out;
}
}  // namespace

SDL_Surface* SdlRenderer::read_area(SDL_Texture* texture, SDL_Rect area) const {
  if (!texture) return nullptr;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = s && SDL_SetRenderTarget(r_, texture) == 0 &&
            SDL_RenderReadPixels(r_, &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  SDL_SetRenderTarget(r_, before);
  if (!ok && s) SDL_FreeSurface(s);
  return ok ? s : nullptr;
}

// [SECTION] pictures encoded off the frame

// The pixels are read in the frame that asks, so the picture is of that frame; only the
// encoding, which costs several frames, runs on a thread of its own.
void SdlRenderer::encode_later(SDL_Surface* pixels, PictureDone done, int w, int h) {
  auto encode = [pixels, w, h] {
    SDL_Surface* sized = w > 0 && h > 0 ? fit_surface(pixels, w, h) : pixels;
    std::string png = sized ? encode_png(sized) : std::string();
    if (sized) SDL_FreeSurface(sized);
    return png;
  };
  try {
    pictures_.push_back({std::async(std::launch::async, off_frame(encode)), std::move(done)});
  } catch (const std::system_error&) {  // no thread to be had: encode here
    done(encode());
  }
}

// The part of a canvas within x, y, w, h (screen pixels) as drawn, at the canvas's own scale;
// `shown` is that part in screen pixels.
SDL_Surface* SdlRenderer::read_canvas(int canvas, int x, int y, int w, int h, SDL_Rect& shown) const {
  auto it = canvases_.find(canvas);
  if (it == canvases_.end()) return nullptr;
  const Canvas& c = it->second;
  SDL_Rect want{x, y, w, h}, bounds{0, 0, c.w, c.h};
  if (!SDL_IntersectRect(&want, &bounds, &shown)) return nullptr;
  int tw = 0, th = 0;
  SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
  auto at = [&](int v, int most) { return std::clamp(int(std::lround(v * c.density)), 0, most); };
  SDL_Rect area{at(shown.x, tw), at(shown.y, th), 0, 0};
  area.w = std::max(1, at(shown.x + shown.w, tw) - area.x);
  area.h = std::max(1, at(shown.y + shown.h, th) - area.y);
  return read_area(c.texture, area);
}

void SdlRenderer::canvas_png_later(int canvas, int x, int y, int w, int h, PictureDone done) {
  SDL_Rect shown{0, 0, 0, 0};
  SDL_Surface* pixels = read_canvas(canvas, x, y, w, h, shown);
  encode_later(pixels, std::move(done), shown.w, shown.h);
}

// Above 1:1 a target is scaled down by a render pass and read at its own size: reading the
// target as it stands, to scale it off the frame, costs the frame more (four times the pixels).
// The window's own pixels are read as they stand and brought to the screen's size off the frame.
void SdlRenderer::screenshot_png_later(PictureDone done) {
  if (direct_) return encode_later(read_shown(), std::move(done), width_, height_);
  encode_later(read_screen(), std::move(done));
}

void SdlRenderer::poll_pictures() {
  take_sprites_later();
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->png.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    PictureDone done = std::move(it->done);
    std::string png = it->png.get();
    it = pictures_.erase(it);  // before `done`, which may ask for another picture
    done(std::move(png));
  }
}

std::string SdlRenderer::canvas_png(int canvas, int x, int y, int w, int h) {
  SDL_Rect shown{0, 0, 0, 0};
  SDL_Surface* s = read_canvas(canvas, x, y, w, h, shown);
  s = fit_surface(s, shown.w, shown.h);
  std::string png = s ? encode_png(s) : std::string();
  if (s) SDL_FreeSurface(s);
  return png;
}

std::string SdlRenderer::screenshot_png() {
  SDL_Surface* s = read_screen();
  std::string png = s ? encode_png(s) : std::string();
  if (s) SDL_FreeSurface(s);
  return png;
}

bool SdlRenderer::save_canvas_png(int canvas, int x, int y, int w, int h, const std::string& path) {
  if (path.empty()) return false;
  SDL_Rect shown{0, 0, 0, 0};
  SDL_Surface* s = read_canvas(canvas, x, y, w, h, shown);
  s = fit_surface(s, shown.w, shown.h);
  bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
  if (s) SDL_FreeSurface(s);
  return ok;
}

SDL_Surface* SdlRenderer::read_texture(SDL_Texture* texture, int w, int h) const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_Rect all{0, 0, w, h};
  bool ok = SDL_SetRenderTarget(r_, texture) == 0 &&
            SDL_RenderReadPixels(r_, &all, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  SDL_SetRenderTarget(r_, before);
  if (!ok) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

// The window's part that shows the screen, as drawn: a resize since the last frame is
// followed and drawn first, since the window's pixels went with its old size.
SDL_Surface* SdlRenderer::read_shown() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  if (w != out_w_ || h != out_h_) {
    follow_window();
    pending_ = true;
  }
  flush();
  Letterbox lb = Letterbox::fit(out_w_, out_h_, width_, height_);
  SDL_Rect area{lb.dest.x, lb.dest.y, lb.dest.w, lb.dest.h};
  if (area.w <= 0 || area.h <= 0) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_SetRenderTarget(r_, nullptr);
  SDL_RenderSetScale(r_, 1, 1);
  SDL_RenderSetViewport(r_, nullptr);  // the next frame sets its own
  if (SDL_RenderReadPixels(r_, &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

SDL_Surface* SdlRenderer::read_target() {
  if (direct_) return read_shown();
  flush();
  int w = 0, h = 0;
  SDL_QueryTexture(screen_, nullptr, nullptr, &w, &h);
  return read_texture(screen_, w, h);
}

SDL_Surface* fit_surface(SDL_Surface* s, int w, int h) {
  if (!s || (s->w == w && s->h == h)) return s;
  if (s->w > w && s->h > h) return shrink_surface(s, w, h);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out || SDL_SoftStretchLinear(s, nullptr, out, nullptr) != 0) {
    if (out) SDL_FreeSurface(out);
    return s;
  }
  SDL_FreeSurface(s);
  return out;
}

// Screenshots are of the game's 640 x 1136 screen at any window size.
SDL_Surface* SdlRenderer::read_screen() {
  if (direct_) return fit_surface(read_shown(), width_, height_);
  flush();
  if (scale_ == 1) return read_texture(screen_, width_, height_);
  SDL_Texture* small = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
  if (!small) return nullptr;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  SDL_SetRenderTarget(r_, small);
  SDL_RenderCopy(r_, screen_, nullptr, nullptr);
  SDL_SetRenderTarget(r_, before);
  SDL_Surface* s = read_texture(small, width_, height_);
  SDL_DestroyTexture(small);
  return s;
}

bool SdlRenderer::save_screenshot_png(const std::string& path) {
  if (path.empty()) return false;
  SDL_Surface* s = read_screen();
  bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
  if (s) SDL_FreeSurface(s);
  return ok;
}

}  // namespace q
