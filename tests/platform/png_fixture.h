// PNG files made in memory for the image-loading tests: a small picture of one colour, and a
// "PNG bomb" whose few compressed bytes unpack to a picture of any size.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>

namespace q::test {

namespace png_detail {
inline void put32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
}
inline void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, std::uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
}  // namespace png_detail

// A w x h picture, 8-bit RGB (colour type 2) or 1-bit grey (colour type 0), every pixel `rgb`
// (grey: 0 or 1). The image data is deflated row by row, so a huge picture costs little memory.
inline std::string make_png(std::uint32_t w, std::uint32_t h, std::uint32_t rgb = 0xFF0000, bool one_bit_grey = false) {
  using namespace png_detail;
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr += char(one_bit_grey ? 1 : 8);
  ihdr += char(one_bit_grey ? 0 : 2);
  ihdr += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  chunk(png, "IHDR", ihdr);

  std::string row(1, '\0');  // filter type 0
  if (one_bit_grey)
    row += std::string((w + 7) / 8, rgb ? '\xFF' : '\0');
  else
    for (std::uint32_t x = 0; x < w; ++x) row += {char(rgb >> 16), char(rgb >> 8), char(rgb)};
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string idat;
  char buf[1 << 16];
  for (std::uint32_t y = 0; y <= h; ++y) {
    bool last = y == h;
    z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : uInt(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace q::test
