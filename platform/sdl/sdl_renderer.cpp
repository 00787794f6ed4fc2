// [SECTION] art and images  [SECTION] frames  [SECTION] sprites  [SECTION] text
// [SECTION] shapes  [SECTION] canvases and screenshots
#include "platform/sdl/sdl_renderer.h"

#include "platform/sdl/png_reader.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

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

void FrameHash::add(std::string_view bytes) {
  add(std::int64_t(bytes.size()));  // "ab","c" and "a","bc" differ
  for (unsigned char c : bytes) h_ = (h_ ^ c) * 0x100000001b3ull;
}
void FrameHash::add(std::int64_t v) {
  for (int i = 0; i < 8; ++i) h_ = (h_ ^ ((std::uint64_t(v) >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
}
void FrameHash::add(double v) { add(std::bit_cast<std::int64_t>(v)); }
void FrameHash::add(const Color& c) { add(std::int64_t(c.r) | std::int64_t(c.g) << 8 | std::int64_t(c.b) << 16 | std::int64_t(c.a) << 24); }

// [SECTION] art and images

// Every image of the table, rasterised on SDL threads (SDL tidies its per-thread state only
// for its own threads) at the target's scale. Surfaces only: the SDL renderer is not for other
// threads. A large image is cut into bands rasterised side by side (the full-screen backdrop
// alone takes some 40 ms in one piece), largest images first; the main thread takes finished
// images as it goes, and does the bands of one it needs that no worker has begun.
class ArtLoader {
 public:
  struct Image {
    std::string name, path;
    int frame = 0;
    double origin_x = 0, origin_y = 0;
    int width = 0, height = 0;  // in screen pixels, from the image table
    SDL_Surface* surface = nullptr;
  };

  ArtLoader(std::string folder, double scale) : folder(std::move(folder)), scale(scale) {
    for (const Sprite& s : sprite_table()) {
      std::string name(s.name);
      for (int f = 0; f < s.frames; ++f) {
        std::string path = this->folder + "/" + name + "@" + std::to_string(f) + ".svg";
        std::error_code ec;
        if (f == 0 && !std::filesystem::exists(path, ec)) path = this->folder + "/" + name + ".svg";
        by_name[name].push_back(images.size());
        images.push_back({name, path, f, double(s.origin_x), double(s.origin_y), s.width, s.height});
      }
    }
    plan();
    done_ = std::make_unique<std::atomic<bool>[]>(images.size());
    left_ = std::make_unique<std::atomic<int>[]>(images.size());
    claimed_ = std::make_unique<std::atomic<bool>[]>(bands_.size());
    for (std::size_t i = 0; i < images.size(); ++i) done_[i] = false, left_[i] = int(bands_of_[i].size());
    for (std::size_t b = 0; b < bands_.size(); ++b) claimed_[b] = false;
    // A few workers: more only crowd out the main thread, which has the window to open.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t workers = std::clamp<std::size_t>(bands_.size() / 4, 1, std::clamp(cores - 1, 1u, kMaxWorkers));
    for (std::size_t i = 0; i < workers; ++i)
      if (SDL_Thread* t = SDL_CreateThread(work, "art", this)) threads_.push_back(t);
    if (threads_.empty()) work(this);
  }
  ~ArtLoader() {
    cancelled_ = true;
    for (SDL_Thread* t : threads_) SDL_WaitThread(t, nullptr);
    for (Image& im : images)
      if (im.surface) SDL_FreeSurface(im.surface);
    for (Band& b : bands_)
      if (b.surface) SDL_FreeSurface(b.surface);
  }
  // Does here the bands of image i that no worker has begun.
  void help(std::size_t i) {
    for (std::size_t b : bands_of_[i]) run(b);
  }
  // Waits until image i is finished, doing its unclaimed bands here.
  void finish(std::size_t i) {
    help(i);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_[i].load(); });
  }
  bool ready(std::size_t i) const { return done_[i]; }
  bool taken(std::size_t i) const { return taken_[i]; }
  void take(std::size_t i) { taken_[i] = true, ++taken_count_; }
  bool all_taken() const { return taken_count_ == images.size(); }

  const std::string folder;
  const double scale;
  std::vector<Image> images;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;

 private:
  struct Band {
    std::size_t image;
    int row = 0, rows = 0;  // in target pixels; rows 0 for the whole image in one piece
    SDL_Surface* surface = nullptr;
  };
  static constexpr int kBandPixels = 96 * 1024;
  static constexpr int kMaxBands = 8;
  static constexpr unsigned kMaxWorkers = 6;

  void plan() {
    taken_.assign(images.size(), false);
    bands_of_.resize(images.size());
    svg_.resize(images.size());
    std::vector<std::size_t> order(images.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto area = [&](std::size_t i) { return double(images[i].width) * images[i].height; };
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return area(a) > area(b); });
    for (std::size_t i : order) {
      const Image& im = images[i];
      if (FILE* f = std::fopen(im.path.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) svg_[i].append(buf, n);
        std::fclose(f);
      }
      int tw = int(std::lround(im.width * scale)), th = int(std::lround(im.height * scale));
      int n = std::clamp(tw * th / kBandPixels, 1, kMaxBands);
      // Bands need the root's own width and height to reframe, and no viewBox of its own.
      std::size_t root_end = svg_[i].find('>');
      if (root_end == std::string::npos || svg_[i].substr(0, root_end).find("viewBox") != std::string::npos) n = 1;
      for (int k = 0; k < n; ++k) {
        int r0 = th * k / n, r1 = th * (k + 1) / n;
        bands_of_[i].push_back(bands_.size());
        bands_.push_back({i, n == 1 ? 0 : r0, n == 1 ? 0 : r1 - r0});
      }
    }
  }
  // The image's SVG reframed to show only the band (a viewBox over its rows).
  std::string band_svg(const Band& b) const {
    const Image& im = images[b.image];
    const std::string& svg = svg_[b.image];
    std::size_t root = svg.find("<svg"), end = svg.find('>', root);
    std::size_t h = svg.find(" height=\"", root);
    if (root == std::string::npos || end == std::string::npos || h == std::string::npos || h > end) return svg;
    std::size_t h_end = svg.find('"', h + 9);
    char attrs[160];
    double top = b.row / scale, tall = b.rows / scale;
    std::snprintf(attrs, sizeof attrs, " height=\"%.6f\" viewBox=\"0 %.6f %d %.6f\"", tall, top, im.width, tall);
    return svg.substr(0, h) + attrs + svg.substr(h_end + 1);
  }
  void rasterise(Band& b) const {
    const Image& im = images[b.image];
    std::string text = b.rows ? band_svg(b) : svg_[b.image];
    if (text.empty()) return;
    SDL_RWops* in = SDL_RWFromConstMem(text.data(), int(text.size()));
    if (!in) return;
    int w = int(std::lround(im.width * scale)), h = b.rows ? b.rows : int(std::lround(im.height * scale));
    b.surface = scale == 1 && !b.rows ? IMG_LoadSVG_RW(in) : IMG_LoadSizedSVG_RW(in, w, h);
    SDL_RWclose(in);
    // In the textures' own format here, so that the main thread only copies it.
    if (b.surface && b.surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
      SDL_Surface* argb = SDL_ConvertSurfaceFormat(b.surface, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(b.surface);
      b.surface = argb;
    }
  }
  // The bands of an image, stacked into its surface.
  void assemble(std::size_t i) {
    const auto& mine = bands_of_[i];
    if (mine.size() == 1) {
      images[i].surface = std::exchange(bands_[mine[0]].surface, nullptr);
      return;
    }
    int w = int(std::lround(images[i].width * scale)), h = int(std::lround(images[i].height * scale));
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (std::size_t b : mine) {
      SDL_Surface* part = std::exchange(bands_[b].surface, nullptr);
      if (!part || !whole) {
        if (whole) SDL_FreeSurface(whole);
        whole = nullptr;
      } else {
        SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
        SDL_Rect at{0, bands_[b].row, part->w, part->h};
        SDL_BlitSurface(part, nullptr, whole, &at);
      }
      if (part) SDL_FreeSurface(part);
    }
    images[i].surface = whole;
  }
  void run(std::size_t b) {
    bool expected = false;
    if (!claimed_[b].compare_exchange_strong(expected, true)) return;
    rasterise(bands_[b]);
    std::size_t i = bands_[b].image;
    if (left_[i].fetch_sub(1) != 1) return;
    assemble(i);
    {
      std::lock_guard lock(mutex_);
      done_[i] = true;
    }
    finished_.notify_all();
  }
  static int work(void* self) {
    auto* me = static_cast<ArtLoader*>(self);
    for (std::size_t b = 0; b < me->bands_.size() && !me->cancelled_; ++b) me->run(b);
    return 0;
  }

  std::vector<std::string> svg_;
  std::vector<Band> bands_;                         // largest images first
  std::vector<std::vector<std::size_t>> bands_of_;  // per image
  std::unique_ptr<std::atomic<bool>[]> claimed_;    // per band
  std::unique_ptr<std::atomic<int>[]> left_;        // bands still to do, per image
  std::unique_ptr<std::atomic<bool>[]> done_;       // per image
  std::vector<bool> taken_;                         // main thread only
  std::size_t taken_count_ = 0;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<SDL_Thread*> threads_;
};

RendererPreload::RendererPreload(const std::string& art_folder, double scale)
    : art_(std::make_unique<ArtLoader>(art_folder, scale)), scale_(scale) {
  fonts_ = SDL_CreateThread(open_fonts, "fonts", this);
  if (!fonts_) open_fonts(this);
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
// Target pixels per screen pixel for a window's output: never below 1:1.
double output_scale(SDL_Renderer* r, SDL_Window* window, int width, int height) {
  if (!window) return 1;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  return std::max(1.0, Letterbox::fit(w, h, width, height).scale);
}
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Window* window, int width, int height,
                         const std::string& art_folder, RendererPreload* preload)
    : r_(renderer), window_(window), width_(width), height_(height),
      scale_(output_scale(renderer, window, width, height)), art_folder_(art_folder),
      art_(preload ? std::move(preload->art_) : nullptr), text_(preload ? preload->take_text() : nullptr) {
  if (!art_ || art_->scale != scale_) art_ = std::make_unique<ArtLoader>(art_folder_, scale_);
  if (!text_) text_ = std::make_unique<TextEngine>(scale_);
  text_->set_scale(scale_);
  wanted_scale_ = scale_;
  if (window_) SDL_GetRendererOutputSize(r_, &out_w_, &out_h_);
  screen_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, int(std::lround(width_ * scale_)),
                              int(std::lround(height_ * scale_)));
  if (screen_) {
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeLinear);
  }
}

