// Decoding avatars as the desktop does, off the game thread: ten normal ones side by side
// with ten that are small on the wire but hostile in the work they ask. Run: make bench
#if QUILLARO_DESKTOP
#include <benchmark/benchmark.h>

#include <string>

#include "platform/sdl/png_reader.h"
#include "platform/sdl/sdl_image_decoder.h"
#include "tests/platform/png_fixture.h"

namespace q {
namespace {

void AvatarDecode(benchmark::State& state, const std::string& png) {
  int decoded = 0;
  for (auto _ : state) {
    decoded = 0;
    for (int i = 0; i < 10; ++i)
      if (SDL_Surface* s = read_png_bounded(png, SdlImageDecoder::kMaxSide)) {
        ++decoded;
        SDL_FreeSurface(s);
      }
  }
  state.counters["decoded"] = decoded;
  state.counters["png_kB"] = double(png.size()) / 1024;
  if (decoded != 10) state.SkipWithError("an avatar did not decode");
}

// The server's avatars are 100 x 100.
BENCHMARK_CAPTURE(AvatarDecode, normal, test::make_png(100, 100, 0x3366CC))
    ->Name("AvatarDecode:ten_100x100")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvatarDecode, idat, test::make_hostile_png(0x3366CC, std::size_t(300) << 20))
    ->Name("AvatarDecode:ten_1x1_data_unpacking_to_300MB")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvatarDecode, profile, test::make_hostile_png(0x3366CC, 0, std::size_t(200) << 20))
    ->Name("AvatarDecode:ten_1x1_profile_unpacking_to_200MB")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AvatarDecode, texts, test::make_hostile_png(0x3366CC, 0, 0, 20000))
    ->Name("AvatarDecode:ten_1x1_20000_text_chunks")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace q
#endif  // QUILLARO_DESKTOP
