// [SECTION] art and images  [SECTION] frame  [SECTION] sprites  [SECTION] text
// [SECTION] shapes  [SECTION] canvases and screenshots
#include "platform/sdl/sdl_renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/sprite.h"

namespace q {
namespace {

constexpr int kMaxImageSide = 4096;  // a picture from the network larger than this is refused
constexpr int kMaxCornerRadius = 512;
constexpr SDL_Color kBars{0x0F, 0x18, 0x30, 255};  // around the screen when the window's shape differs

Uint8 alpha_byte(double alpha, Uint8 a) {
  return Uint8(std::lround(std::clamp(alpha, 0.0, 1.0) * a));
}

// The smallest rectangle holding every pixel with any cover (ARGB8888); empty when none.
SDL_Rect ink_box(SDL_Surface* s) {
  int left = s->w, right = -1, top = s->h, bottom = -1;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if (row[x] >> 24) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}


// Marks that sit on the character before them: a cut never separates them from it.
bool joins_previous(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) ||
         c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF);
}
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

Letterbox Letterbox::fit(int window_w, int window_h, int screen_w, int screen_h) {
  Letterbox lb;
  if (window_w <= 0 || window_h <= 0 || screen_w <= 0 || screen_h <= 0) return lb;
  lb.scale = std::min(double(window_w) / screen_w, double(window_h) / screen_h);
  int w = int(std::lround(screen_w * lb.scale)), h = int(std::lround(screen_h * lb.scale));
  lb.dest = SDL_Rect{(window_w - w) / 2, (window_h - h) / 2, w, h};
  return lb;
}

SDL_FPoint Letterbox::to_screen(double wx, double wy) const {
  if (scale <= 0) return SDL_FPoint{float(wx), float(wy)};
  return SDL_FPoint{float((wx - dest.x) / scale), float((wy - dest.y) / scale)};
}

// [SECTION] art and images

// Every image of the table, rasterised on SDL threads (SDL tidies its per-thread state only
// for its own threads). Surfaces only: the SDL renderer is not for other threads.
class SdlRenderer::ArtLoader {
 public:
  struct Image {
    std::string name, path;
    int frame = 0;
    double origin_x = 0, origin_y = 0;
    SDL_Surface* surface = nullptr;
  };

  explicit ArtLoader(std::string folder) : folder(std::move(folder)) {
    for (const Sprite& s : sprite_table()) {
      std::string name(s.name);
      for (int f = 0; f < s.frames; ++f) {
        std::string path = this->folder + "/" + name + "@" + std::to_string(f) + ".svg";
        std::error_code ec;
        if (f == 0 && !std::filesystem::exists(path, ec)) path = this->folder + "/" + name + ".svg";
        images.push_back({name, path, f, double(s.origin_x), double(s.origin_y)});
      }
    }
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t workers = std::clamp<std::size_t>(images.size() / 4, 1, cores);
    for (std::size_t i = 0; i < workers; ++i)
      if (SDL_Thread* t = SDL_CreateThread(work, "art", this)) threads_.push_back(t);
    if (threads_.empty()) work(this);
  }
  ~ArtLoader() {
    wait();
    for (Image& im : images)
      if (im.surface) SDL_FreeSurface(im.surface);
  }
  void wait() {
    for (SDL_Thread* t : threads_) SDL_WaitThread(t, nullptr);
    threads_.clear();
  }

  std::string folder;
  std::vector<Image> images;

 private:
  static int work(void* self) {
    auto* me = static_cast<ArtLoader*>(self);
    for (std::size_t i; (i = me->next_++) < me->images.size();) {
      Image& im = me->images[i];
      SDL_RWops* in = SDL_RWFromFile(im.path.c_str(), "rb");
      im.surface = in ? IMG_LoadSVG_RW(in) : nullptr;
      if (in) SDL_RWclose(in);
    }
    return 0;
  }
  std::atomic<std::size_t> next_{0};
  std::vector<SDL_Thread*> threads_;
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Window* window, int width, int height,
                         const std::string& art_folder)
    : r_(renderer), window_(window), width_(width), height_(height),
      art_(std::make_unique<ArtLoader>(art_folder)) {
  screen_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
  if (screen_) {
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeLinear);
    SDL_SetRenderTarget(r_, screen_);
  }
  take_art(*art_);
  art_.reset();
}

