// Images from an address through the real client and a real server: what becomes a sprite,
// what fails (and is never decoded), and loads released before they finish.
#include "platform/posix/http_images.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/curl/curl_http.h"
#include "platform/event_log.h"
#include "platform/headless/recording_renderer.h"
#include "tests/platform/http_server.h"
#include "tests/platform/png_fixture.h"

namespace q {
namespace {
using test::HttpServer;
using Response = HttpServer::Response;
using namespace std::chrono_literals;

// The renderer's own loader, with a count of what reached each half.
class SpyDecoder : public ImageDecoder {
 public:
  explicit SpyDecoder(Renderer& r) : inner_(&r) {}
  std::unique_ptr<Picture> decode(const std::string& png) override {
    // Counted before the inner loader runs, so a picture that reaches the decoder and then fails
    // there still shows in the count.
    ++decoded;
    return inner_.decode(png);
  }
  bool install(const std::string& sprite, std::unique_ptr<Picture> p) override {
    installed.push_back(sprite);
    return inner_.install(sprite, std::move(p));
  }
  // Only recorded, not passed to the inner loader: the tests ask whether a removal was ordered,
  // not what the renderer holds afterwards.
  void remove(const std::string& sprite) override { removed.push_back(sprite); }
  // Atomic, so that a decode on another thread can be counted without a race. The two vectors
  // below have no such guard and need install and remove to be called on the test's own thread.
  std::atomic<int> decoded = 0;
  std::vector<std::string> installed, removed;

 private:
  RendererPngDecoder inner_;
};

// The order of the members matters. The decoder points at the renderer, and images is given fetch,
// decoder and log, so it stands last and is destroyed first. The server stands first and outlives
// the client that talks to it.
struct Rig {
  explicit Rig(HttpServer::Handler h) : server(std::move(h)) {}
  HttpServer server;
  CurlHttp fetch{HttpLimits{500, 2000, 64 * 1024}};  // room for the bomb's 48 KB
  RecordingRenderer renderer;
  SpyDecoder decoder{renderer};
  EventLog log;
  HttpImages images{fetch, decoder, ImageLimits{256}, &log};

  // Loads move on only while someone polls, so this polls every 2 ms until none is in flight.
  // After 10 seconds it gives up without a word; the state checks that follow in each test then
  // show what did not finish.
  void wait() {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (images.in_flight() > 0 && std::chrono::steady_clock::now() < until) {
      images.poll();
      std::this_thread::sleep_for(2ms);
    }
  }
};

const std::string kAvatar = test::make_png(50, 50);

TEST(HttpImages, APngFromTheServerBecomesTheSpriteItWasAskedFor) {
  Rig rig([](const std::string&) { return Response::reply(200, kAvatar); });
  std::string url = rig.server.url("/app/facebookscore/avatar/1234.png");
  rig.images.load(url, "avatar_row1");
  // Nothing has polled yet, so even an answer that is already here may not change the state.
  EXPECT_EQ(rig.images.state("avatar_row1"), ImageState::loading);
  EXPECT_EQ(rig.images.state("never_asked"), ImageState::failed);
  rig.wait();
  EXPECT_EQ(rig.images.state("avatar_row1"), ImageState::ready);
  EXPECT_EQ(rig.decoder.installed, std::vector<std::string>{"avatar_row1"});
  EXPECT_TRUE(rig.log.contains("image", url));

  rig.images.release("avatar_row1");
  EXPECT_EQ(rig.decoder.removed, std::vector<std::string>{"avatar_row1"});
  EXPECT_EQ(rig.images.state("avatar_row1"), ImageState::failed);
}

TEST(HttpImages, WhatIsNoAvatarFailsAndOnlyAPictureWithinTheLimitsIsDecoded) {
  Rig rig([](const std::string& t) {
    // The body is a good picture, so only the status can make this load fail.
    if (t == "/404") return Response::reply(404, kAvatar);
    if (t == "/html") return Response::reply(200, "<html>not found</html>");
    if (t == "/bomb") return Response::reply(200, test::make_png(20000, 20000, 0, true));
    if (t == "/wide") return Response::reply(200, test::make_png(257, 1));
    if (t == "/tall") return Response::reply(200, test::make_png(1, 257));
    if (t == "/empty") return Response::reply(200, test::make_png(0, 0));
    // The picture itself would pass, but 65536 zero bytes behind it push the body over the fetch
    // limit of 64 * 1024 by the picture's own length.
    if (t == "/heavy") return Response::reply(200, kAvatar + std::string(64 * 1024, '\0'));
    return Response::hung_up();
  });
  const char* targets[] = {"/404", "/html", "/bomb", "/wide", "/tall", "/empty", "/heavy", "/reset"};
  // The path serves as sprite name too, so the loop below can ask for each state by the same
  // string. All eight are asked for before the first poll.
  for (const char* t : targets) rig.images.load(rig.server.url(t), t);
  rig.wait();
  for (const char* t : targets) EXPECT_EQ(rig.images.state(t), ImageState::failed) << t;
  // Zero for all eight: the pictures of a wrong size must be refused before the decoder sees them.
  EXPECT_EQ(rig.decoder.decoded, 0);
  EXPECT_TRUE(rig.decoder.installed.empty());
}

TEST(HttpImages, APictureExactlyAtTheSizeLimitIsDecoded) {
  // 256 is the limit given to the rig; 257 on either side fails in the test above.
  Rig rig([](const std::string&) { return Response::reply(200, test::make_png(256, 256)); });
  rig.images.load(rig.server.url("/edge.png"), "edge");
  rig.wait();
  EXPECT_EQ(rig.images.state("edge"), ImageState::ready);
}

TEST(HttpImages, ALoadReleasedOrAskedAgainBeforeItEndsLeavesNoStaleSprite) {
  Rig rig([](const std::string& t) {
    // Never answered, so the first load of "asked_again" cannot finish before the second one
    // replaces it.
    if (t == "/slow") return Response::stalled();
    return Response::reply(200, kAvatar);
  });
  rig.images.load(rig.server.url("/a.png"), "released");
  rig.images.release("released");
  rig.images.load(rig.server.url("/slow"), "asked_again");
  rig.images.load(rig.server.url("/b.png"), "asked_again");  // the newer load counts
  rig.wait();
  EXPECT_EQ(rig.images.state("released"), ImageState::failed);
  EXPECT_EQ(rig.images.state("asked_again"), ImageState::ready);
  EXPECT_EQ(rig.decoder.installed, std::vector<std::string>{"asked_again"});
}

}  // namespace
}  // namespace q
