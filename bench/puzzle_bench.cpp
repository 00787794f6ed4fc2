// Puzzle play: building a board, one frame of a full game screen, and a play-through of the
// whole content by taps, with its time per level and its peak memory. Run: make bench
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "puzzle/completion.h"
#include "puzzle/obj_control.h"
#include "puzzle/rooms.h"
#include "puzzle/tiles.h"
#include "store/object9.h"
#include "store/save_store.h"
#include "tests/board_taps.h"
#include "tests/harness.h"

namespace q {
namespace {

// A 16-unit answer in both languages: the fullest board there is.
constexpr Level kFull[] = {{"ม-ห-า-วิ-ท-ย-า-ลั-ย-ศิ-ล-ป-า-ก-ร-ณ์-", "Internationalism", "ก#ข#ค"}};
const Levels kFullTable{kFull};

Catalog full_board_catalog() {
  Catalog c = game_catalog();
  add_puzzle_objects(c, kFullTable);
  return c;
}

// Starts a game and enters the game screen in `land` through the start button.
void enter_game(test::Harness& h, const std::string& land) {
  h.launch_to("room1");
  h.tap(*h.game().find<object9>());
  h.game().globals().land = land;
  h.game().script([&] { h.game().goto_room("room0"); });
}

void Board_build(benchmark::State& state, const char* land) {
  test::Harness h(full_board_catalog());
  enter_game(h, land);
  for (auto _ : state) {
    // A restart discards the board and builds the next one from nothing.
    h.game().script([&] { h.game().restart_room(); });
    benchmark::DoNotOptimize(h.game().find<obj_control>()->numbers);
    // The objects left behind are freed at the end of a frame: run one, outside the timing.
    state.PauseTiming();
    h.run_frames(1);
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(Board_build, th, "th")->Name("Board:build_th_16_units");
BENCHMARK_CAPTURE(Board_build, en, "en")->Name("Board:build_en_16_units");

void Board_frame(benchmark::State& state) {
  test::Harness h(full_board_catalog());
  enter_game(h, "th");
  for (auto _ : state) h.run_frames(1);
  state.counters["draw_calls"] = double(h.platform().renderer.last_frame().size());
}
BENCHMARK(Board_frame)->Name("HeadlessFrame:room0_full_board");

// [Play-through] Peak resident memory, reset before the run where the kernel allows it.
long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear);
}

// Solves every level of the compiled content by tapping the right keys, releases each
// banner, until the last-level screen; returns the levels solved.
int play_through(const std::string& land) {
  test::Harness h;
  enter_game(h, land);
  Game& g = h.game();
  int solved = 0;
  while (g.room() == "room0") {
    // The rating prompt asks at every fiftieth Thai level; a player says no and plays on.
    if (g.dialogs().answer_native(1)) h.run_frames(1);
    test::tap_the_answer(h, *g.find<obj_control>());
    btn_win* banner = g.find<btn_win>();
    if (!banner) return -1;
    h.tap(*banner);
    if (!h.run_until(400, [&] { return !g.find<btn_win>(); })) return -1;
    ++solved;
  }
  return g.room() == "room3" ? solved : -1;
}

// The levels before the end: up to 841, and only those with an answer in this language.
int playable_levels(const std::string& land) {
  const Levels& t = Levels::compiled();
  int n = 0;
  while (n < kLastLevel && t.find(n) && !(land == "th" ? t.find(n)->th : t.find(n)->en).empty()) ++n;
  return n;
}

void Playthrough(benchmark::State& state, const char* land) {
  const int expected = playable_levels(land);
  const long start_kb = status_kb("VmRSS:");
  const bool reset = reset_peak();
  int levels = 0;
  for (auto _ : state) {
    levels = play_through(land);
    if (levels != expected) {
      state.SkipWithError("the play-through did not solve every level");
      return;
    }
  }
  const long peak_kb = reset ? status_kb("VmHWM:") : -1;
  state.counters["levels"] = levels;
  state.counters["time_per_level"] =
      benchmark::Counter(levels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_kB"] = double(peak_kb);
  state.counters["peak_over_start_kB"] = double(peak_kb - start_kb);
}
BENCHMARK_CAPTURE(Playthrough, th, "th")->Name("Playthrough:every_level_th")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Playthrough, en, "en")->Name("Playthrough:every_level_en")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q
