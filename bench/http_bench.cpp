// A frame of the game on the real HTTP client, with no request in flight and with ten held
// by a server that never answers: the frame must not notice the network. Run: make bench
#include <benchmark/benchmark.h>

#include "platform/curl/curl_http.h"
#include "platform/headless/headless.h"
#include "runtime/game.h"
#include "screens/catalog.h"
#include "tests/platform/http_server.h"

namespace q {
namespace {
using test::HttpServer;

void Http_frame(benchmark::State& state, int stalled) {
  HttpServer server([](const std::string&) { return HttpServer::Response::stalled(); });
  CurlHttp http(HttpLimits{60000, 600000});  // held for the whole run
  HeadlessPlatform platform(nullptr, &http);
  Catalog catalog = game_catalog();
  Game game(platform.services, catalog, Settings(), 1);
  game.start();
  game.script([&] { game.goto_room("room_map"); });  // a screen that asks the network nothing itself
  for (int i = 0; i < stalled; ++i) http.get(server.url("/app/facebookscore/list"));
  for (int i = 0; i < 20; ++i) game.frame();  // the connections are made and the requests sent
  for (auto _ : state) game.frame();
  state.counters["in_flight"] = http.in_flight();
  if (http.in_flight() != stalled) state.SkipWithError("a stalled request ended during the run");
}
BENCHMARK_CAPTURE(Http_frame, none, 0)->Name("HttpFrame:no_request_in_flight");
BENCHMARK_CAPTURE(Http_frame, ten, 10)->Name("HttpFrame:10_stalled_in_flight");

}  // namespace
}  // namespace q
