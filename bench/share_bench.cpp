// What a share costs the frame it happens in, against the frame's whole budget (1/60 s): a tap
// on an empty spot of the game screen, on the feed button (its screenshot) and on the share
// button (the share image), each picture drawn by the desktop renderer and encoded as PNG.
// Run: make bench
#if QUILLARO_DESKTOP
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/desktop.h"
#include "outreach/share.h"
#include "tests/harness.h"

namespace q {
namespace {

// The reference: a frame's time at 60 frames a second, as a tap must fit in it.
void frame_budget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 60);
}
BENCHMARK(frame_budget)->Name("ShareTap:frame_budget_1_60s")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void tap_on_game_screen(benchmark::State& state, double x, double y) {
  test::Harness h;
  h.platform().renderer.set_rasteriser(rasterise);
  h.launch_to("room1");
  h.game().globals().Auth = 1;
  h.game().script([&] { h.game().goto_room("room0"); });
  h.run_frames(2);
  for (auto _ : state) {
    h.tap(x, y);
    state.PauseTiming();
    h.log().drain();
    state.ResumeTiming();
  }
  state.counters["png_bytes"] = double(h.files().files.count(kShareImageFile) ? h.files().files[kShareImageFile].size()
                                                                              : h.files().files[kScreenshotFile].size());
}
BENCHMARK_CAPTURE(tap_on_game_screen, empty, 320.0, 480.0)->Name("ShareTap:empty_spot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tap_on_game_screen, feed, 488.0, 664.0)->Name("ShareTap:feed_button_screenshot")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tap_on_game_screen, share, 580.0, 664.0)->Name("ShareTap:share_button_image")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q
#endif