SdlRenderer::~SdlRenderer() {
  art_.reset();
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

// Takes up to `most` images the loader has finished (all of them, waiting, when asked). Each
// costs a texture upload, so the first frame takes only its own and later frames a few at a
// time. Art that arrives for a sprite on the screen changes what the same drawing shows.
void SdlRenderer::take_art(bool wait_all, int most) {
  if (!art_) return;
  ArtLoader& loader = *art_;
  for (std::size_t i = 0; i < loader.images.size() && (wait_all || most > 0); ++i) {
    if (loader.taken(i)) continue;
    if (wait_all) loader.finish(i);
    if (!loader.ready(i)) continue;
    --most;
    take_image(i);
    for (const Op& op : ops_)
      if (op.kind == Op::Kind::sprite && op.sprite.sprite == loader.images[i].name) dirty_ = true;
  }
  if (loader.all_taken()) finish_art();
}

void SdlRenderer::take_image(std::size_t i) {
  ArtLoader& loader = *art_;
  auto& im = loader.images[i];
  double density = im.surface && im.width > 0 ? double(im.surface->w) / im.width : loader.scale;
  bool had = sprites_.count(im.name) > 0;  // at another scale: not missing
  if (!set_image(im.name, im.frame, im.surface, im.origin_x, im.origin_y, density) && !had)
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

// A sprite about to be drawn for the first time waits for its images; one drawn already at
// another scale is drawn as it is until the new images come. One that the frame-by-frame
// uploads have brought only some frames of waits for the rest: its frames would wrap wrongly.
void SdlRenderer::need_sprite(const std::string& name) {
  if (!art_) return;
  auto it = art_->by_name.find(name);
  if (it == art_->by_name.end()) return;
  auto have = sprites_.find(name);
  if (have != sprites_.end() && have->second.size() >= it->second.size()) return;
  for (std::size_t i : it->second) art_->finish(i);
  for (std::size_t i : it->second)
    if (!art_->taken(i)) take_image(i);
  if (art_->all_taken()) finish_art();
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
  if (surface && scale_ != 1) {
    int w = int(std::lround(surface->w * scale_)), h = int(std::lround(surface->h * scale_));
    SDL_FreeSurface(surface);
    in = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    surface = in ? IMG_LoadSizedSVG_RW(in, w, h) : nullptr;
    if (in) SDL_RWclose(in);
  }
  return set_image(name, frame, surface, ox, oy, scale_);
}

bool SdlRenderer::set_image(const std::string& name, int frame, SDL_Surface* surface, double ox, double oy,
                            double density) {
  if (!surface) return false;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, surface);
  Image im{t, surface->w, surface->h, density > 0 ? density : 1, ox, oy};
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
  dirty_ = true;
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
  return adopt_sprite_surface(name, read_png_bounded(png, kMaxImageSide));
}

bool SdlRenderer::adopt_sprite_surface(const std::string& name, SDL_Surface* surface) {
  if (!surface) return false;
  remove_sprite(name);
  return set_image(name, 0, surface, 0, 0, 1);
}

void SdlRenderer::remove_sprite(const std::string& name) {
  auto old = sprites_.find(name);
  if (old == sprites_.end()) return;
  for (auto& im : old->second)
    if (im.texture) SDL_DestroyTexture(im.texture);
  sprites_.erase(old);
}

// [SECTION] frames

void SdlRenderer::begin_frame(Color clear) {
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
    wanted_scale_ = std::max(1.0, Letterbox::fit(w, h, width_, height_).scale);
  }
  if (wanted_scale_ != scale_ && ++settle_ >= kSettleFrames) set_scale(wanted_scale_);
}

