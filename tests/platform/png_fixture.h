// PNG files made in memory for the image-loading tests: a small picture of one colour, and a
// "PNG bomb" whose few compressed bytes unpack to a picture of any size.
#pragma once
#include <zlib.h>

#include <algorithm>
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

namespace png_detail {
// A zlib stream of `bytes` followed by `zeros` zero bytes, deflated in pieces.
inline std::string deflated(const std::string& bytes, std::size_t zeros) {
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string out, block(1 << 20, '\0');
  char buf[1 << 16];
  auto feed = [&](const char* data, std::size_t n, bool last) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
  };
  feed(bytes.data(), bytes.size(), false);
  for (std::size_t left = zeros; left > 0;) {
    std::size_t n = std::min(left, block.size());
    feed(block.data(), n, false);
    left -= n;
  }
  feed(nullptr, 0, true);
  deflateEnd(&z);
  return out;
}
}  // namespace png_detail

// A 1 x 1 RGB picture of colour `rgb` that is hostile in work, not in size: its image data
// unpacks to `extra` bytes more than the one row it needs, a colour profile unpacks to
// `profile` bytes, and `texts` text chunks stand before the image.
inline std::string make_hostile_png(std::uint32_t rgb, std::size_t extra, std::size_t profile = 0, int texts = 0) {
  using namespace png_detail;
  std::string png = "\x89PNG\r\n\x1a\n", ihdr;
  put32(ihdr, 1);
  put32(ihdr, 1);
  ihdr += std::string{8, 2, 0, 0, 0};
  chunk(png, "IHDR", ihdr);
  if (profile > 0) chunk(png, "iCCP", std::string("icc\0\0", 5) + deflated("", profile));
  for (int t = 0; t < texts; ++t) chunk(png, "tEXt", std::string("Comment\0", 8) + std::to_string(t));
  chunk(png, "IDAT", deflated(std::string{'\0', char(rgb >> 16), char(rgb >> 8), char(rgb)}, extra));
  chunk(png, "IEND", "");
  return png;
}

}  // namespace q::test
