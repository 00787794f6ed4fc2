// The renderer itself: the art folder, its start, and the frames: recorded, hashed, scaled
// and presented only when they changed.
#include "platform/sdl/sdl_renderer.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/sdl/sdl_renderer_parts.h"

namespace q {
namespace {
constexpr SDL_Color kBars{0x0F, 0x18, 0x30, 255};  // around the screen when the window's shape differs
}  // namespace

std::string find_art_folder() {
  if (const char* env = std::getenv("QUILLARO_ART"); env && *env) return env;
  std::string folder = "art";
  if (char* base = SDL_GetBasePath()) {
    folder = std::string(base) + "art";
    SDL_free(base);
  }
  return folder;
}

RendererPreload::RendererPreload(const std::string& art_folder, double scale, const std::vector<std::string>& warm)
    : art_(std::make_unique<ArtLoader>(art_folder, scale)), warm_(warm), scale_(scale) {
  ask_warm();
  fonts_ = SDL_CreateThread(open_fonts, "fonts", this);
  if (!fonts_) open_fonts(this);
}

void RendererPreload::retarget(double scale) {
  if (!art_ || art_->scale == scale) return;
  std::string folder = art_->folder;
  art_.reset();  // its workers end first
  art_ = std::make_unique<ArtLoader>(folder, scale);
  ask_warm();
}

void RendererPreload::ask_warm() {
  for (const std::string& name : warm_)
    if (auto it = art_->by_name.find(name); it != art_->by_name.end())
      for (std::size_t i : it->second) art_->request(i);
}

RendererPreload::~RendererPreload() { take_text(); }

int RendererPreload::open_fonts(void* self) {
  auto* me = static_cast<RendererPreload*>(self);
  me->text_ = std::make_unique<TextEngine>(me->scale_);
  return 0;
}

std::unique_ptr<TextEngine> RendererPreload::take_text() {
  if (fonts_) SDL_WaitThread(std::exchange(fonts_, nullptr), nullptr);
  return std::move(text_);
}

namespace {
bool is_software(SDL_Renderer* r) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

int output_size(SDL_Renderer* r, bool width) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  return width ? w : h;
}
}  // namespace

double window_pixel_scale(int output_w, int output_h, int screen_w, int screen_h, bool into_window) {
  double fit = Letterbox::fit(output_w, output_h, screen_w, screen_h).scale;
  return into_window ? std::max(kLeastPixelScale, fit) : std::max(1.0, fit);
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Window* window, int width, int height,
                         const std::string& art_folder, RendererPreload* preload)
    : r_(renderer), window_(window), software_(is_software(renderer)),
      // The software renderer draws into the window's own pixels: a target would only add its
      // memory and a scaled copy of the whole screen at every present.
      direct_(window && software_), width_(width), height_(height),
      scale_(window ? window_pixel_scale(output_size(renderer, true), output_size(renderer, false), width, height, direct_)
                    : 1),
      art_folder_(art_folder), art_(preload ? std::move(preload->art_) : nullptr),
      text_(preload ? preload->take_text() : nullptr) {
  preload_wasted_ = art_ && art_->scale != scale_;
  if (!art_ || art_->scale != scale_) art_ = std::make_unique<ArtLoader>(art_folder_, scale_);
  if (!art_->unreadable.empty()) {
    std::fprintf(stderr, "quillaro: %zu image(s) missing from %s, first %s\n", art_->unreadable.size(),
                 art_->folder.c_str(), art_->unreadable.front().c_str());
    warned_art_ = true;
  }
  if (!text_) text_ = std::make_unique<TextEngine>(scale_);
  text_->set_scale(scale_);
  wanted_scale_ = scale_;
  if (window_) SDL_GetRendererOutputSize(r_, &out_w_, &out_h_);
  if (!direct_) screen_ = make_target(scale_);
}

// The screen target at a pixel scale; opaque, copied into the window smoothly.
SDL_Texture* SdlRenderer::make_target(double scale) {
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     int(std::lround(width_ * scale)), int(std::lround(height_ * scale)));
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

