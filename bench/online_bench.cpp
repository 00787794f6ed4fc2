// The ranking screen on the desktop renderer: one frame with ten rows filled and their
// avatars loaded, side by side with one frame of the game board.
#if QUILLARO_DESKTOP
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/desktop_app.h"
#include "online/ranking.h"

namespace q {
namespace {

const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

std::string temp_dir() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillaro-online-bench-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string("quillaro-online-bench");
  }();
  return dir;
}

std::unique_ptr<Desktop> open_desktop() {
  Options o;
  o.save_dir = temp_dir();
  o.seed_given = true;
  auto d = std::make_unique<Desktop>(o, WindowSize{540, 960, true});
  d->start();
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
  for (auto _ : state) d->frame();
  state.SetLabel(d->renderer_name());
}
BENCHMARK(OnlineFrame_board)->Name("OnlineFrame:room0_board")->Unit(benchmark::kMicrosecond);

void OnlineFrame_rank(benchmark::State& state) {
  auto d = open_desktop();
  auto* http = dynamic_cast<HeadlessHttp*>(&d->game().services().http);
  auto* images = dynamic_cast<HeadlessImages*>(&d->game().services().images);
  if (!http || !images) {
    state.SkipWithError("the desktop's stand-ins changed");
    return;
  }
  http->responder = [](const std::string& url) -> std::optional<HttpReply> {
    if (url.find("/end.php") == std::string::npos) return std::nullopt;
    return HttpReply{0, 200, url, kTopList};
  };
  settle_into(*d, "room_rank");
  const std::string png = avatar_png();
  int loaded = 0;
  for (obj_rank2* row : d->game().all<obj_rank2>())
    if (row->showing() && d->renderer().load_sprite_png(row->spr, png)) {
      images->finish(row->spr, true);
      ++loaded;
    }
  if (loaded != 10) {
    state.SkipWithError("the rows did not fill");
    return;
  }
  for (auto _ : state) d->frame();
  state.counters["avatars"] = loaded;
}
BENCHMARK(OnlineFrame_rank)->Name("OnlineFrame:room_rank_10_rows_avatars")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace q
#endif  // QUILLARO_DESKTOP