SdlRenderer::~SdlRenderer() {
  for (auto& [name, frames] : sprites_)
    for (auto& im : frames)
      if (im.texture) SDL_DestroyTexture(im.texture);
  for (auto& [key, block] : text_lru_)
    if (block.texture) SDL_DestroyTexture(block.texture);
  for (auto& [r, t] : corners_) SDL_DestroyTexture(t);
  for (auto& [id, c] : canvases_) SDL_DestroyTexture(c.texture);
  if (screen_) {
    SDL_SetRenderTarget(r_, nullptr);
    SDL_DestroyTexture(screen_);
  }
}

void SdlRenderer::take_art(ArtLoader& loader) {
  loader.wait();
  for (auto& im : loader.images) {
    if (!set_image(im.name, im.frame, im.surface, im.origin_x, im.origin_y)) missing_art_.push_back(im.path);
    im.surface = nullptr;  // set_image has freed it
  }
  if (!missing_art_.empty())
    std::fprintf(stderr, "quillaro: %zu image(s) missing from %s, first %s\n", missing_art_.size(),
                 loader.folder.c_str(), missing_art_.front().c_str());
}

bool SdlRenderer::add_svg_sprite(const std::string& name, int frame, const std::string& svg, double ox, double oy) {
  SDL_RWops* in = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  SDL_Surface* surface = in ? IMG_LoadSVG_RW(in) : nullptr;
  if (in) SDL_RWclose(in);
  return set_image(name, frame, surface, ox, oy);
}

bool SdlRenderer::set_image(const std::string& name, int frame, SDL_Surface* surface, double ox, double oy) {
  if (!surface) return false;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, surface);
  Image im{t, surface->w, surface->h, ox, oy};
  SDL_FreeSurface(surface);
  if (!t || frame < 0) {
    if (t) SDL_DestroyTexture(t);
    return false;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  auto& frames = sprites_[name];
  if (frames.size() <= std::size_t(frame)) frames.resize(frame + 1);
  if (frames[frame].texture) SDL_DestroyTexture(frames[frame].texture);
  frames[frame] = im;
  return true;
}

bool SdlRenderer::load_sprite_png(const std::string& name, const std::string& png) {
  // The bytes come from the network: check the header before handing them to the decoder,
  // and refuse pictures too large to be an avatar.
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (png.size() < 33 || png.compare(0, kSignature.size(), kSignature) != 0 || png.compare(12, 4, "IHDR") != 0)
    return false;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > std::uint32_t(kMaxImageSide) || h > std::uint32_t(kMaxImageSide)) return false;
  SDL_RWops* in = SDL_RWFromConstMem(png.data(), int(png.size()));
  SDL_Surface* surface = in ? IMG_LoadPNG_RW(in) : nullptr;
  if (in) SDL_RWclose(in);
  return adopt_sprite_surface(name, surface);
}

bool SdlRenderer::adopt_sprite_surface(const std::string& name, SDL_Surface* surface) {
  if (!surface) return false;
  remove_sprite(name);
  return set_image(name, 0, surface, 0, 0);
}

void SdlRenderer::remove_sprite(const std::string& name) {
  auto old = sprites_.find(name);
  if (old == sprites_.end()) return;
  for (auto& im : old->second)
    if (im.texture) SDL_DestroyTexture(im.texture);
  sprites_.erase(old);
}

// [SECTION] frame

