// What a share costs the frame it happens in, against the frame's whole budget (1/60 s): a tap
// on an empty spot of the game screen, on the feed button (its screenshot, and the feed sheet
// opening) and on the share button (the share image), in the desktop game with its window
// shown. Timed: the frame of the release, where the share happens; the press before it is a
// button's ordinary frame. The picture, encoded off the frame, arrives frames later
// (picture_after_ms, until it is stored and shared); the slowest frame of the ten taps from
// then until a frame after it, the share sheet's opening among them, is reported against the
// same budget (later_frame_ms). Run: make bench
#if QUILLARO_DESKTOP
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/desktop_app.h"
#include "outreach/share.h"
#include "platform/overlay.h"

namespace q {
namespace {

namespace fs = std::filesystem;

// The reference: a frame's time at 60 frames a second, as a tap must fit in it.
constexpr double kBudgetMs = 1000.0 / 60;
void frame_budget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kBudgetMs / 1000);
  state.counters["later_frame_ms"] = kBudgetMs;
}
BENCHMARK(frame_budget)->Name("ShareTap:frame_budget_1_60s")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

bool sheet_open(Game& g) {
  for (Overlay* o : g.services().overlays)
    if (o->open()) return true;
  return false;
}

void tap_on_game_screen(benchmark::State& state, double x, double y, const std::string& picture) {
  std::string tmpl = (fs::temp_directory_path() / "quillaro-share-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  double arrival_ms = 0, later_frame_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Options o;
    o.save_dir = tmpl;
    o.seed_given = true;
    auto d = std::make_unique<Desktop>(o, WindowSize{540, 960, false});
    d->start();
    Game& g = d->game();
    g.globals().Auth = 1;
    g.script([&] { g.goto_room("room0"); });
    // A player looks at a screen for a moment before tapping on it.
    for (int i = 0; i < 30; ++i) {
      d->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::error_code ec;
    if (!picture.empty()) fs::remove(fs::path(tmpl) / picture, ec);
    g.touch_down(x, y);
    d->frame();
    g.touch_up(x, y);
    state.ResumeTiming();
    d->frame();
    state.PauseTiming();
    auto asked = std::chrono::steady_clock::now();
    auto done = [&] {
      return picture.empty() || (fs::exists(fs::path(tmpl) / picture, ec) && (picture != kShareImageFile || sheet_open(g)));
    };
    // Until the picture is stored, and shared, and one frame more: the sheet draws in the
    // frame after the one it opened in.
    for (int i = 0, after = 0; after < 2 && i < 600; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      auto t = std::chrono::steady_clock::now();
      d->frame();
      later_frame_ms = std::max(later_frame_ms, ms_since(t));
      if (done() && after++ == 0) arrival_ms += ms_since(asked);
    }
    if (!picture.empty() && !fs::exists(fs::path(tmpl) / picture, ec)) state.SkipWithError("the picture never came");
    if (picture == kShareImageFile && !sheet_open(g)) state.SkipWithError("the share sheet did not open");
    d.reset();
    state.ResumeTiming();
  }
  if (!picture.empty()) state.counters["later_frame_ms"] = later_frame_ms;
  if (!picture.empty()) state.counters["picture_after_ms"] = arrival_ms / double(state.iterations());
  fs::remove_all(tmpl);
}
BENCHMARK_CAPTURE(tap_on_game_screen, empty, 320.0, 480.0, std::string())
    ->Name("ShareTap:empty_spot")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tap_on_game_screen, feed, 488.0, 664.0, kScreenshotFile)
    ->Name("ShareTap:feed_button_screenshot")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tap_on_game_screen, share, 580.0, 664.0, kShareImageFile)
    ->Name("ShareTap:share_button_image")->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q
#endif