void SdlRenderer::set_scale(double scale) {
  int w = int(std::lround(width_ * scale)), h = int(std::lround(height_ * scale));
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) return;  // too large for this renderer: stay as we are
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  if (SDL_GetRenderTarget(r_) == screen_) SDL_SetRenderTarget(r_, nullptr);
  SDL_DestroyTexture(screen_);
  screen_ = t;
  scale_ = scale;
  text_->set_scale(scale);
  clear_text_cache();
  for (auto& [r, c] : corners_) SDL_DestroyTexture(c);
  corners_.clear();
  art_ = std::make_unique<ArtLoader>(art_folder_, scale);
  dirty_ = true;
}

// The recorded frame into the target, if the target does not already hold it.
void SdlRenderer::flush() {
  if (!pending_) return;
  pending_ = false;
  if (!dirty_ && hash_.value() == drawn_hash_ && !present_always_) return;
  // Every image the frame lacks that no worker has begun is done here before any is waited for.
  if (art_)
    for (const Op& op : ops_)
      if (auto it = art_->by_name.find(op.sprite.sprite);
          op.kind == Op::Kind::sprite && !sprites_.count(op.sprite.sprite) && it != art_->by_name.end())
        for (std::size_t i : it->second) art_->help(i);
  for (const Op& op : ops_)
    if (op.kind == Op::Kind::sprite) need_sprite(op.sprite.sprite);
  SDL_SetRenderTarget(r_, screen_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, clear_.a);
  SDL_RenderClear(r_);
  for (const Op& op : ops_) draw_op(op, scale_);
  drawn_hash_ = hash_.value();
  dirty_ = false;
  ++frames_drawn_;
}