void SdlRenderer::begin_frame(Color clear) {
  canvas_ = 0;
  discard_ = false;
  SDL_SetRenderTarget(r_, screen_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(r_);
}

Letterbox SdlRenderer::letterbox() const {
  int w = width_, h = height_;
  if (window_) SDL_GetRendererOutputSize(r_, &w, &h);
  return Letterbox::fit(w, h, width_, height_);
}

void SdlRenderer::end_frame() {
  canvas_ = 0;
  discard_ = false;
  if (!window_) {
    SDL_RenderFlush(r_);
    return;
  }
  // The one scaled copy of the frame: scaling every draw instead costs several times more.
  SDL_SetRenderTarget(r_, nullptr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, kBars.r, kBars.g, kBars.b, kBars.a);
  SDL_RenderClear(r_);
  Letterbox lb = letterbox();
  SDL_RenderCopy(r_, screen_, nullptr, &lb.dest);
  SDL_RenderPresent(r_);
  SDL_SetRenderTarget(r_, screen_);
}

// [SECTION] sprites

void SdlRenderer::sprite(const SpriteDraw& d) {
  if (discard_) return;
  auto it = sprites_.find(d.sprite);
  if (it == sprites_.end() || it->second.empty()) return;
  const auto& frames = it->second;
  int n = int(frames.size());
  const Image& im = frames[((d.frame % n) + n) % n];
  Uint8 a = alpha_byte(d.alpha, d.blend.a);
  if (!im.texture || a == 0 || d.scale_x == 0 || d.scale_y == 0) return;
  SDL_SetTextureColorMod(im.texture, d.blend.r, d.blend.g, d.blend.b);
  SDL_SetTextureAlphaMod(im.texture, a);
  double sx = std::abs(d.scale_x), sy = std::abs(d.scale_y);
  if (d.width > 0 && d.height > 0 && im.w > 0 && im.h > 0) sx = d.width / im.w, sy = d.height / im.h;
  // The origin, measured in the image as it is drawn (mirrored when the scale is negative).
  double ox = (d.scale_x < 0 ? im.w - im.origin_x : im.origin_x) * sx;
  double oy = (d.scale_y < 0 ? im.h - im.origin_y : im.origin_y) * sy;
  int flip = (d.scale_x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.scale_y < 0 ? SDL_FLIP_VERTICAL : 0);
  if (d.angle == 0 && flip == 0 && sx == 1 && sy == 1) {
    // The common case stays on whole pixels, so 1:1 art is copied exactly, never resampled.
    SDL_Rect dst{int(std::lround(d.x - ox)), int(std::lround(d.y - oy)), im.w, im.h};
    SDL_RenderCopy(r_, im.texture, nullptr, &dst);
    return;
  }
  SDL_FRect dst{float(d.x - ox), float(d.y - oy), float(im.w * sx), float(im.h * sy)};
  SDL_FPoint centre{float(ox), float(oy)};
  // SDL turns clockwise; the runtime's angles turn counter-clockwise as seen on screen.
  SDL_RenderCopyExF(r_, im.texture, nullptr, &dst, -d.angle, &centre, SDL_RendererFlip(flip));
}

// [SECTION] text

SdlRenderer::TextBlock SdlRenderer::make_text(const std::string& font, std::string_view text, const TextStyle& style) {
  TextBlock block;
  const Face* face = text_.face(font);
  if (!face) return block;
  TextLayout layout = text_.layout(*face, text, style.line_sep, style.wrap_width);
  if (style.clip_width > 0) {
    // A clipped text keeps to its one line: no "#" break and nothing past its column.
    std::string_view line = text.substr(0, text.find('#'));
    if (line.size() != text.size()) layout = text_.layout(*face, line, -1, -1);
    if (layout.width > style.clip_width) {
      std::vector<std::size_t> cuts;
      for (std::size_t i = 0; i < line.size();) {
        std::size_t at = i;
        if (!joins_previous(next_code_point(line, i)) && at > 0) cuts.push_back(at);
      }
      std::size_t lo = 0, hi = cuts.size();  // the longest prefix that fits, with its ellipsis
      TextLayout best = text_.layout(*face, "…", -1, -1);
      while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        std::string candidate = std::string(line.substr(0, cuts[mid - 1])) + "…";
        TextLayout l = text_.layout(*face, candidate, -1, -1);
        if (l.width <= style.clip_width) {
          lo = mid;
          best = std::move(l);
        } else {
          hi = mid - 1;
        }
      }
      layout = std::move(best);
    }
  }
  block.w = layout.width;
  block.h = layout.height;
  block.anchor_x = TextEngine::anchor_x(layout, style.halign);
  SDL_Surface* surface = text_.rasterise(layout, style.halign);
  if (!surface) return block;
  ++texts_rasterised_;
  // Most of a line box is empty above and below the letters; blending it nine times for
  // every outlined text is most of a frame's cost, so only the inked part is kept.
  block.ink = ink_box(surface);
  if (block.ink.w > 0) {
    SDL_Surface* inked = SDL_CreateRGBSurfaceWithFormat(0, block.ink.w, block.ink.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (inked) {
      SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(surface, &block.ink, inked, nullptr);
      block.texture = SDL_CreateTextureFromSurface(r_, inked);
      SDL_FreeSurface(inked);
    }
  }
  SDL_FreeSurface(surface);
  if (block.texture) {
    SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
    block.bytes = std::size_t(block.ink.w) * std::size_t(block.ink.h) * 4;
  }
  return block;
}

void SdlRenderer::text(double x, double y, std::string_view text, const TextStyle& style) {
  if (discard_ || text.empty()) return;
  if (!text_.ok()) {
    if (!warned_fonts_) std::fprintf(stderr, "quillaro: no Thai font found; text is not drawn\n");
    warned_fonts_ = true;
    return;
  }
  Uint8 a = alpha_byte(style.alpha, style.color.a);
  if (a == 0) return;
  TextBlock block;
  TextBlock* drawn = &block;
  if (text_limit_ == 0) {
    block = make_text(style.font, text, style);
  } else {
    // Colour and alpha tint the cached white block, so they are not part of the key.
    std::string key = style.font;
    key += '\x1f';
    key += char('0' + int(style.halign));
    key += std::to_string(style.line_sep) + '\x1f' + std::to_string(style.wrap_width) + '\x1f';
    key += std::to_string(style.clip_width) + '\x1f';
    key.append(text);
    auto hit = text_index_.find(key);
    if (hit != text_index_.end()) {
      text_lru_.splice(text_lru_.begin(), text_lru_, hit->second);
    } else {
      text_lru_.emplace_front(key, make_text(style.font, text, style));
      text_index_[key] = text_lru_.begin();
      text_bytes_ += text_lru_.front().second.bytes;
    }
    drawn = &text_lru_.front().second;
  }
  if (drawn->texture) {
    SDL_SetTextureColorMod(drawn->texture, style.color.r, style.color.g, style.color.b);
    SDL_SetTextureAlphaMod(drawn->texture, a);
    double top = style.valign == VAlign::top ? 0 : style.valign == VAlign::middle ? drawn->h / 2.0 : drawn->h;
    SDL_Rect dst{int(std::lround(x)) - drawn->anchor_x + drawn->ink.x, int(std::lround(y - top)) + drawn->ink.y,
                 drawn->ink.w, drawn->ink.h};
    SDL_RenderCopy(r_, drawn->texture, nullptr, &dst);
  }
  if (text_limit_ == 0) {
    if (block.texture) SDL_DestroyTexture(block.texture);
  } else {
    trim_text_cache();
  }
}

void SdlRenderer::trim_text_cache() {
  // Never evicts the block just drawn, which stands at the front.
  while (text_lru_.size() > 1 && (text_lru_.size() > text_limit_ || text_bytes_ > text_byte_limit_)) {
    auto& [key, block] = text_lru_.back();
    if (block.texture) SDL_DestroyTexture(block.texture);
    text_bytes_ -= block.bytes;
    text_index_.erase(key);
    text_lru_.pop_back();
  }
}

void SdlRenderer::set_text_cache_limit(std::size_t entries, std::size_t bytes) {
  text_limit_ = entries;
  text_byte_limit_ = bytes;
  if (entries == 0) {
    for (auto& [key, block] : text_lru_)
      if (block.texture) SDL_DestroyTexture(block.texture);
    text_lru_.clear();
    text_index_.clear();
    text_bytes_ = 0;
  } else {
    trim_text_cache();
  }
}

// [SECTION] shapes

void SdlRenderer::rect(double x1, double y1, double x2, double y2, Color c, bool outline) {
  if (discard_ || c.a == 0) return;
  SDL_FRect box{float(std::min(x1, x2)), float(std::min(y1, y2)), float(std::abs(x2 - x1)), float(std::abs(y2 - y1))};
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  if (outline)
    SDL_RenderDrawRectF(r_, &box);
  else
    SDL_RenderFillRectF(r_, &box);
}

SDL_Texture* SdlRenderer::corner(int radius) {
  if (auto it = corners_.find(radius); it != corners_.end()) return it->second;
  if (corners_.size() >= 64) {
    for (auto& [r, t] : corners_) SDL_DestroyTexture(t);
    corners_.clear();
  }
  int side = 2 * radius;
  SDL_Surface* disc = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!disc) return nullptr;
  // Coverage of each pixel by the disc, from its centre's distance to the rim: a smooth edge.
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(disc->pixels) + y * disc->pitch);
    for (int x = 0; x < side; ++x) {
      double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
      double cover = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
      row[x] = (Uint32(std::lround(cover * 255)) << 24) | 0x00FFFFFFu;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, disc);
  SDL_FreeSurface(disc);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  corners_[radius] = t;
  return t;
}

