#include "platform/sdl/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>

namespace q {
namespace {
constexpr std::size_t kPiece = 16 << 10;  // bytes handed to libpng at a time
constexpr int kChunkCache = 32;           // ancillary chunks kept, beyond which they are skipped
constexpr png_alloc_size_t kChunkMemory = 256 << 10;  // the most any one chunk may unpack to

struct Reading {
  SDL_Surface* surface = nullptr;
  png_uint_32 height = 0;
  bool interlaced = false;
  bool rows_done = false;  // every row is in the surface (a picture without interlacing)
  bool ended = false;      // the end chunk was read
};

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void on_info(png_structp png, png_infop info) {
  auto* r = static_cast<Reading*>(png_get_progressive_ptr(png));
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  r->height = h;
  r->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  r->surface = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_RGBA32);
  if (!r->surface) png_error(png, "no memory for the picture");
}

void on_row(png_structp png, png_bytep row, png_uint_32 y, int) {
  auto* r = static_cast<Reading*>(png_get_progressive_ptr(png));
  if (!row || y >= r->height) return;
  auto* into = static_cast<png_bytep>(r->surface->pixels) + std::size_t(y) * std::size_t(r->surface->pitch);
  png_progressive_combine_row(png, into, row);
  if (!r->interlaced && y + 1 == r->height) r->rows_done = true;
}

void on_end(png_structp png, png_infop) { static_cast<Reading*>(png_get_progressive_ptr(png))->ended = true; }

std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Hands libpng the signature and the chunks a picture is made of (the critical ones and
// tRNS), and stops as soon as the last row has come out: ancillary chunks cost only a skip,
// and image data beyond the rows the header announces is never inflated. Nothing that owns
// anything may be made between setjmp and its return.
bool push_chunks(png_structp png, png_infop info, std::string_view bytes, Reading& r) {
  if (setjmp(png_jmpbuf(png))) return false;
  auto push = [&](std::size_t at, std::size_t n) {
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data() + at)), n);
  };
  push(0, 8);
  for (std::size_t at = 8; at + 12 <= bytes.size() && !r.rows_done && !r.ended;) {
    const std::size_t length = be32(bytes, at), left = bytes.size() - at - 12;
    if (length > left) return false;  // cut short
    const std::string_view type = bytes.substr(at + 4, 4);
    const bool critical = (std::uint8_t(type[0]) & 0x20) == 0;
    if (critical || type == "tRNS")
      for (std::size_t from = at, to = at + 12 + length; from < to && !r.rows_done; from += kPiece)
        push(from, std::min(kPiece, to - from));
    at += 12 + length;
  }
  return r.rows_done || r.ended;
}
}  // namespace

SDL_Surface* read_png_bounded(std::string_view bytes, int max_side) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return nullptr;
  Reading r;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  png_set_progressive_read_fn(png, &r, on_info, on_row, on_end);
  png_set_user_limits(png, png_uint_32(max_side), png_uint_32(max_side));
  png_set_chunk_cache_max(png, kChunkCache);
  png_set_chunk_malloc_max(png, kChunkMemory);
  // Colour profiles, text and every other ancillary chunk are dropped: an avatar is drawn as
  // its pixels say. Transparency (tRNS) libpng always reads.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  const bool whole = push_chunks(png, info, bytes, r);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!whole) {
    if (r.surface) SDL_FreeSurface(r.surface);
    return nullptr;
  }
  SDL_Surface* out = SDL_ConvertSurfaceFormat(r.surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(r.surface);
  return out;
}

}  // namespace q
