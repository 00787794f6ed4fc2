// The game screen's frame with the menu closed and with it open (the board frozen behind it),
// side by side. Run: make bench
#include <benchmark/benchmark.h>

#include "screens/menu.h"
#include "store/object9.h"
#include "tests/harness.h"

namespace q {
namespace {

void Menu_frame(benchmark::State& state, bool open) {
  test::Harness h;
  h.launch_to("room1");
  h.tap(*h.game().find<object9>());
  h.game().script([&] { h.game().goto_room("room0"); });
  h.run_frames(1);
  if (open) {
    h.tap(*h.game().find<obj_menu>());
    h.run_frames(obj_menu::kDelay);
  }
  for (auto _ : state) h.run_frames(1);
  if (h.game().find<obj_menu>()->open() != open) state.SkipWithError("the menu is not as asked");
  state.counters["draw_calls"] = double(h.platform().renderer.last_frame().size());
}
BENCHMARK_CAPTURE(Menu_frame, closed, false)->Name("MenuFrame:room0_menu_closed");
BENCHMARK_CAPTURE(Menu_frame, open, true)->Name("MenuFrame:room0_menu_open");

}  // namespace
}  // namespace q
