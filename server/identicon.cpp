/*
 * Hashes an id to 64 bits, takes a hue and a mirrored pattern from them, paints both into an RGB
 * buffer and has libpng write it through a callback into a string. Nothing is random or kept
 * between calls, so an id gives the same picture each time. Changing the hash, the bits used or
 * the colours therefore changes the avatars players already have.
 */
#include "server/identicon.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace q::server {
namespace {
// The pattern takes 5 × 16 = 80 pixels, which leaves a margin of (100 - 80) / 2 = 10 on each side.
constexpr int kSize = 100, kCells = 5, kCell = 16, kMargin = (kSize - kCells * kCell) / 2;

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // FNV's low bits mix poorly for short inputs; one round of a finaliser spreads them.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// Saturated, mid-light colours only, so every avatar reads on the pale background.
void hue_to_rgb(double hue, std::uint8_t rgb[3]) {
  double s = 0.65, l = 0.5;
  // Here c is 0.65 and m is 0.175, so channels run from 0.175 to 0.825, or 45 to 210.
  double c = (1 - std::fabs(2 * l - 1)) * s;
  double hp = hue / 60.0;
  double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  double m = l - c / 2;
  rgb[0] = std::uint8_t(std::lround((r + m) * 255));
  rgb[1] = std::uint8_t(std::lround((g + m) * 255));
  rgb[2] = std::uint8_t(std::lround((b + m) * 255));
}

void append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), n);
}
}  // namespace

std::string identicon_png(std::string_view id) {
  std::uint64_t h = fnv1a(id);
  std::uint8_t ink[3];
  hue_to_rgb(double(h % 360), ink);
  const std::uint8_t paper[3] = {240, 240, 240};
  // Row y, column x takes bit 16 + 3y + x, so the pattern uses bits 16 to 30.
  bool on[kCells][kCells];
  // 15 bits fill the left three columns; the right two mirror them.
  for (int y = 0; y < kCells; ++y)
    for (int x = 0; x < 3; ++x) on[y][x] = on[y][kCells - 1 - x] = (h >> (16 + y * 3 + x)) & 1;

  std::vector<std::uint8_t> pixels(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Division truncates towards zero, so x = 5 also gives column 0; only the margin test keeps
      // it outside.
      int cx = (x - kMargin) / kCell, cy = (y - kMargin) / kCell;
      bool inside = x >= kMargin && y >= kMargin && cx < kCells && cy < kCells;
      const std::uint8_t* c = inside && on[cy][cx] ? ink : paper;
      std::copy(c, c + 3, &pixels[(y * kSize + x) * 3]);
    }

  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng: out of memory");
  }
  // libpng reports an error by jumping back here, so this must come before the writing calls.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: cannot write the avatar");
  }
  png_set_write_fn(png, &out, append, nullptr);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSize; ++y) png_write_row(png, &pixels[y * kSize * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace q::server
