// The desktop front end, measured: a full game board and the menu's frame against a bare
// frame, the text cache against rasterising every text, and the game's cold start and idling
// against a minimal SDL2 + SDL2_ttf program in a process of its own. The frames draw on the
// offscreen video and dummy sound drivers unless others are chosen; the processes open real
// windows on the display, or on an Xvfb of their own.
#if QUILLARO_DESKTOP
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "bench/child_process.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/text.h"
#include "screens/menu.h"

namespace q {
namespace {

// Tiles as the game's art draws them: a rounded face over a soft shadow.
const std::string kKey =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="68">)"
    R"(<rect x="2" y="6" width="60" height="60" rx="12" fill="#000000" fill-opacity="0.25"/>)"
    R"(<rect x="2" y="2" width="60" height="60" rx="12" fill="#F6F0E1"/></svg>)";
const std::string kSlot =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="68">)"
    R"(<rect x="2" y="6" width="60" height="60" rx="12" fill="#000000" fill-opacity="0.25"/>)"
    R"(<rect x="2" y="2" width="60" height="60" rx="12" fill="#2E4470" stroke="#4A6090" stroke-width="2"/></svg>)";

std::string temp_save_dir() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillaro-bench-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string("quillaro-bench");
  }();
  return dir;
}

Options bench_options() {
  Options o;
  o.save_dir = temp_save_dir();
  o.seed_given = true;
  return o;
}

// Text outlined as the game outlines it: eight white copies one pixel around, then black.
void outlined8(Renderer& r, double x, double y, const std::string& s, TextStyle st) {
  st.color = kWhite;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (dx || dy) r.text(x + dx, y + dy, s, st);
  st.color = kBlack;
  r.text(x, y, s, st);
}
// Four black copies on the diagonals, then white.
void outlined4(Renderer& r, double x, double y, const std::string& s, TextStyle st) {
  st.color = kBlack;
  for (int dx : {-1, 1})
    for (int dy : {-1, 1}) r.text(x + dx, y + dy, s, st);
  st.color = kWhite;
  r.text(x, y, s, st);
}

// The load of a game screen: the clue panel with three lines, 16 answer slots, 21 keys,
// the gold and the level label. An odd `move` lifts the first key, as a press would.
void draw_board(Renderer& r, int move = 0) {
  static const char* kLetters[] = {"ก", "ข้", "ค", "ง", "จ", "ฉ", "ช", "ซ", "ญ", "ฎ", "ฏ",
                                   "ฐ", "ฑ", "ฒ", "ณ", "ด", "ต", "ถ", "ท", "ธ", "น้ำ"};
  static const char* kClues[] = {"สัตว์เลี้ยงที่ชอบนอนกลางวัน", "มีหนวดยาวและเล็บคม", "ร้องเหมียว ๆ"};
  r.begin_frame(Color{0x1B, 0x2A, 0x4A, 255});
  r.round_rect(32, 72, 608, 328, 24, Color{0xF6, 0xF0, 0xE1, 255});
  TextStyle clue{"font_ui", HAlign::center, VAlign::middle, kWhite, 1, -1, 560};
  for (int i = 0; i < 3; ++i) outlined4(r, 320, 112 + 93 * i, kClues[i], clue);  // 93 px apart
  TextStyle tile{"font_game", HAlign::center, VAlign::middle};
  for (int i = 0; i < 16; ++i) {
    double x = 57 + (i % 8) * 75, y = i < 8 ? 355 : 435;
    SpriteDraw d;
    d.sprite = "bench_slot";
    d.x = x - 32, d.y = y - 32;
    r.sprite(d);
    outlined8(r, x, y, kLetters[i], tile);
  }
  tile.font = "font_key";
  for (int i = 0; i < 21; ++i) {
    double x = 45 + (i % 7) * 75 + 32, y = 770 + (i / 7) * 80 + 32 - (i == 0 && move % 2 ? 8 : 0);
    SpriteDraw d;
    d.sprite = "bench_key";
    d.x = x - 32, d.y = y - 32;
    r.sprite(d);
    outlined8(r, x, y, kLetters[i], tile);
  }
  outlined4(r, 110, 40, "1250", TextStyle{"font_gold", HAlign::left, VAlign::middle});
  outlined4(r, 320, 580, "lv 37", TextStyle{"font3", HAlign::center, VAlign::middle});
  r.end_frame();
}

