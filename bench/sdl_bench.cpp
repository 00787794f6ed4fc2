// The desktop front end, measured: a full game board against a bare frame, the text cache
// against rasterising every text, and the game's cold start against a minimal SDL2 + SDL2_ttf
// program. Runs on the offscreen video and dummy sound drivers unless others are chosen.
#if QUILLARO_DESKTOP
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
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

const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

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
// the gold and the level label.
void draw_board(Renderer& r) {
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
    double x = 45 + (i % 7) * 75 + 32, y = 770 + (i / 7) * 80 + 32;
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
    d = std::make_unique<Desktop>(bench_options(), WindowSize{540, 960, true});
    d->renderer().add_svg_sprite("bench_key", 0, kKey, 0, 0);
    d->renderer().add_svg_sprite("bench_slot", 0, kSlot, 0, 0);
  }
  return *d;
}

void Frame_clear_and_present(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  for (auto _ : state) {
    r.begin_frame(Color{0x1B, 0x2A, 0x4A, 255});
    r.end_frame();
  }
  state.SetLabel(desktop().renderer_name());
}
BENCHMARK(Frame_clear_and_present)->Name("Frame:clear_and_present")->Unit(benchmark::kMicrosecond);

void Frame_board(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  r.set_text_cache_limit(SdlRenderer::kTextCacheEntries);
  for (auto _ : state) draw_board(r);
  state.SetLabel(desktop().renderer_name());
}
BENCHMARK(Frame_board)->Name("Frame:board_21_keys_16_slots_3_clues")->Unit(benchmark::kMicrosecond);

void TextCache_cached(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  r.set_text_cache_limit(SdlRenderer::kTextCacheEntries);
  draw_board(r);  // fills the cache, as the first frame of a screen does
  for (auto _ : state) draw_board(r);
}
BENCHMARK(TextCache_cached)->Name("TextCache:cached")->Unit(benchmark::kMicrosecond);

void TextCache_rasterise(benchmark::State& state) {
  SdlRenderer& r = desktop().renderer();
  r.set_text_cache_limit(0);
  for (auto _ : state) draw_board(r);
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
    SDL_Window* w = SDL_CreateWindow("minimal", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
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
    state.ResumeTiming();
  }
  state.counters["fonts"] = double(fonts.size());
}
BENCHMARK(ColdStart_minimal)->Name("ColdStart:minimal_sdl2_ttf_present")->Unit(benchmark::kMillisecond);

// The game: SDL, window and renderer, every image rasterised, the fonts found and opened,
// the sounds synthesised, the game built and started, and its first frame presented.
void ColdStart_game(benchmark::State& state) {
  shared_desktop().reset();
  for (auto _ : state) {
    auto d = std::make_unique<Desktop>(bench_options(), WindowSize{540, 960, true});
    d->start();
    d->frame();
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(ColdStart_game)->Name("ColdStart:game_first_frame")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q
#endif  // QUILLARO_DESKTOP
