// The ranking screen's frames that take in its ten top-list replies, through the real HTTP
// client from a real server on the loopback (a process of its own, so that its copies of the
// bodies are not counted here): ten normal lists side by side with ten hostile bodies of the
// 1 MiB a body may reach, in time and in the memory the frames take. Run: make bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "online/ranking.h"
#include "platform/curl/curl_http.h"
#include "platform/headless/headless.h"
#include "runtime/game.h"
#include "screens/catalog.h"
#include "tests/platform/http_server.h"

extern char** environ;

namespace q {

namespace {
constexpr std::size_t kBody = std::size_t(1) << 20;

std::string normal_body() {
  return "id,score,name|1001,812,สมชาย ใจดี|1002,790,Ada Lovelace|1003,655,นกน้อย|1004,600,Bob|1005,512,มานี|"
         "1006,400,ปิติ|1007,380,Zed|1008,300,ชูใจ|1009,210,วีระ|1010,10,Eve|";
}

std::string hostile_body(const std::string& kind) {
  if (kind == "commas") return std::string(kBody, ',');
  if (kind == "bars") return std::string(kBody, '|');
  std::string s;
  if (kind == "list_at_the_cap") {  // pieces of the right form all the way
    for (int k = 0; s.size() + 32 < kBody; ++k) s += std::to_string(k) + ",1,name" + std::to_string(k) + "|";
  } else {  // one name as long as a body may be, in the first row's piece
    s = "id,score,name|1001,812,";
    s += std::string(kBody - s.size(), 'n');
  }
  return s;
}
}  // namespace

// The server, run as `quillaro_bench --reply-server`: the first part of the path names the body
// every top-list request gets; other requests get an empty one. It prints its port, then
// serves until its input ends.
int reply_server_child() {
  std::map<std::string, std::string> bodies{{"normal", normal_body()}};
  for (const char* kind : {"commas", "bars", "list_at_the_cap", "long_name"}) bodies[kind] = hostile_body(kind);
  test::HttpServer server([&](const std::string& target) {
    const std::string kind = target.substr(1, target.find('/', 1) - 1);
    const bool list = target.find("/end.php") != std::string::npos && bodies.count(kind);
    return test::HttpServer::Response::reply(200, list ? bodies[kind] : "");
  });
  std::cout << server.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}

namespace {

// The server process for the whole run, started at first use.
class ReplyServer {
 public:
  static const ReplyServer& get() {
    static ReplyServer s;
    return s;
  }
  ~ReplyServer() {
    if (to_child_ >= 0) close(to_child_);  // its input ends: it stops
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int port = 0;

 private:
  ReplyServer() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string self = bench::self_path();
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--reply-server"), nullptr};
    const bool started = posix_spawn(&pid_, self.c_str(), &fa, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    to_child_ = in[1];
    std::string line;
    char c;
    while (started && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    port = line.empty() ? 0 : std::stoi(line);
  }
  pid_t pid_ = -1;
  int to_child_ = -1;
};

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// Each iteration: every row asks again, and frames run, a millisecond apart, until every
// reply is in. The time is that of those frames alone, the waits between them left out;
// longest_frame_us is the mean of each round's longest one.
void ReplyFrame(benchmark::State& state, const char* kind, bool whole) {
  const int port = ReplyServer::get().port;
  if (port == 0) {
    state.SkipWithError("the reply server did not start");
    return;
  }
  CurlHttp http;
  HeadlessPlatform platform(nullptr, &http);
  Catalog catalog = game_catalog();
  Settings settings;
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/" + kind;
  settings.set("base_address", base);
  Game game(platform.services, catalog, settings, 1);
  game.start();
  game.script([&] { game.goto_room("room_rank"); });
  game.frame();
  const auto rows = game.all<obj_rank2>();
  while (http.in_flight() > 0) game.frame();  // the rows' first requests and the score's
  // `whole`: the same bodies asked for by requests that take them whole, which no row reads.
  auto ask = [&] {
    for (obj_rank2* row : rows)
      if (whole)
        http.get(base + "/app/facebookscore/end.php?l=11");
      else
        row->ask_again(game);
  };
  double longest_sum = 0;  // of each round's longest frame
  auto take_in = [&] {
    double total = 0, longest = 0;
    for (int frames = 0; http.in_flight() > 0 && frames < 100000; ++frames) {
      const auto t0 = std::chrono::steady_clock::now();
      game.frame();
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total += s;
      longest = std::max(longest, s);
      if (http.in_flight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    longest_sum += longest;
    return total;
  };
  for (auto _ : state) {
    ask();
    state.SetIterationTime(take_in());
  }
  // Memory: one more round, its peak over the resident size before the requests left.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kb("VmRSS:");
  ask();
  take_in();
  const long peak = status_kb("VmHWM:") - before;
  state.counters["peak_kb"] = double(peak);
  if (std::string(kind) != "normal") state.counters["peak_over_bodies"] = double(peak) / (double(kBody * rows.size()) / 1024);
  state.counters["longest_frame_us"] = longest_sum / double(state.iterations() + 1) * 1e6;
  int shown = 0;
  for (obj_rank2* row : rows) shown += row->showing();
  state.counters["rows_shown"] = shown;
  if (rows.size() != 10) state.SkipWithError("the ranking did not build its ten rows");
}
#define REPLY(kind, whole, name) \
  BENCHMARK_CAPTURE(ReplyFrame, kind, #kind, whole)->Name("ReplyFrame:" name)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond)
REPLY(normal, false, "ten_normal_lists");
REPLY(commas, false, "ten_1MiB_of_commas");
REPLY(bars, false, "ten_1MiB_of_bars");
REPLY(list_at_the_cap, false, "ten_lists_at_the_cap");
REPLY(long_name, false, "ten_1MiB_names");
// What the rows no longer pay: the same 1 MiB bodies taken whole, and read by no row.
REPLY(commas, true, "ten_1MiB_taken_whole_no_row_reads");

}  // namespace
}  // namespace q