void SdlRenderer::end_frame() {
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

void SdlRenderer::draw_op(const Op& op, double k) {
  switch (op.kind) {
    case Op::Kind::sprite: draw_sprite_now(op.sprite, k); break;
    case Op::Kind::text: draw_text_now(op.x, op.y, op.text, op.style, k); break;
    case Op::Kind::rect: draw_rect_now(op.x, op.y, op.x2, op.y2, op.color, op.outline, k); break;
    case Op::Kind::round_rect: draw_round_rect_now(op.x, op.y, op.x2, op.y2, op.radius, op.color, k); break;
  }
}

// [SECTION] sprites

void SdlRenderer::sprite(const SpriteDraw& d) {
  if (discard_) return;
  if (canvas_) {
    need_sprite(d.sprite);
    draw_sprite_now(d, 1);
    return;
  }
  Op op;
  op.kind = Op::Kind::sprite;
  op.sprite = d;
  hash_.add(std::int64_t(op.kind));
  hash_.add(d.sprite);
  hash_.add(std::int64_t(d.frame));
  for (double v : {d.x, d.y, d.scale_x, d.scale_y, d.angle, d.alpha, d.width, d.height}) hash_.add(v);
  hash_.add(d.blend);
  ops_.push_back(std::move(op));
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
  double sx = std::abs(d.scale_x), sy = std::abs(d.scale_y);
  double w = im.w / im.density, h = im.h / im.density;  // in screen pixels
  if (d.width > 0 && d.height > 0 && w > 0 && h > 0) sx = d.width / w, sy = d.height / h;
  // The origin, measured in the image as it is drawn (mirrored when the scale is negative).
  double ox = (d.scale_x < 0 ? w - im.origin_x : im.origin_x) * sx;
  double oy = (d.scale_y < 0 ? h - im.origin_y : im.origin_y) * sy;
  int flip = (d.scale_x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.scale_y < 0 ? SDL_FLIP_VERTICAL : 0);
  if (d.angle == 0 && flip == 0 && sx == 1 && sy == 1 && k == im.density) {
    // The common case stays on whole pixels, so art made at this scale is copied exactly.
    SDL_Rect dst{int(std::lround((d.x - ox) * k)), int(std::lround((d.y - oy) * k)), im.w, im.h};
    SDL_RenderCopy(r_, im.texture, nullptr, &dst);
    return;
  }
  SDL_FRect dst{float((d.x - ox) * k), float((d.y - oy) * k), float(w * sx * k), float(h * sy * k)};
  SDL_FPoint centre{float(ox * k), float(oy * k)};
  // SDL turns clockwise; the runtime's angles turn counter-clockwise as seen on screen.
  SDL_RenderCopyExF(r_, im.texture, nullptr, &dst, -d.angle, &centre, SDL_RendererFlip(flip));
}

// [SECTION] text

SdlRenderer::TextBlock SdlRenderer::make_text(const std::string& font, std::string_view text, const TextStyle& style) {
  TextBlock block;
  block.density = text_->scale();
  const Face* face = text_->face(font);
  if (!face) return block;
  double e = text_->scale();
  TextLayout layout = text_->layout(*face, text, style.line_sep > 0 ? style.line_sep * e : style.line_sep,
                                   style.wrap_width > 0 ? style.wrap_width * e : style.wrap_width);
  if (style.clip_width > 0) {
    const double clip = style.clip_width * e;
    // A clipped text keeps to its one line: no "#" break and nothing past its column.
    std::string_view line = text.substr(0, text.find('#'));
    if (line.size() != text.size()) layout = text_->layout(*face, line, -1, -1);
    if (layout.width > clip) {
      std::vector<std::size_t> cuts;
      for (std::size_t i = 0; i < line.size();) {
        std::size_t at = i;
        if (!joins_previous(next_code_point(line, i)) && at > 0) cuts.push_back(at);
      }
      std::size_t lo = 0, hi = cuts.size();  // the longest prefix (or suffix) that fits, with its ellipsis
      TextLayout best = text_->layout(*face, "…", -1, -1);
      while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        std::string candidate = style.clip_start ? "…" + std::string(line.substr(cuts[cuts.size() - mid]))
                                                 : std::string(line.substr(0, cuts[mid - 1])) + "…";
        TextLayout l = text_->layout(*face, candidate, -1, -1);
        if (l.width <= clip) {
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
  SDL_Surface* surface = text_->rasterise(layout, style.halign);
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
  if (canvas_) {
    draw_text_now(x, y, text, style, 1);
    return;
  }
  Op op;
  op.kind = Op::Kind::text;
  op.x = x, op.y = y;
  op.text = text;
  op.style = style;
  hash_.add(std::int64_t(op.kind));
  hash_.add(text);
  hash_.add(style.font);
  hash_.add(std::int64_t(style.halign) | std::int64_t(style.valign) << 4);
  hash_.add(style.color);
  for (double v : {x, y, style.alpha, style.line_sep, style.wrap_width, style.clip_width}) hash_.add(v);
  hash_.add(std::int64_t(style.clip_start));
  ops_.push_back(std::move(op));
}

void SdlRenderer::draw_text_now(double x, double y, std::string_view text, const TextStyle& style, double k) {
  if (!text_->ok()) {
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
    key += std::to_string(style.clip_width) + (style.clip_start ? "<" : "") + '\x1f';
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
    if (k == drawn->density) {
      // Whole pixels of the block's own size: the glyphs are copied, never resampled.
      SDL_Rect dst{int(std::lround(x * k)) - drawn->anchor_x + drawn->ink.x, int(std::lround(y * k - top)) + drawn->ink.y,
                   drawn->ink.w, drawn->ink.h};
      SDL_RenderCopy(r_, drawn->texture, nullptr, &dst);
    } else {
      double f = k / drawn->density;
      SDL_FRect dst{float(x * k + (drawn->ink.x - drawn->anchor_x) * f), float(y * k + (drawn->ink.y - top) * f),
                    float(drawn->ink.w * f), float(drawn->ink.h * f)};
      SDL_RenderCopyF(r_, drawn->texture, nullptr, &dst);
    }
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

void SdlRenderer::clear_text_cache() {
  for (auto& [key, block] : text_lru_)
    if (block.texture) SDL_DestroyTexture(block.texture);
  text_lru_.clear();
  text_index_.clear();
  text_bytes_ = 0;
}

void SdlRenderer::set_text_cache_limit(std::size_t entries, std::size_t bytes) {
  text_limit_ = entries;
  text_byte_limit_ = bytes;
  if (entries == 0)
    clear_text_cache();
  else
    trim_text_cache();
}

// [SECTION] shapes

void SdlRenderer::rect(double x1, double y1, double x2, double y2, Color c, bool outline) {
  if (discard_ || c.a == 0) return;
  if (canvas_) {
    draw_rect_now(x1, y1, x2, y2, c, outline, 1);
    return;
  }
  Op op;
  op.kind = Op::Kind::rect;
  op.x = x1, op.y = y1, op.x2 = x2, op.y2 = y2;
  op.color = c;
  op.outline = outline;
  hash_.add(std::int64_t(op.kind) | std::int64_t(outline) << 8);
  for (double v : {x1, y1, x2, y2}) hash_.add(v);
  hash_.add(c);
  ops_.push_back(std::move(op));
}

void SdlRenderer::draw_rect_now(double x1, double y1, double x2, double y2, Color c, bool outline, double k) {
  SDL_FRect box{float(std::min(x1, x2) * k), float(std::min(y1, y2) * k), float(std::abs(x2 - x1) * k),
                float(std::abs(y2 - y1) * k)};
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  if (!outline) {
    SDL_RenderFillRectF(r_, &box);
  } else if (k == 1) {
    SDL_RenderDrawRectF(r_, &box);
  } else {
    // One screen pixel wide at any scale.
    float t = float(k);
    SDL_FRect sides[4] = {{box.x, box.y, box.w, t}, {box.x, box.y + box.h - t, box.w, t},
                          {box.x, box.y + t, t, box.h - 2 * t}, {box.x + box.w - t, box.y + t, t, box.h - 2 * t}};
    SDL_RenderFillRectsF(r_, sides, 4);
  }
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
  if (canvas_) {
    draw_round_rect_now(x1, y1, x2, y2, radius, c, 1);
    return;
  }
  Op op;
  op.kind = Op::Kind::round_rect;
  op.x = x1, op.y = y1, op.x2 = x2, op.y2 = y2, op.radius = radius;
  op.color = c;
  hash_.add(std::int64_t(op.kind));
  for (double v : {x1, y1, x2, y2, radius}) hash_.add(v);
  hash_.add(c);
  ops_.push_back(std::move(op));
}

void SdlRenderer::draw_round_rect_now(double x1, double y1, double x2, double y2, double radius, Color c, double k) {
  // Whole pixels, so the nine pieces meet exactly: no seams and no doubled alpha.
  int l = int(std::lround(std::min(x1, x2) * k)), t = int(std::lround(std::min(y1, y2) * k));
  int rt = int(std::lround(std::max(x1, x2) * k)), b = int(std::lround(std::max(y1, y2) * k));
  int w = rt - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  int r = std::clamp(int(std::lround(radius * k)), 0, std::min({w / 2, h / 2, kMaxCornerRadius}));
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

bool SdlRenderer::save_texture_png(SDL_Texture* texture, SDL_Rect area, const std::string& path) const {
  if (path.empty() || !texture) return false;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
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
  SDL_Texture* before = SDL_GetRenderTarget(r_);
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

std::string SdlRenderer::screenshot_png() {
  SDL_Surface* s = read_screen();
  std::string png = s ? encode_png(s) : std::string();
  if (s) SDL_FreeSurface(s);
  return png;
}

bool SdlRenderer::save_canvas_png(int canvas, int x, int y, int w, int h, const std::string& path) {
  auto it = canvases_.find(canvas);
  if (it == canvases_.end()) return false;
  SDL_Rect want{x, y, w, h}, bounds{0, 0, it->second.w, it->second.h}, area;
  if (!SDL_IntersectRect(&want, &bounds, &area)) return false;
  return save_texture_png(it->second.texture, area, path);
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

SDL_Surface* SdlRenderer::read_target() {
  flush();
  int w = 0, h = 0;
  SDL_QueryTexture(screen_, nullptr, nullptr, &w, &h);
  return read_texture(screen_, w, h);
}

// Screenshots are of the game's 640 x 1136 screen at any window size.
SDL_Surface* SdlRenderer::read_screen() {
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