// One desktop game window, shared by the frame benchmarks; closed before the cold starts.
std::unique_ptr<Desktop>& shared_desktop() {
  static std::unique_ptr<Desktop> d;
  return d;
}
Desktop& desktop() {
  auto& d = shared_desktop();
  if (!d) {
    d = std::make_unique<Desktop>(bench_options(), WindowSize{540, 960, false});
    d->renderer().add_svg_sprite("bench_key", 0, kKey, 0, 0);
    d->renderer().add_svg_sprite("bench_slot", 0, kSlot, 0, 0);
  }
  return *d;
}

void Frame_clear_and_present(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  for (auto _ : state) {
    r.invalidate();  // the same empty frame each time: it must still be drawn and presented
    r.begin_frame(Color{0x1B, 0x2A, 0x4A, 255});
    r.end_frame();
  }
  state.SetLabel(desktop().renderer_name());
}
BENCHMARK(Frame_clear_and_present)->Name("Frame:clear_and_present")->Unit(benchmark::kMicrosecond);

void Frame_board(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  r.set_text_cache_limit(SdlRenderer::kTextCacheEntries);
  static int move = 0;  // across runs too, so no frame repeats the one before it
  long long presented = r.frames_presented();
  for (auto _ : state) draw_board(r, ++move);
  if (r.frames_presented() - presented != (long long)state.iterations()) state.SkipWithError("a changed frame was skipped");
  state.SetLabel(desktop().renderer_name());
}
BENCHMARK(Frame_board)->Name("Frame:board_21_keys_16_slots_3_clues")->Unit(benchmark::kMicrosecond);

// The same board again: recorded and compared, and neither drawn nor presented.
void Frame_unchanged(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  draw_board(r);
  long long presented = r.frames_presented();
  for (auto _ : state) draw_board(r);
  if (r.frames_presented() != presented) state.SkipWithError("an unchanged frame was presented");
  state.SetLabel(desktop().renderer_name());
}
BENCHMARK(Frame_unchanged)->Name("Frame:board_unchanged")->Unit(benchmark::kMicrosecond);

void TextCache_cached(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  r.set_text_cache_limit(SdlRenderer::kTextCacheEntries);
  draw_board(r);  // fills the cache, as the first frame of a screen does
  for (auto _ : state) {
    r.invalidate();
    draw_board(r);
  }
}
BENCHMARK(TextCache_cached)->Name("TextCache:cached")->Unit(benchmark::kMicrosecond);

void TextCache_rasterise(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  r.set_text_cache_limit(0);
  for (auto _ : state) {
    r.invalidate();
    draw_board(r);
  }
  r.set_text_cache_limit(SdlRenderer::kTextCacheEntries);
}
BENCHMARK(TextCache_rasterise)->Name("TextCache:rasterise_every_text")->Unit(benchmark::kMicrosecond);


// [MenuFrame] The game screen's frame with the menu closed and open (the board frozen behind
// it), drawn by the desktop renderer, against the least a frame can cost: clear and present.
void MenuFrame_floor(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  for (auto _ : state) {
    r.invalidate();
    r.begin_frame(Color{0x1B, 0x2A, 0x4A, 255});
    r.end_frame();
  }
}
BENCHMARK(MenuFrame_floor)->Name("MenuFrame:clear_and_present")->Unit(benchmark::kMicrosecond);