SdlRenderer::~SdlRenderer() {
  art_.reset();
  for (PendingSprite& p : sprites_later_)
    if (SDL_Surface* s = p.surface.get()) SDL_FreeSurface(s);
  for (auto& [name, frames] : sprites_)
    for (auto& im : frames)
      if (im.texture) SDL_DestroyTexture(im.texture);
  clear_text_cache();
  for (auto& [r, t] : corners_) SDL_DestroyTexture(t);
  for (auto& [id, c] : canvases_) SDL_DestroyTexture(c.texture);
  if (screen_) {
    SDL_SetRenderTarget(r_, nullptr);
    SDL_DestroyTexture(screen_);
  }
}

// [SECTION] frames

void SdlRenderer::begin_frame(Color clear) {
  if (!warm_.empty() && ended_frame_) warm_sprites({});
  canvas_ = 0;
  discard_ = false;
  ops_.clear();
  clear_ = clear;
  hash_ = FrameHash();
  hash_.add(clear);
}

Letterbox SdlRenderer::letterbox() const {
  int w = width_, h = height_;
  if (window_) SDL_GetRendererOutputSize(r_, &w, &h);
  return Letterbox::fit(w, h, width_, height_);
}

// A new output size is followed at once for the copy into the window; the target, text and
// art are made again at the new scale only once the size has held for a few frames, so a
// resize by dragging does not rasterise everything at every step.
void SdlRenderer::follow_window() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  if (w != out_w_ || h != out_h_) {
    out_w_ = w, out_h_ = h;
    dirty_ = true;
    settle_ = 0;
    wanted_scale_ = window_pixel_scale(w, h, width_, height_, direct_);
  }
  if (wanted_scale_ != scale_ && ++settle_ >= kSettleFrames) set_scale(wanted_scale_);
}

// Images on their way (taken a few a frame once a frame has been drawn; before that the first
// drawing waits for them) or still to be warmed, a new scale waiting for the size to hold
// (followed only while the window shows), pictures being encoded or decoded, texts to warm.
bool SdlRenderer::busy() const {
  const bool shown = window_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
  return (art_ && ((frames_drawn_ > 0 && art_->outstanding()) || !warm_.empty())) ||
         (shown && wanted_scale_ != scale_ && settle_ < kSettleFrames) || !pictures_.empty() ||
         !sprites_later_.empty() || !text_ahead_.empty();
}

void SdlRenderer::set_scale(double scale) {
  if (!direct_) {
    SDL_Texture* t = make_target(scale);
    if (!t) return;  // too large for this renderer: stay as we are
    if (SDL_GetRenderTarget(r_) == screen_) SDL_SetRenderTarget(r_, nullptr);
    SDL_DestroyTexture(screen_);
    screen_ = t;
  }
  scale_ = scale;
  text_->set_scale(scale);
  clear_text_cache();
  for (auto& [r, c] : corners_) SDL_DestroyTexture(c);
  corners_.clear();
  art_ = std::make_unique<ArtLoader>(art_folder_, scale);
  dirty_ = true;
}

