// The desktop front end, measured: a full game board against a bare frame, the text cache
// against rasterising every text, and the game's cold start against a minimal SDL2 + SDL2_ttf
// program. Runs on the offscreen video and dummy sound drivers unless others are chosen.
#if QUILLARO_DESKTOP
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop_app.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/text.h"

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

// The floor: SDL2 and SDL2_ttf up, a window and renderer, the same font files at the same
// sizes opened, one frame presented.
void ColdStart_minimal(benchmark::State& state) {
  shared_desktop().reset();  // nothing of SDL may be up already
  FontFiles files = find_font_files();
  std::set<std::tuple<std::string, int, int>> fonts;
  for (const FontSpec& s : kFontSpecs) {
    const FontFile& thai = s.bold ? files.thai_bold : files.thai_regular;
    const FontFile& latin = s.bold ? files.latin_bold : files.latin_regular;
    fonts.insert({thai.path, thai.index, s.px});
    if (latin.found()) fonts.insert({latin.path, latin.index, s.px});
  }
  for (auto _ : state) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    TTF_Init();
    SDL_Window* w = SDL_CreateWindow("minimal", 0, 0, 540, 960, SDL_WINDOW_SHOWN);
    SDL_Renderer* r = create_renderer(w);  // the game's choice, so both draw the same way
    std::vector<TTF_Font*> open;
    for (const auto& [path, index, px] : fonts) open.push_back(TTF_OpenFontIndex(path.c_str(), px, index));
    SDL_SetRenderDrawColor(r, 0x1B, 0x2A, 0x4A, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    state.PauseTiming();
    for (TTF_Font* f : open)
      if (f) TTF_CloseFont(f);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // as the game leaves SDL
    state.ResumeTiming();
  }
  state.counters["fonts"] = double(fonts.size());
}
BENCHMARK(ColdStart_minimal)->Name("ColdStart:minimal_sdl2_ttf_present")->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The game: SDL, window and renderer, every image rasterised, the fonts found and opened,
// the sounds synthesised, the game built and started, and its first frame presented.
void ColdStart_game(benchmark::State& state) {
  shared_desktop().reset();
  StartTimes sum;
  for (auto _ : state) {
    auto d = std::make_unique<Desktop>(bench_options(), WindowSize{540, 960, false});
    d->start();
    d->frame();
    state.PauseTiming();
    const StartTimes& t = d->start_times();
    sum.video += t.video, sum.window += t.window, sum.renderer += t.renderer, sum.fonts_and_art += t.fonts_and_art;
    sum.sounds += t.sounds, sum.game += t.game, sum.first_frame += t.first_frame;
    d.reset();
    state.ResumeTiming();
  }
  // Where the time goes, in milliseconds per start.
  double n = double(state.iterations());
  state.counters["video_ms"] = sum.video / n;
  state.counters["window_ms"] = sum.window / n;
  state.counters["renderer_ms"] = sum.renderer / n;
  state.counters["fonts_art_ms"] = sum.fonts_and_art / n;
  state.counters["sounds_ms"] = sum.sounds / n;
  state.counters["game_ms"] = sum.game / n;
  state.counters["frame_ms"] = sum.first_frame / n;
}
BENCHMARK(ColdStart_game)->Name("ColdStart:game_first_frame")->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// [Idle] The game in a real window on a fresh board, in a child process of its own so that its
// peak memory is its own: the child waits out a second of start-up, then reports what it spent
// over the next few seconds in which nothing on the screen moves.
struct IdleFigures {
  double cpu_of_core = 0, peak_rss_mb = 0, threads = 0;
  long long presents = -1;
};

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int threads_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

Uint32 push_quit(Uint32, void*) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  return 0;
}

}  // namespace

int idle_child(int argc, char** argv) {
  double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  SDL_InitSubSystem(SDL_INIT_TIMER);
  Options o = bench_options();
  Desktop d(o, WindowSize{540, 960, false});
  if (argc > 3 && std::string(argv[3]) == "every_frame") d.set_present_always(true);
  d.start();
  d.game().script([&] { d.game().goto_room("room0"); });
  SDL_AddTimer(1000, push_quit, nullptr);
  d.run();  // start-up settles: art, sounds, the first frames of the board
  SDL_AddTimer(Uint32(seconds * 1000), push_quit, nullptr);
  double cpu0 = cpu_seconds();
  Uint64 t0 = SDL_GetPerformanceCounter();
  d.run();
  double wall = double(SDL_GetPerformanceCounter() - t0) / double(SDL_GetPerformanceFrequency());
  double cpu = cpu_seconds() - cpu0;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("idle %s %f %f %d\n", d.renderer_name(), cpu / wall, u.ru_maxrss / 1024.0, threads_now());
  return 0;
}

namespace {

// Runs the child under the display there is, or under a fresh Xvfb when there is none.
bool measure_idle(const char* render_driver, bool every_frame, IdleFigures& out, std::string& renderer) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  // The child opens a real window: on the display there is, or on a fresh Xvfb.
  std::string cmd = "env -u SDL_RENDER_DRIVER SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy";  // options first
  if (render_driver) cmd += std::string(" SDL_RENDER_DRIVER=") + render_driver;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) cmd += " xvfb-run -a -s '-screen 0 1600x2400x24'";
  cmd += std::string(" '") + self + "' --idle-child 3";
  if (every_frame) cmd += " every_frame";
  cmd += " 2>/dev/null";
  // xvfb-run -a can lose the race for a display number to a server still shutting down.
  for (int attempt = 0; attempt < 3; ++attempt) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char name[64] = {0};
    int got = std::fscanf(p, "idle %63s %lf %lf %lf", name, &out.cpu_of_core, &out.peak_rss_mb, &out.threads);
    pclose(p);
    renderer = name;
    if (got == 4) return true;
    SDL_Delay(500);
  }
  return false;
}

void idle(benchmark::State& state, const char* render_driver, bool every_frame) {
  shared_desktop().reset();
  for (auto _ : state) {
    IdleFigures f;
    std::string renderer;
    if (!measure_idle(render_driver, every_frame, f, renderer)) {
      state.SkipWithError("the idle child did not report (no display and no xvfb-run?)");
      break;
    }
    state.SetIterationTime(f.cpu_of_core);  // CPU seconds per second waited
    state.counters["core_share"] = f.cpu_of_core;
    state.counters["peak_rss_MB"] = f.peak_rss_mb;
    state.counters["threads"] = f.threads;
    state.SetLabel(renderer);
  }
}
BENCHMARK_CAPTURE(idle, gl_every_frame, "opengl", true)
    ->Name("Idle:before_gl_every_frame")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, software_every_frame, "software", true)
    ->Name("Idle:before_software_every_frame")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, software, "software", false)
    ->Name("Idle:software")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, software_gl, "opengl", false)
    ->Name("Idle:software_gl")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, default_pick, nullptr, false)
    ->Name("Idle:default_pick")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q
#endif  // QUILLARO_DESKTOP
