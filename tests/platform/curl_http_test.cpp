// The real HTTP client against a real server on the loopback: replies, every kind of failure
// as a negative status, the body cap, a request's useful bytes, redirects left alone, and a
// stall that never holds a frame.
#include "platform/curl/curl_http.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/headless/headless.h"
#include "runtime/game.h"
#include "tests/platform/http_server.h"

namespace q {
namespace {
using test::HttpServer;
using Response = HttpServer::Response;
using namespace std::chrono_literals;

constexpr HttpLimits kQuick{500, 800, 1000};  // short time-outs, a 1000-byte body cap

// Polls as a frame loop would until every request is answered (bounded well past the time-outs).
std::vector<HttpReply> poll_all(CurlHttp& http) {
  std::vector<HttpReply> out;
  auto until = std::chrono::steady_clock::now() + 10s;
  while (http.in_flight() > 0 && std::chrono::steady_clock::now() < until) {
    for (auto& r : http.poll()) out.push_back(std::move(r));
    std::this_thread::sleep_for(2ms);
  }
  return out;
}

HttpReply fetch(const std::string& url, HttpLimits limits = kQuick) {
  CurlHttp http(limits);
  int id = http.get(url);
  auto replies = poll_all(http);
  EXPECT_EQ(replies.size(), 1u) << url;
  if (replies.empty()) return {};
  EXPECT_EQ(replies[0].id, id);
  EXPECT_EQ(replies[0].url, url);
  return replies[0];
}

TEST(CurlHttp, EachReplyCarriesItsOwnIdHttpStatusAndBody) {
  HttpServer server([](const std::string& t) {
    if (t == "/missing") return Response::reply(404, "no such page");
    return Response::reply(200, "body of " + t);
  });
  CurlHttp http(kQuick);
  std::map<int, std::string> asked;
  for (std::string t : {"/app/list?n=11", "/missing", "/th/%E0%B8%81"}) asked[http.get(server.url(t))] = t;
  EXPECT_EQ(http.pending().size(), 3u);
  EXPECT_EQ(http.pending().front(), server.url("/app/list?n=11"));  // oldest first

  auto replies = poll_all(http);
  ASSERT_EQ(replies.size(), 3u);
  for (const auto& r : replies) {
    const std::string& t = asked.at(r.id);
    EXPECT_EQ(r.url, server.url(t));
    EXPECT_EQ(r.status, t == "/missing" ? 404 : 200) << t;
    EXPECT_EQ(r.body, t == "/missing" ? "no such page" : "body of " + t);
  }
  EXPECT_EQ(http.in_flight(), 0);
  EXPECT_TRUE(http.pending().empty());
}

TEST(CurlHttp, HttpsAnswersWhenTheServersCertificateIsTrustedAndFailsWhenNot) {
  test::TlsIdentity identity = test::TlsIdentity::for_loopback();
  HttpServer server([](const std::string& t) { return Response::reply(200, "secure " + t); }, &identity);
  auto ca = std::filesystem::temp_directory_path() / ("quillaro-ca-" + std::to_string(getpid()) + ".pem");
  std::ofstream(ca) << identity.cert_pem;
  struct Remove {
    std::filesystem::path p;
    ~Remove() { std::filesystem::remove(p); }
  } remove_ca{ca};

  CurlHttp trusting(kQuick, ca.string());
  int id = trusting.get(server.url("/list"));
  auto replies = poll_all(trusting);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].id, id);
  EXPECT_EQ(replies[0].status, 200);
  EXPECT_EQ(replies[0].body, "secure /list");

  HttpReply stranger = fetch(server.url("/list"));  // the system's authorities never signed it
  EXPECT_LT(stranger.status, 0);
  EXPECT_TRUE(stranger.body.empty());
}

TEST(CurlHttp, ABodyUpToTheCapArrivesAndOneByteMoreFailsAnnouncedOrNot) {
  HttpServer server([](const std::string& t) {
    Response r = Response::reply(200, std::string(t.find("over") != std::string::npos ? 1001 : 1000, 'x'));
    r.announce_length = t.find("unannounced") == std::string::npos;
    return r;
  });
  for (std::string t : {"/at", "/at/unannounced"}) {
    HttpReply r = fetch(server.url(t));
    EXPECT_EQ(r.status, 200) << t;
    EXPECT_EQ(r.body.size(), 1000u) << t;
  }
  for (std::string t : {"/over", "/over/unannounced"}) {
    HttpReply r = fetch(server.url(t));
    EXPECT_LT(r.status, 0) << t;
    EXPECT_TRUE(r.body.empty()) << t;
  }
}

