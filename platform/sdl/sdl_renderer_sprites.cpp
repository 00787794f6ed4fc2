// Images: the art taken from the loader and uploaded, pictures adopted, sprites drawn.
// [SECTION] art and images  [SECTION] sprites
#include "platform/sdl/sdl_renderer.h"

#include <chrono>
#include <memory>
#include <system_error>

#include "platform/sdl/png_reader.h"
#include "platform/sdl/sdl_renderer_parts.h"

namespace q {

// Takes up to `most` images the loader has finished (all of them, rasterising them now, when
// asked). Each costs a texture upload, so a frame takes only a few of those it did not wait for.
void SdlRenderer::take_art(bool wait_all, int most) {
  if (!art_) return;
  ArtLoader& loader = *art_;
  if (wait_all)
    for (std::size_t i = 0; i < loader.images.size(); ++i) loader.request(i);
  for (std::size_t i = 0; i < loader.images.size() && (wait_all || most > 0); ++i) {
    if (loader.taken(i)) continue;
    if (wait_all) loader.finish(i);
    if (!loader.ready(i)) continue;
    --most;
    take_image(i);
  }
  if (loader.all_taken()) finish_art();
}

void SdlRenderer::take_image(std::size_t i) {
  ArtLoader& loader = *art_;
  auto& im = loader.images[i];
  double sw = im.width, sh = im.height;
  if (im.surface && (sw <= 0 || sh <= 0)) sw = im.surface->w / loader.scale, sh = im.surface->h / loader.scale;
  bool had = sprites_.count(im.name) > 0;  // at another scale: not missing
  ImageKind kind{im.opaque, im.density < 1};
  if (!set_image(im.name, im.frame, im.surface, im.origin_x, im.origin_y, sw, sh, kind) && !had)
    missing_art_.push_back(im.path);
  im.surface = nullptr;  // set_image has freed it
  loader.take(i);
}

void SdlRenderer::finish_art() {
  if (!missing_art_.empty() && !warned_art_)
    std::fprintf(stderr, "quillaro: %zu image(s) missing from %s, first %s\n", missing_art_.size(),
                 art_->folder.c_str(), missing_art_.front().c_str());
  warned_art_ = true;
  art_.reset();
}

// A sprite about to be drawn for the first time waits for its images; one drawn already (at
// another scale, or given by hand) is asked for and drawn as it is until the images come. One
// that the frame-by-frame uploads have brought only some frames of waits for the rest: its
// frames would wrap wrongly.
void SdlRenderer::need_sprite(const std::string& name) {
  if (!art_) return;
  auto it = art_->by_name.find(name);
  if (it == art_->by_name.end()) return;
  if (std::all_of(it->second.begin(), it->second.end(), [&](std::size_t i) { return art_->taken(i); })) return;
  auto have = sprites_.find(name);
  if (have != sprites_.end() && have->second.size() >= it->second.size()) {
    for (std::size_t i : it->second) art_->request(i);
    return;
  }
  for (std::size_t i : it->second) art_->request(i);
  for (std::size_t i : it->second) art_waits_ += !art_->ready(i);
  for (std::size_t i : it->second) art_->finish(i);
  for (std::size_t i : it->second)
    if (!art_->taken(i)) take_image(i);
  if (art_->all_taken()) finish_art();
}

// Until a frame has ended the workers are busy with the first screen's own art: what is
// warmed waits for it.
void SdlRenderer::warm_sprites(const std::vector<std::string>& names) {
  if (!art_) {  // every image is a texture already
    warm_.clear();
    return;
  }
  warm_.insert(warm_.end(), names.begin(), names.end());
  if (!ended_frame_) return;
  for (const std::string& name : std::exchange(warm_, {}))
    if (auto it = art_->by_name.find(name); it != art_->by_name.end())
      for (std::size_t i : it->second) art_->warm(i);
}

bool SdlRenderer::holds_sprite(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return false;
  if (!art_) return true;
  auto table = art_->by_name.find(name);
  return table == art_->by_name.end() || it->second.size() >= table->second.size();
}

bool SdlRenderer::has_sprite(const std::string& name) {
  need_sprite(name);
  return sprites_.count(name) > 0;
}

const std::vector<std::string>& SdlRenderer::missing_art() {
  take_art(true, 0);
  return missing_art_;
}

bool SdlRenderer::add_svg_sprite(const std::string& name, int frame, const std::string& svg, double ox, double oy) {
  SDL_RWops* in = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  SDL_Surface* surface = in ? IMG_LoadSVG_RW(in) : nullptr;
  if (in) SDL_RWclose(in);
  const double sw = surface ? surface->w : 0, sh = surface ? surface->h : 0;
  if (surface && scale_ != 1) {
    int w = int(std::lround(surface->w * scale_)), h = int(std::lround(surface->h * scale_));
    SDL_FreeSurface(surface);
    in = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    surface = in ? IMG_LoadSizedSVG_RW(in, w, h) : nullptr;
    if (in) SDL_RWclose(in);
  }
  return set_image(name, frame, surface, ox, oy, sw, sh);
}

bool SdlRenderer::set_image(const std::string& name, int frame, SDL_Surface* surface, double ox, double oy,
                            double screen_w, double screen_h, ImageKind kind) {
  if (!surface) return false;
  // Opaque art in the window's own format is copied into it without a conversion per pixel.
  if (kind.opaque && direct_) {
    Uint32 format = SDL_GetWindowPixelFormat(window_);
    if (format != surface->format->format && SDL_BITSPERPIXEL(format) == 32 && !SDL_ISPIXELFORMAT_ALPHA(format))
      if (SDL_Surface* same = SDL_ConvertSurfaceFormat(surface, format, 0)) SDL_FreeSurface(std::exchange(surface, same));
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, surface);
  Image im{t, surface->w, surface->h, screen_w > 0 ? screen_w : surface->w, screen_h > 0 ? screen_h : surface->h,
           ox, oy, kind.opaque};
  SDL_FreeSurface(surface);
  if (!t || frame < 0) {
    if (t) SDL_DestroyTexture(t);
    return false;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, kind.soft ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  auto& frames = sprites_[name];
  if (frames.size() <= std::size_t(frame)) frames.resize(frame + 1);
  if (frames[frame].texture) SDL_DestroyTexture(frames[frame].texture);
  frames[frame] = im;
  images_changed(name);
  return true;
}

namespace {
// The bytes may come from the network: the header is checked before they reach the decoder,
// and pictures too large to be an avatar are refused.
bool png_header_fits(const std::string& png) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (png.size() < 33 || png.compare(0, kSignature.size(), kSignature) != 0 || png.compare(12, 4, "IHDR") != 0)
    return false;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  std::uint32_t w = be32(16), h = be32(20);
  return w > 0 && h > 0 && w <= std::uint32_t(kMaxImageSide) && h <= std::uint32_t(kMaxImageSide);
}
}  // namespace

bool SdlRenderer::load_sprite_png(const std::string& name, const std::string& png) {
  return png_header_fits(png) && adopt_sprite_surface(name, read_png_bounded(png, kMaxImageSide));
}

bool SdlRenderer::load_sprite_png_later(const std::string& name, std::string png, double w, double h) {
  if (!png_header_fits(png)) return false;
  remove_sprite(name);  // and any picture still on its way for it
  const int tw = int(std::lround(w * scale_)), th = int(std::lround(h * scale_));
  auto decode = [png = std::make_shared<const std::string>(std::move(png)), tw, th] {
    return shrink_surface(read_png_bounded(*png, kMaxImageSide), tw, th);
  };
  try {
    sprites_later_.push_back({name, std::async(std::launch::async, off_frame(decode)), w});
  } catch (const std::system_error&) {  // no thread to be had: decode here
    std::promise<SDL_Surface*> now;
    now.set_value(decode());
    sprites_later_.push_back({name, now.get_future(), w});
  }
  return true;
}

void SdlRenderer::take_sprites_later() {
  for (auto it = sprites_later_.begin(); it != sprites_later_.end();) {
    if (it->surface.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    SDL_Surface* s = it->surface.get();
    if (s && it->stale) SDL_FreeSurface(s);
    const double w = it->w > 0 ? it->w : s ? s->w : 0;
    if (s && !it->stale) set_image(it->name, 0, s, 0, 0, w, s->h * w / s->w);
    it = sprites_later_.erase(it);
  }
}

bool SdlRenderer::adopt_sprite_surface(const std::string& name, SDL_Surface* surface) {
  if (!surface) return false;
  remove_sprite(name);
  return set_image(name, 0, surface, 0, 0, surface->w, surface->h);
}

void SdlRenderer::remove_sprite(const std::string& name) {
  for (PendingSprite& p : sprites_later_)
    if (p.name == name) p.stale = true;
  auto old = sprites_.find(name);
  if (old == sprites_.end()) return;
  for (auto& im : old->second)
    if (im.texture) SDL_DestroyTexture(im.texture);
  sprites_.erase(old);
  images_changed(name);
}

// New images for a sprite on the screen change what the same drawing shows; art warmed for
// later changes nothing yet.
void SdlRenderer::images_changed(const std::string& name) {
  for (const DrawCall& op : ops_)
    if (op.kind == DrawCall::Kind::sprite && op.sprite.sprite == name) dirty_ = true;
}

// [SECTION] sprites

void SdlRenderer::sprite(const SpriteDraw& d) {
  if (discard_) return;
  record(sprite_call(d));
}

void SdlRenderer::draw_sprite_now(const SpriteDraw& d, double k) {
  auto it = sprites_.find(d.sprite);
  if (it == sprites_.end() || it->second.empty()) return;
  const auto& frames = it->second;
  int n = int(frames.size());
  const Image& im = frames[((d.frame % n) + n) % n];
  Uint8 a = alpha_byte(d.alpha, d.blend.a);
  if (!im.texture || a == 0 || d.scale_x == 0 || d.scale_y == 0) return;
  SDL_SetTextureColorMod(im.texture, d.blend.r, d.blend.g, d.blend.b);
  SDL_SetTextureAlphaMod(im.texture, a);
  if (im.opaque) SDL_SetTextureBlendMode(im.texture, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  double sx = std::abs(d.scale_x), sy = std::abs(d.scale_y);
  double w = im.screen_w, h = im.screen_h;
  if (d.width > 0 && d.height > 0 && w > 0 && h > 0) sx = d.width / w, sy = d.height / h;
  // The origin, measured in the image as it is drawn (mirrored when the scale is negative).
  double ox = (d.scale_x < 0 ? w - im.origin_x : im.origin_x) * sx;
  double oy = (d.scale_y < 0 ? h - im.origin_y : im.origin_y) * sy;
  int flip = (d.scale_x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.scale_y < 0 ? SDL_FLIP_VERTICAL : 0);
  if (d.angle == 0 && flip == 0 && std::lround(w * sx * k) == im.w && std::lround(h * sy * k) == im.h) {
    // The common case stays on whole pixels, so art made at this scale (or a picture sized for
    // it, its density rounded) is copied exactly: a stretch by a fraction of a pixel would go
    // through the software renderer's slow path and blur the image.
    SDL_Rect dst{int(std::lround((d.x - ox) * k)), int(std::lround((d.y - oy) * k)), im.w, im.h};
    SDL_RenderCopy(r_, im.texture, nullptr, &dst);
    return;
  }
  SDL_FRect dst{float((d.x - ox) * k), float((d.y - oy) * k), float(w * sx * k), float(h * sy * k)};
  if (d.angle == 0 && flip == 0) {
    SDL_RenderCopyF(r_, im.texture, nullptr, &dst);  // the software renderer's Ex path copies through a surface of its own
    return;
  }
  SDL_FPoint centre{float(ox * k), float(oy * k)};
  // SDL turns clockwise; the runtime's angles turn counter-clockwise as seen on screen.
  SDL_RenderCopyExF(r_, im.texture, nullptr, &dst, -d.angle, &centre, SDL_RendererFlip(flip));
}

}  // namespace q
