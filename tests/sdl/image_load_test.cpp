// Avatars on the desktop: fetched from a real server, decoded with SDL2_image off the game
// thread, drawn by the desktop renderer; what is broken or too big never becomes a sprite.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/desktop_app.h"
#include "platform/curl/curl_http.h"
#include "platform/headless/recording_renderer.h"
#include "platform/posix/http_images.h"
#include "platform/sdl/png_reader.h"
#include "platform/sdl/sdl_image_decoder.h"
#include "tests/platform/http_server.h"
#include "tests/platform/png_fixture.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {
using Response = HttpServer::Response;
using namespace std::chrono_literals;

// Runs a PNG along the path of an avatar: a local HTTP server hands it out, the fetcher collects
// it, the decoder turns it into a sprite, and the tests read back the state or the drawn pixels.
// Other tests call the decoder directly, replay a recorded frame, or let a whole desktop game do
// the loading. The members' order matters: the decoder holds the screen's renderer, and the image
// loader holds the fetcher and the decoder, so what is used is built first and destroyed last.
struct DesktopImages {
  explicit DesktopImages(HttpServer::Handler h) : server(std::move(h)) {}
  HttpServer server;
  Offscreen screen;
  CurlHttp fetch{HttpLimits{500, 2000}};  // the desktop's body cap
  SdlImageDecoder decoder{screen.r()};
  HttpImages images{fetch, decoder};  // the desktop's pixel limit

  // Polls on the calling thread until no load is in flight or ten seconds have passed. Running out
  // of time is not reported here; the caller's check of each image's state shows it.
  void wait() {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (images.in_flight() > 0 && std::chrono::steady_clock::now() < until) {
      images.poll();
      std::this_thread::sleep_for(2ms);
    }
  }
};

TEST(DesktopImages, AnAvatarFromTheServerDrawsStretchedToItsPlace) {
  DesktopImages d([](const std::string&) { return Response::reply(200, make_png(40, 20, 0xFF0000)); });
  d.images.load(d.server.url("/app/facebookscore/avatar/77.png"), "avatar_1");
  d.wait();
  ASSERT_EQ(d.images.state("avatar_1"), ImageState::ready);
  SpriteDraw s;
  s.sprite = "avatar_1";
  s.x = 100, s.y = 100;
  // The 40 x 20 picture is scaled by 1.25 across and 2.5 down, which makes it 50 x 50; the box
  // measured below depends on both factors.
  s.scale_x = 50.0 / 40, s.scale_y = 50.0 / 20;
  SurfacePtr shot = d.screen.frame([&](Renderer& r) { r.sprite(s); });
  Ink box = ink(shot.get());
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.top, 100);
  EXPECT_EQ(box.width(), 50);
  EXPECT_EQ(box.height(), 50);
  EXPECT_EQ(pixel_at(shot.get(), 125, 125).r, 255);

  d.images.release("avatar_1");
  EXPECT_FALSE(d.screen.r().has_sprite("avatar_1"));
}

TEST(DesktopImages, ABrokenOrOversizedPngEndsFailedAndBecomesNoSprite) {
  std::string good = make_png(40, 20);
  std::string scrambled = good;
  // Byte 41 follows the 8-byte signature, the 25-byte header chunk and the 8 bytes of length and
  // type that open the next chunk. The last 12 bytes are the end chunk. The file therefore still
  // looks like a PNG, and the failure has to come from its contents.
  for (std::size_t i = 41; i < scrambled.size() - 12; ++i) scrambled[i] = char(0xA5 ^ i);  // the image data
  // The handler captures both strings by reference, so they are declared before the server that
  // uses them and outlive it.
  DesktopImages d([&](const std::string& t) {
    if (t == "/scrambled") return Response::reply(200, scrambled);
    if (t == "/cut") return Response::reply(200, good.substr(0, good.size() / 2));
    // 400 million pixels would take 1.6 GB at four bytes each, though the one-bit file is far
    // smaller.
    if (t == "/bomb") return Response::reply(200, make_png(20000, 20000, 0, true));
    // The picture in front of the padding is intact, so only the size of the body can make this
    // one fail.
    return Response::reply(200, good + std::string(2 << 20, '\0'));  // over the byte cap
  });
  const char* targets[] = {"/scrambled", "/cut", "/bomb", "/heavy"};
  for (const char* t : targets) d.images.load(d.server.url(t), t);
  d.wait();
  for (const char* t : targets) {
    EXPECT_EQ(d.images.state(t), ImageState::failed) << t;
    EXPECT_FALSE(d.screen.r().has_sprite(t)) << t;
  }
}

