// What the SDL renderer's files share; not for use outside the renderer.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/sprite.h"

namespace q {

inline constexpr int kMaxImageSide = 4096;  // a picture from the network larger than this is refused

// `s` made at most w x h pixels, off the frame (freed, or handed back as it is when it fits or
// cannot be shrunk): halved while at least twice too large, each halving averaging 2 x 2
// pixels, then stretched the rest of the way. ARGB8888 only.
SDL_Surface* shrink_surface(SDL_Surface* s, int w, int h);
// `s` made exactly w x h: shrunk as above, or stretched up. ARGB8888 only.
SDL_Surface* fit_surface(SDL_Surface* s, int w, int h);

// `work` for a thread that SDL did not make: SDL frees what it keeps per thread (its error
// text) by itself only on threads of its own.
template <class Work>
auto off_frame(Work work) {
  return [work = std::move(work)] {
    auto result = work();
    SDL_TLSCleanup();
    return result;
  };
}

inline Uint8 alpha_byte(double alpha, Uint8 a) { return Uint8(std::lround(std::clamp(alpha, 0.0, 1.0) * a)); }

// The images of the table, rasterised on first use on SDL threads (SDL tidies its per-thread
// state only for its own threads) at the target's scale: start-up rasterises nothing, and a
// screen pays only for the art it draws. Surfaces only: the SDL renderer is not for other
// threads. A large image is cut into bands rasterised side by side (the full-screen backdrop
// alone takes some 40 ms in one piece); the main thread asks for the images a frame lacks, the
// workers take their bands from a queue, and the main thread does those no worker has begun.
class ArtLoader {
 public:
  struct Image {
    std::string name, path;
    int frame = 0;
    double origin_x = 0, origin_y = 0;
    int width = 0, height = 0;  // in screen pixels, from the image table
    // Below 1 for art with no detail finer than 1/density screen pixels (data-density on its
    // root): rasterised at that share of the pixels and drawn enlarged.
    double density = 1;
    bool opaque = false;  // every pixel of the surface fully covers what is under it
    SDL_Surface* surface = nullptr;
  };
  // Target pixels per image pixel of the art as rasterised.
  double raster_scale(std::size_t i) const { return scale * images[i].density; }