void SdlRenderer::round_rect(double x1, double y1, double x2, double y2, double radius, Color c) {
  if (discard_ || c.a == 0) return;
  // Whole pixels, so the nine pieces meet exactly: no seams and no doubled alpha.
  int l = int(std::lround(std::min(x1, x2))), t = int(std::lround(std::min(y1, y2)));
  int rt = int(std::lround(std::max(x1, x2))), b = int(std::lround(std::max(y1, y2)));
  int w = rt - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  int r = std::clamp(int(std::lround(radius)), 0, std::min({w / 2, h / 2, kMaxCornerRadius}));
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_Texture* disc = r > 0 ? corner(r) : nullptr;
  if (!disc) {
    SDL_Rect all{l, t, w, h};
    SDL_RenderFillRect(r_, &all);
    return;
  }
  SDL_SetTextureColorMod(disc, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(disc, c.a);
  const SDL_Rect src[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
  const SDL_Rect dst[4] = {{l, t, r, r}, {rt - r, t, r, r}, {l, b - r, r, r}, {rt - r, b - r, r, r}};
  for (int i = 0; i < 4; ++i) SDL_RenderCopy(r_, disc, &src[i], &dst[i]);
  SDL_Rect middle{l + r, t, w - 2 * r, h}, left{l, t + r, r, h - 2 * r}, right{rt - r, t + r, r, h - 2 * r};
  for (const SDL_Rect* piece : {&middle, &left, &right})
    if (piece->w > 0 && piece->h > 0) SDL_RenderFillRect(r_, piece);
}

// [SECTION] canvases and screenshots

int SdlRenderer::create_canvas(int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return -1;
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) return -1;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  int id = next_canvas_++;
  canvases_[id] = Canvas{t, w, h};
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

SDL_Texture* SdlRenderer::current_target() const { return SDL_GetRenderTarget(r_); }

bool SdlRenderer::save_texture_png(SDL_Texture* texture, SDL_Rect area, const std::string& path) const {
  if (path.empty() || !texture) return false;
  SDL_Texture* before = current_target();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = s && SDL_SetRenderTarget(r_, texture) == 0 &&
            SDL_RenderReadPixels(r_, &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, path.c_str()) == 0;
  SDL_SetRenderTarget(r_, before);
  if (s) SDL_FreeSurface(s);
  return ok;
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

std::string SdlRenderer::texture_png(SDL_Texture* texture, SDL_Rect area) const {
  if (!texture) return {};
  SDL_Texture* before = current_target();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = s && SDL_SetRenderTarget(r_, texture) == 0 &&
            SDL_RenderReadPixels(r_, &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  SDL_SetRenderTarget(r_, before);
  std::string png = ok ? encode_png(s) : std::string();
  if (s) SDL_FreeSurface(s);
  return png;
}

std::string SdlRenderer::canvas_png(int canvas, int x, int y, int w, int h) {
  auto it = canvases_.find(canvas);
  if (it == canvases_.end()) return {};
  SDL_Rect want{x, y, w, h}, bounds{0, 0, it->second.w, it->second.h}, area;
  if (!SDL_IntersectRect(&want, &bounds, &area)) return {};
  return texture_png(it->second.texture, area);
}

std::string SdlRenderer::screenshot_png() { return texture_png(screen_, SDL_Rect{0, 0, width_, height_}); }

bool SdlRenderer::save_canvas_png(int canvas, int x, int y, int w, int h, const std::string& path) {
  auto it = canvases_.find(canvas);
  if (it == canvases_.end()) return false;
  SDL_Rect want{x, y, w, h}, bounds{0, 0, it->second.w, it->second.h}, area;
  if (!SDL_IntersectRect(&want, &bounds, &area)) return false;
  return save_texture_png(it->second.texture, area, path);
}

bool SdlRenderer::save_screenshot_png(const std::string& path) {
  return save_texture_png(screen_, SDL_Rect{0, 0, width_, height_}, path);
}

SDL_Surface* SdlRenderer::read_screen() const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_Texture* before = current_target();
  SDL_Rect all{0, 0, width_, height_};
  bool ok = SDL_SetRenderTarget(r_, screen_) == 0 &&
            SDL_RenderReadPixels(r_, &all, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  SDL_SetRenderTarget(r_, before);
  if (!ok) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

}  // namespace q