// The decoder itself: pictures that cost far more work than their bytes still come out as
// the pixel they hold, and a side over the limit is refused from the header.
TEST(DesktopImages, TheDecoderGivesThePixelsOfPicturesHostileInWork) {
  struct Case {
    const char* what;
    std::string png;
    int w, h;
    // Zero can stand for a refusal because every accepted picture here is opaque, with 0xFF in the
    // top byte.
    std::uint32_t argb;  // the first pixel; 0: refused
  } cases[] = {
      {"a plain picture", make_png(40, 20, 0x3366CC), 40, 20, 0xFF3366CC},
      {"one-bit grey", make_png(9, 3, 1, true), 9, 3, 0xFFFFFFFF},
      {"image data unpacking far past its row", make_hostile_png(0x11AA22, 32 << 20), 1, 1, 0xFF11AA22},
      {"a colour profile unpacking to 32 MiB", make_hostile_png(0x11AA22, 0, 32 << 20), 1, 1, 0xFF11AA22},
      {"thousands of text chunks", make_hostile_png(0x11AA22, 0, 0, 5000), 1, 1, 0xFF11AA22},
      {"as wide as the limit", make_png(SdlImageDecoder::kMaxSide, 1, 0xFF0000), SdlImageDecoder::kMaxSide, 1, 0xFFFF0000},
      {"one wider than the limit", make_png(SdlImageDecoder::kMaxSide + 1, 1), 0, 0, 0},
      {"one taller than the limit", make_png(1, SdlImageDecoder::kMaxSide + 1), 0, 0, 0},
      {"cut inside its image data", make_png(64, 64, 0x123456).substr(0, 60), 0, 0, 0},
  };
  Offscreen screen;
  SdlImageDecoder decoder{screen.r()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_Surface* s = read_png_bounded(c.png, SdlImageDecoder::kMaxSide);
    // The decoder must accept and refuse exactly the pictures that the bounded reader does.
    EXPECT_EQ(decoder.decode(c.png) != nullptr, c.argb != 0);
    if (!c.argb) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, c.w);
    EXPECT_EQ(s->h, c.h);
    EXPECT_EQ(s->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(static_cast<const std::uint32_t*>(s->pixels)[0], c.argb);
    // The reader returns a raw surface, which the test has to free itself.
    SDL_FreeSurface(s);
  }
}

TEST(DesktopImages, AShotOfAHeadlessFrameShowsTheAvatarsItLoaded) {
  RecordingRenderer recorded;
  ASSERT_TRUE(recorded.load_sprite_png("avatar_1", make_png(50, 50, 0xFF0000)));
  recorded.begin_frame(kBlack);
  SpriteDraw s;
  s.sprite = "avatar_1";
  s.x = 200, s.y = 300;
  recorded.sprite(s);
  recorded.end_frame();
  Offscreen screen;
  // The avatar was loaded into the recorder only, so the replay has to bring the picture along
  // with the draw call.
  recorded.replay(screen.r());
  Ink box = ink(screen.screen().get());
  EXPECT_EQ(box.left, 200);
  EXPECT_EQ(box.top, 300);
  EXPECT_EQ(box.width(), 50);
  EXPECT_EQ(box.height(), 50);
}

// Keeps a copy of each reply, so the test can check how many came as well as what they held.
struct Listener : Object {
  static constexpr const char* kName = "listener";
  std::vector<HttpReply> got;
  void on_http(Game&, const HttpReply& r) override { got.push_back(r); }
};

TEST(DesktopImages, TheDesktopGameAsksTheNetworkForItsRepliesAndItsAvatars) {
  HttpServer server([](const std::string& t) {
    return Response::reply(200, t == "/avatar.png" ? make_png(50, 50) : std::string("0|1|2"));
  });
  TempDir dir;
  Options o;
  o.save_dir = dir.path;
  Desktop desktop(o, WindowSize{320, 568, true});
  desktop.start();
  Game& g = desktop.game();
  // A screen that stays put: frames that present nothing new are quick, and start-up moves on.
  g.script([&] { g.goto_room("room_map"); });
  auto& listener = g.create<Listener>(0, 0);
  int id = g.services().http.get(server.url("/list"));
  g.services().images.load(server.url("/avatar.png"), "avatar_row1");
  auto until = std::chrono::steady_clock::now() + 10s;
  // The reply and the avatar may arrive in either order, so the loop waits for both. A failed
  // avatar also ends the wait, and the state check below reports it. Nothing is polled by hand:
  // running frames must be enough to bring both in.
  while ((listener.got.empty() || g.services().images.state("avatar_row1") == ImageState::loading) &&
         std::chrono::steady_clock::now() < until)
    desktop.frame();
  ASSERT_EQ(listener.got.size(), 1u);
  EXPECT_EQ(listener.got[0].id, id);
  EXPECT_EQ(listener.got[0].body, "0|1|2");
  EXPECT_EQ(g.services().images.state("avatar_row1"), ImageState::ready);
  EXPECT_TRUE(desktop.renderer().has_sprite("avatar_row1"));
}

}  // namespace
}  // namespace q::test
