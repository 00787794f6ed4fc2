// The ranking screen's frame that receives its ten top-list replies: ten normal bodies side
// by side with ten hostile ones at the 1 MiB a body may reach, in time and in the memory the
// frame takes beyond the bodies themselves. Run: make bench
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "online/ranking.h"
#include "platform/headless/headless.h"
#include "runtime/game.h"
#include "screens/catalog.h"

namespace q {
namespace {

constexpr std::size_t kBody = std::size_t(1) << 20;

// Answers nothing by itself: each frame delivers what the bench has queued.
class QueuedHttp : public Http {
 public:
  int get(const std::string& url) override {
    urls_.push_back(url);
    return int(urls_.size());
  }
  std::vector<HttpReply> poll() override { return std::exchange(queued, {}); }
  int in_flight() const override { return 0; }
  std::vector<HttpReply> queued;

 private:
  std::vector<std::string> urls_;
};

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

std::string normal_body() {
  return "top|1001,812,สมชาย ใจดี|1002,790,Ada Lovelace|1003,655,นกน้อย|1004,600,Bob|1005,512,มานี|"
         "1006,400,ปิติ|1007,380,Zed|1008,300,ชูใจ|1009,210,วีระ|1010,10,Eve";
}

std::string hostile_body(const std::string& kind) {
  if (kind == "commas" || kind == "unread") return std::string(kBody, ',');
  if (kind == "bars") return std::string(kBody, '|');
  std::string s;
  if (kind == "list_at_the_cap") {  // pieces of the right form all the way
    for (int k = 0; s.size() + 32 < kBody; ++k) s += std::to_string(k) + ",1,name" + std::to_string(k) + "|";
  } else {  // one name as long as a body may be, in the first row's piece
    s = "top|1001,812,";
    s += std::string(kBody - s.size(), 'n');
  }
  return s;
}

void ReplyFrame(benchmark::State& state, const char* kind) {
  QueuedHttp http;
  HeadlessPlatform platform(nullptr, &http);
  Catalog catalog = game_catalog();
  Game game(platform.services, catalog, Settings(), 1);
  game.start();
  game.script([&] { game.goto_room("room_rank"); });
  game.frame();
  const auto rows = game.all<obj_rank2>();
  const std::string body = std::string(kind) == "normal" ? normal_body() : hostile_body(kind);
  // "unread": replies to no row, so the frame only takes the bodies in and lets them go.
  const bool unread = std::string(kind) == "unread";
  auto queue = [&] {
    for (obj_rank2* row : rows) http.queued.push_back(HttpReply{unread ? -row->list : row->list, 200, "", body});
  };
  for (auto _ : state) {
    state.PauseTiming();
    queue();
    state.ResumeTiming();
    game.frame();
  }
  // Memory: one more such frame, its peak over the resident size before the bodies came.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kb("VmRSS:");
  queue();
  game.frame();
  const long peak = status_kb("VmHWM:") - before;
  state.counters["peak_over_bodies"] = double(peak) / (double(body.size() * rows.size()) / 1024);
  int shown = 0;
  for (obj_rank2* row : rows) shown += row->showing();
  state.counters["rows_shown"] = shown;
  if (rows.size() != 10) state.SkipWithError("the ranking did not build its ten rows");
}
// Against the normal lists, and against the floor every 1 MiB body costs a frame whatever
// it holds (taking it in and freeing it), which the reading must not add much to.
BENCHMARK_CAPTURE(ReplyFrame, normal, "normal")->Name("ReplyFrame:ten_normal_lists")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReplyFrame, unread, "unread")->Name("ReplyBody:ten_1MiB_bodies_no_row_reads")->Unit(benchmark::kMicrosecond);
#define HOSTILE(kind, name)                                                                             \
  BENCHMARK_CAPTURE(ReplyFrame, kind, #kind)->Name("ReplyFrame:" name)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(ReplyFrame, kind, #kind)->Name("ReplyBody:" name)->Unit(benchmark::kMicrosecond)
HOSTILE(commas, "ten_1MiB_of_commas");
HOSTILE(bars, "ten_1MiB_of_bars");
HOSTILE(list_at_the_cap, "ten_lists_at_the_cap");
HOSTILE(long_name, "ten_1MiB_names");

}  // namespace
}  // namespace q