// A request that can use only a body's first bytes keeps those of a longer one, even of one
// past the cap, and is told that it was cut; a body that fits is whole.
TEST(CurlHttp, ARequestKeepsItsUsefulBytesOfALongerBodyAndKnowsItWasCut) {
  auto pattern = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += char('a' + i % 26);
    return s;
  };
  HttpServer server([&](const std::string& t) {
    const std::size_t size = std::stoul(t.substr(t.rfind('/') + 1));
    Response r = Response::reply(t.find("/missing") != std::string::npos ? 404 : 200, pattern(size));
    r.announce_length = t.find("/unannounced") == std::string::npos;
    return r;
  });
  struct Case {
    std::size_t useful, size;
    bool cut;
  } cases[] = {
      {100, 60, false}, {100, 100, false}, {100, 101, true},
      {100, 5000, true},  // past the cap: still only cut
      {3000, 1500, true},  // the cap bounds what a request may keep
  };
  for (const char* how : {"", "/unannounced", "/missing"}) {
    for (const Case& c : cases) {
      const std::string url = server.url(std::string(how) + "/" + std::to_string(c.size));
      CurlHttp http(kQuick);
      int id = http.get(url, c.useful);
      auto replies = poll_all(http);
      ASSERT_EQ(replies.size(), 1u) << url;
      const HttpReply& r = replies[0];
      EXPECT_EQ(r.id, id);
      EXPECT_EQ(r.status, std::string(how) == "/missing" ? 404 : 200) << url;
      EXPECT_EQ(r.cut, c.cut) << url << " keeping " << c.useful;
      EXPECT_EQ(r.body, pattern(std::min({c.size, c.useful, kQuick.max_body}))) << url << " keeping " << c.useful;
    }
  }
  HttpReply whole = fetch(server.url("/101"));  // a request that takes the whole body
  EXPECT_EQ(whole.body.size(), 101u);
  EXPECT_FALSE(whole.cut);
}

TEST(CurlHttp, ARedirectIsHandedBackAndNotFollowed) {
  HttpServer server([](const std::string& t) {
    if (t == "/old") return Response::reply(302, "moved", {"Location: /new"});
    return Response::reply(200, "followed");
  });
  HttpReply r = fetch(server.url("/old"));
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.body, "moved");
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/old"});
}

TEST(CurlHttp, EveryTransferFailureIsANegativeStatusWithNoBody) {
  HttpServer server([](const std::string&) { return Response::hung_up(); });
  int closed_port = 0;
  {
    HttpServer gone([](const std::string&) { return Response::reply(200, ""); });
    closed_port = gone.port();
  }
  std::string closed = "http://127.0.0.1:" + std::to_string(closed_port);
  struct Case {
    const char* what;
    std::string url;
  } cases[] = {
      {"refused", closed + "/list"},
      {"reset before any reply", server.url("/list")},
      {"a TLS handshake that is never answered", "https://127.0.0.1:" + std::to_string(server.port()) + "/list"},
      {"TLS with no one listening", "https" + closed.substr(4) + "/list"},
      {"a name that cannot resolve", "http://scores.invalid/list"},
      {"another protocol", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/list"},
      {"no address at all", ""},
  };
  for (const auto& c : cases) {
    HttpReply r = fetch(c.url);
    EXPECT_LT(r.status, 0) << c.what;
    EXPECT_TRUE(r.body.empty()) << c.what;
  }
}

// A screen object that asks once and notes what comes back, and in which frame.
struct Asker : Object {
  static constexpr const char* kName = "asker";
  static inline std::string url;
  int id = 0, status = 0, replied_at = -1;
  void on_create(Game& g) override { id = g.services().http.get(url); }
  void on_http(Game& g, const HttpReply& r) override {
    if (r.id != id) return;
    status = r.status;
    replied_at = int(g.frame_count());
  }
};

TEST(CurlHttp, AStalledServerEndsAsANegativeStatusWhileFramesRunOnUnheld) {
  HttpServer server([](const std::string&) { return Response::stalled(); });
  CurlHttp http(kQuick);
  HeadlessPlatform platform(nullptr, &http);
  Catalog catalog;
  catalog.add_object<Asker>();
  catalog.add_room({"one", {{"asker", 0, 0}}, nullptr});
  Asker::url = server.url("/stalled");
  Game game(platform.services, catalog, Settings(), 1);
  const auto asked = std::chrono::steady_clock::now();  // before the asker's request
  game.start();
  Asker* asker = game.find<Asker>();
  ASSERT_NE(asker, nullptr);

  // Frames as fast as they run, counted on the time-out's own clock: had a frame waited on
  // the network, hardly one would have run before the 800 ms were up.
  const auto timeout = std::chrono::milliseconds(kQuick.total_timeout_ms);
  int frames_within_timeout = 0;
  while (asker->replied_at < 0 && std::chrono::steady_clock::now() < asked + 10s) {
    game.frame();
    if (asker->replied_at < 0 && std::chrono::steady_clock::now() < asked + timeout) ++frames_within_timeout;
  }
  EXPECT_LT(asker->status, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - asked, timeout) << "the reply came before the time-out";
  EXPECT_GT(frames_within_timeout, 20);
  EXPECT_EQ(http.in_flight(), 0);
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/stalled"});
}

TEST(CurlHttp, ClosingWithRequestsInFlightAbandonsThem) {
  HttpServer server([](const std::string&) { return Response::stalled(); });
  auto http = std::make_unique<CurlHttp>(kQuick);
  for (int i = 0; i < 3; ++i) http->get(server.url("/stalled"));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(http->poll().empty());
  EXPECT_EQ(http->in_flight(), 3);
  http.reset();  // the sanitizers watch this: every handle freed, nothing touched after
}

}  // namespace
}  // namespace q
