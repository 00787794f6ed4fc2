// The ranking screen on the desktop renderer: one frame with ten rows filled and their
// avatars loaded, side by side with one frame of the game board.
#if QUILLARO_DESKTOP
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/desktop_app.h"
#include "online/ranking.h"
#include "tests/platform/http_server.h"

namespace q {
namespace {

std::string temp_dir() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillaro-online-bench-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string("quillaro-online-bench");
  }();
  return dir;
}

std::unique_ptr<Desktop> open_desktop(const std::string& base_address = "") {
  Options o;
  o.save_dir = temp_dir();
  o.seed_given = true;
  if (!base_address.empty()) o.sets.emplace_back("base_address", base_address);
  auto d = std::make_unique<Desktop>(o, WindowSize{540, 960, false});  // shown: a hidden one presents nothing
  d->start();
  // Both variants draw and present every frame: a still screen would otherwise be skipped.
  d->renderer().set_present_always(true);
  return d;
}

void settle_into(Desktop& d, const char* room) {
  Game& g = d.game();
  g.script([&] { g.goto_room(room); });
  for (int i = 0; i < 30; ++i) d.frame();
}

// A photo-sized avatar, as players upload them: the renderer scales it down every frame.
std::string avatar_png() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 90, 160, 220, 255));
  std::string path = temp_dir() + "/avatar.png";
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += char(c);
    std::fclose(f);
  }
  return bytes;
}

const char* kTopList =
    "top|1001,812,สมชาย ใจดี|1002,790,Ada Lovelace|1003,655,ชื่อภาษาไทยที่ยาวมากจนล้นคอลัมน์ของตาราง|1004,600,นกน้อย|"
    "1005,512,Bob|1006,400,มานี|1007,380,ปิติ|1008,300,Zed|1009,210,ชูใจ|1010,10,วีระ";

void OnlineFrame_board(benchmark::State& state) {
  auto d = open_desktop();
  settle_into(*d, "room0");
  const long long presented = d->renderer().frames_presented();
  for (auto _ : state) d->frame();
  if (d->renderer().frames_presented() - presented != (long long)state.iterations())
    state.SkipWithError("a frame was not drawn");
  state.SetLabel(d->renderer_name());
}
BENCHMARK(OnlineFrame_board)->Name("OnlineFrame:room0_board")->Unit(benchmark::kMicrosecond);

void OnlineFrame_rank(benchmark::State& state) {
  // The rows fill from a real score server on the loopback, through the desktop's own client.
  const std::string png = avatar_png();
  test::HttpServer server([&](const std::string& target) {
    if (target.find("/avatar/") != std::string::npos) return test::HttpServer::Response::reply(200, png);
    if (target.find("/end.php") != std::string::npos) return test::HttpServer::Response::reply(200, kTopList);
    return test::HttpServer::Response::reply(200, "");
  });
  auto d = open_desktop(server.url(""));
  settle_into(*d, "room_rank");
  auto rows = d->game().all<obj_rank2>();
  auto ready = [&] {
    int n = 0;
    for (obj_rank2* row : rows) n += row->showing() && d->game().services().images.state(row->spr) == ImageState::ready;
    return n;
  };
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       ready() < 10 && std::chrono::steady_clock::now() < until;)
    d->frame();
  const int loaded = ready();
  if (loaded != 10) {
    state.SkipWithError("the rows did not fill from the local server");
    return;
  }
  const long long presented = d->renderer().frames_presented();
  for (auto _ : state) d->frame();
  if (d->renderer().frames_presented() - presented != (long long)state.iterations())
    state.SkipWithError("a frame was not drawn");
  state.counters["avatars"] = loaded;
}
BENCHMARK(OnlineFrame_rank)->Name("OnlineFrame:room_rank_10_rows_avatars")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace q
#endif  // QUILLARO_DESKTOP