void Menu_frame(benchmark::State& state, bool open) {
  shared_desktop().reset();
  Desktop d(bench_options(), WindowSize{540, 960, true});
  d.start();
  Game& g = d.game();
  g.script([&] { g.goto_room("room0"); });
  for (int i = 0; i < 3; ++i) d.frame();
  if (open) {
    Bounds b = g.find<obj_menu>()->bounds();
    g.touch_down((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    d.frame();
    g.touch_up((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    for (int i = 0; i <= obj_menu::kDelay; ++i) d.frame();
  }
  for (auto _ : state) d.frame();
  if (g.room() != "room0" || g.find<obj_menu>()->open() != open) state.SkipWithError("the menu is not as asked");
  state.SetLabel(d.renderer_name());
}
BENCHMARK_CAPTURE(Menu_frame, closed, false)->Name("MenuFrame:room0_menu_closed")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Menu_frame, open, true)->Name("MenuFrame:room0_menu_open")->Unit(benchmark::kMicrosecond);

// [ColdStart] From the exec to the first frame presented, each program a process of its own
// on the same display with the same renderer: the least an SDL2 + SDL2_ttf program does to
// show a Thai text, against the game (its window, art, fonts, sounds and first frame).
std::string thai_font_path() { return find_font_files().thai_regular.path; }

void cold_start(benchmark::State& state, std::vector<std::string> argv) {
  shared_desktop().reset();
  for (auto _ : state) {
    bench::ChildRun run = bench::run_on_display(argv, "software");
    long long presented = 0;
    if (!run.ok || std::sscanf(run.out.c_str(), "present %lld", &presented) != 1) {
      state.SkipWithError("the program did not report its first present (no display and no Xvfb?)");
      break;
    }
    state.SetIterationTime(double(presented - run.spawned_ns) * 1e-9);
  }
}
BENCHMARK_CAPTURE(cold_start, minimal, {QUILLARO_MINIMAL_SDL, "present", thai_font_path()})
    ->Name("ColdStart:minimal_sdl2_ttf_thai_text")->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cold_start, game,
                  {QUILLARO_BINARY, "--report-first-frame", "--save-dir", temp_save_dir(), "--seed", "1"})
    ->Name("ColdStart:game_first_present")->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// [Idle] A second to settle, then three seconds in which nothing on the screen moves: the CPU
// (share of a core), the peak memory and the threads of a process of its own. The floor is a
// minimal SDL2 + SDL2_ttf program waiting in its event loop (and the same waking for a clock of
// 60 frames a second that does nothing); the game idles in its own loop, on the home screen and
// on a fresh board, in a program that links what the game links (bench/idle/game_idle.cpp).
// A process at rest uses so little CPU that one run's share is mostly noise: five runs each, the
// time their mean and core_share their median (the memory and the threads, their largest).
void idle(benchmark::State& state, std::vector<std::string> argv) {
  shared_desktop().reset();
  std::vector<double> cores;
  double rss = 0, threads = 0;
  for (auto _ : state) {
    bench::ChildRun run = bench::run_on_display(argv, "software");
    char name[64] = {0};
    double core = 0, run_rss = 0, run_threads = 0;
    if (!run.ok || std::sscanf(run.out.c_str(), "idle %63s %lf %lf %lf", name, &core, &run_rss, &run_threads) != 4) {
      state.SkipWithError("the idle program did not report (no display and no Xvfb?)");
      break;
    }
    state.SetIterationTime(core);  // CPU seconds per second waited
    cores.push_back(core);
    rss = std::max(rss, run_rss);
    threads = std::max(threads, run_threads);
    state.SetLabel(name);
  }
  if (cores.empty()) return;
  std::sort(cores.begin(), cores.end());
  state.counters["core_share"] = cores[cores.size() / 2];
  state.counters["peak_rss_MB"] = rss;
  state.counters["threads"] = threads;
}
BENCHMARK_CAPTURE(idle, minimal, {QUILLARO_MINIMAL_SDL, "idle", thai_font_path(), "3"})
    ->Name("Idle:minimal_sdl_event_loop")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, minimal_clock, {QUILLARO_MINIMAL_SDL, "tick", thai_font_path(), "3"})
    ->Name("Idle:minimal_sdl_60hz_clock")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, home, {QUILLARO_GAME_IDLE, "room1", "3"})
    ->Name("Idle:game_home")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, board, {QUILLARO_GAME_IDLE, "room0", "3"})
    ->Name("Idle:game_board")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q
#endif  // QUILLARO_DESKTOP