  // `most_workers` 0 (or no thread to be had) rasterises everything on the asking thread.
  ArtLoader(std::string folder, double scale, unsigned most_workers = kMaxWorkers)
      : folder(std::move(folder)), scale(scale) {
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
    requested_.assign(images.size(), false);
    done_ = std::make_unique<std::atomic<bool>[]>(images.size());
    left_ = std::make_unique<std::atomic<int>[]>(images.size());
    claimed_ = std::make_unique<std::atomic<bool>[]>(bands_.size());
    for (std::size_t i = 0; i < images.size(); ++i) done_[i] = false, left_[i] = int(bands_of_[i].size());
    for (std::size_t b = 0; b < bands_.size(); ++b) claimed_[b] = false;
    // A few workers: more only crowd out the main thread, which has the window to open.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t workers = std::clamp<std::size_t>(bands_.size() / 4, 1, std::clamp(cores - 1, 1u, kMaxWorkers));
    for (std::size_t i = 0; i < workers && i < most_workers; ++i)
      if (SDL_Thread* t = SDL_CreateThread(work, "art", this)) threads_.push_back(t);
  }
  ~ArtLoader() {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    wanted_.notify_all();
    for (SDL_Thread* t : threads_) SDL_WaitThread(t, nullptr);
    for (Image& im : images)
      if (im.surface) SDL_FreeSurface(im.surface);
    for (Band& b : bands_)
      if (b.surface) SDL_FreeSurface(b.surface);
  }
  // Queues the bands of image i for the workers.
  void request(std::size_t i) {
    if (requested_[i]) return;
    if (threads_.empty()) return help_now(i);
    requested_[i] = true;
    {
      std::lock_guard lock(mutex_);
      for (std::size_t b : bands_of_[i]) queue_.push_back(b);
    }
    wanted_.notify_all();
  }
  // Queues the bands of image i behind every image a frame asks for: art a screen may show
  // later, made while the workers have nothing more pressing.
  void warm(std::size_t i) {
    if (requested_[i] || threads_.empty()) return;  // with no workers, warming would be the frame's own work
    requested_[i] = true;
    {
      std::lock_guard lock(mutex_);
      for (std::size_t b : bands_of_[i]) later_.push_back(b);
    }
    wanted_.notify_all();
  }
  // Does here the bands of image i that no worker has begun.
  void help(std::size_t i) {
    request(i);
    for (std::size_t b : bands_of_[i]) run(b);
  }
  void help_now(std::size_t i) {
    requested_[i] = true;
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
  // An image asked for is not taken yet: a later frame takes it.
  bool outstanding() const {
    for (std::size_t i = 0; i < images.size(); ++i)
      if (requested_[i] && !taken_[i]) return true;
    return false;
  }

  const std::string folder;
  const double scale;
  std::vector<Image> images;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  std::vector<std::string> unreadable;  // files absent or empty, known before any is rasterised

 private:
  struct Band {
    std::size_t image;
    int row = 0, rows = 0;  // in target pixels; rows 0 for the whole image in one piece
    SDL_Surface* surface = nullptr;
  };
  static constexpr int kBandPixels = 96 * 1024;
  static constexpr int kMaxBands = 8;
  static constexpr unsigned kMaxWorkers = 3;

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
      if (svg_[i].empty()) unreadable.push_back(im.path);
      images[i].density = declared_density(svg_[i]);
      int tw = int(std::lround(im.width * raster_scale(i))), th = int(std::lround(im.height * raster_scale(i)));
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
    double top = b.row / raster_scale(b.image), tall = b.rows / raster_scale(b.image);
    std::snprintf(attrs, sizeof attrs, " height=\"%.6f\" viewBox=\"0 %.6f %d %.6f\"", tall, top, im.width, tall);
    return svg.substr(0, h) + attrs + svg.substr(h_end + 1);
  }
  void rasterise(Band& b) const {
    const Image& im = images[b.image];
    std::string text = b.rows ? band_svg(b) : svg_[b.image];
    if (text.empty()) return;
    SDL_RWops* in = SDL_RWFromConstMem(text.data(), int(text.size()));
    if (!in) return;
    const double k = raster_scale(b.image);
    int w = int(std::lround(im.width * k)), h = b.rows ? b.rows : int(std::lround(im.height * k));
    b.surface = k == 1 && !b.rows ? IMG_LoadSVG_RW(in) : IMG_LoadSizedSVG_RW(in, w, h);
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
      images[i].opaque = make_opaque(images[i].surface);
      return;
    }
    int w = int(std::lround(images[i].width * raster_scale(i))), h = int(std::lround(images[i].height * raster_scale(i)));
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
    images[i].opaque = make_opaque(whole);
  }
  // Whether every pixel covers what is under it. The last row and column may be partly
  // covered where the image's edge falls between pixels; mostly covered, they are made whole
  // from their inner neighbours, which is the edge as the art would continue it.
  static bool make_opaque(SDL_Surface* s) {
    if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s) || s->w < 2 || s->h < 2) return false;
    auto row = [&](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); };
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        Uint32 a = row(y)[x] >> 24;
        if (a != 0xFF && !(a >= 0x80 && (y == s->h - 1 || x == s->w - 1))) return false;
      }
    for (int y = 0; y < s->h - 1; ++y)
      if ((row(y)[s->w - 1] >> 24) != 0xFF) row(y)[s->w - 1] = row(y)[s->w - 2];
    for (int x = 0; x < s->w; ++x)
      if ((row(s->h - 1)[x] >> 24) != 0xFF) row(s->h - 1)[x] = row(s->h - 2)[x] | 0xFF000000u;
    return true;
  }
  static double declared_density(const std::string& svg) {
    std::size_t end = svg.find('>'), at = svg.find(" data-density=\"");
    if (end == std::string::npos || at == std::string::npos || at > end) return 1;
    double d = 1;
    const char* first = svg.data() + at + 15;
    if (std::from_chars(first, svg.data() + end, d).ec != std::errc()) return 1;
    return std::clamp(d, 1.0 / 16, 1.0);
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
    for (;;) {
      std::size_t b = 0;
      {
        std::unique_lock lock(me->mutex_);
        me->wanted_.wait(lock, [&] { return me->cancelled_ || !me->queue_.empty() || !me->later_.empty(); });
        if (me->cancelled_) return 0;
        std::deque<std::size_t>& from = me->queue_.empty() ? me->later_ : me->queue_;
        b = from.front();
        from.pop_front();
      }
      me->run(b);
    }
  }

  std::vector<std::string> svg_;
  std::vector<Band> bands_;                         // largest images first
  std::vector<std::vector<std::size_t>> bands_of_;  // per image
  std::unique_ptr<std::atomic<bool>[]> claimed_;    // per band
  std::unique_ptr<std::atomic<int>[]> left_;        // bands still to do, per image
  std::unique_ptr<std::atomic<bool>[]> done_;       // per image
  std::vector<bool> taken_, requested_;             // main thread only
  std::deque<std::size_t> queue_, later_;           // bands asked for, and warmed, under mutex_
  std::size_t taken_count_ = 0;
  bool cancelled_ = false;  // under mutex_
  std::mutex mutex_;
  std::condition_variable finished_, wanted_;
  std::vector<SDL_Thread*> threads_;
};

}  // namespace q