// The surface a frame is drawn on, cleared: the target, or the window's letterboxed part (its
// bars cleared too). Until a new window size has settled, the window's part is drawn at the
// old scale and stretched by SDL.
void SdlRenderer::begin_screen() {
  if (!direct_) {
    SDL_SetRenderTarget(r_, screen_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderClear(r_);
    return;
  }
  SDL_SetRenderTarget(r_, nullptr);
  SDL_RenderSetScale(r_, 1, 1);
  SDL_RenderSetViewport(r_, nullptr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  Letterbox lb = Letterbox::fit(out_w_, out_h_, width_, height_);
  SDL_Rect dest{lb.dest.x, lb.dest.y, lb.dest.w, lb.dest.h};
  bool bars = dest.w < out_w_ || dest.h < out_h_;
  if (bars) {
    SDL_SetRenderDrawColor(r_, kBars.r, kBars.g, kBars.b, kBars.a);
    SDL_RenderClear(r_);
  }
  SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, clear_.a);
  if (bars)
    SDL_RenderFillRect(r_, &dest);
  else
    SDL_RenderClear(r_);
  // The viewport is set at 1:1, so it is the letterbox's own pixels: SDL keeps it in pixels
  // when the scale changes, where one set under the stretch would be rounded off the letterbox.
  SDL_RenderSetViewport(r_, &dest);
  float stretch = lb.scale > 0 ? float(lb.scale / scale_) : 1.0f;
  SDL_RenderSetScale(r_, stretch, stretch);
}

// The recorded frame into the target, if the target does not already hold it.
void SdlRenderer::flush() {
  if (!pending_) return;
  pending_ = false;
  if (!dirty_ && hash_.value() == drawn_hash_ && !present_always_) return;
  // The images the frame lacks are all asked for, then the main thread joins the workers on
  // them before any is waited for.
  if (art_) {
    std::vector<std::size_t> lacking;
    for (const DrawCall& op : ops_)
      if (auto it = art_->by_name.find(op.sprite.sprite);
          op.kind == DrawCall::Kind::sprite && !sprites_.count(op.sprite.sprite) && it != art_->by_name.end())
        lacking.insert(lacking.end(), it->second.begin(), it->second.end());
    std::sort(lacking.begin(), lacking.end());
    lacking.erase(std::unique(lacking.begin(), lacking.end()), lacking.end());
    for (std::size_t i : lacking) art_->request(i);
    for (std::size_t i : lacking) art_waits_ += !art_->ready(i);
    for (std::size_t i : lacking) art_->help(i);
  }
  for (const DrawCall& op : ops_)
    if (op.kind == DrawCall::Kind::sprite) need_sprite(op.sprite.sprite);
  begin_screen();
  for (const DrawCall& op : ops_) draw_op(op, scale_);
  drawn_hash_ = hash_.value();
  dirty_ = false;
  ++frames_drawn_;
}

void SdlRenderer::end_frame() {
  const WarmAfterFrame warm{*this, frames_drawn_};
  ended_frame_ = true;
  canvas_ = 0;
  discard_ = false;
  if (frames_drawn_ > 0) take_art(false, kArtPerFrame);
  if (!window_) {
    pending_ = true;
    flush();
    SDL_RenderFlush(r_);
    return;
  }
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) {
    pending_ = true;  // drawn only if someone reads the screen
    return;
  }
  follow_window();
  bool changed = dirty_ || hash_.value() != drawn_hash_;
  if (!changed && !present_always_) return;
  pending_ = true;
  flush();
  if (direct_) {
    SDL_RenderPresent(r_);
    ++frames_presented_;
    return;
  }
  // The one copy of the frame into the window: 1:1 above the screen's size, scaled below it.
  SDL_SetRenderTarget(r_, nullptr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, kBars.r, kBars.g, kBars.b, kBars.a);
  SDL_RenderClear(r_);
  Letterbox lb = Letterbox::fit(out_w_, out_h_, width_, height_);
  SDL_Rect dest{lb.dest.x, lb.dest.y, lb.dest.w, lb.dest.h};
  SDL_RenderCopy(r_, screen_, nullptr, &dest);
  SDL_RenderPresent(r_);
  ++frames_presented_;
}

// Into a canvas a call is drawn at once; on the screen it is recorded for the frame.
void SdlRenderer::record(DrawCall op) {
  if (canvas_) {
    if (op.kind == DrawCall::Kind::sprite) need_sprite(op.sprite.sprite);
    draw_op(op, canvases_[canvas_].density);
    return;
  }
  hash_.add(op);
  ops_.push_back(std::move(op));
}

void SdlRenderer::draw_op(const DrawCall& op, double k) {
  switch (op.kind) {
    case DrawCall::Kind::sprite: draw_sprite_now(op.sprite, k); break;
    case DrawCall::Kind::text: draw_text_now(op.x, op.y, op.text, op.style, k); break;
    case DrawCall::Kind::rect: draw_rect_now(op.x, op.y, op.x2, op.y2, op.color, op.outline, k); break;
    case DrawCall::Kind::round_rect: draw_round_rect_now(op.x, op.y, op.x2, op.y2, op.radius, op.color, k); break;
  }
}

}  // namespace q
