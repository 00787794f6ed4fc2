// The driver's HTTP: scripted answers (`http reply`, `http fail`, `http_pending`) and the real
// client under the headless game (`--http real`) against a server on the loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"
#include "tests/platform/http_server.h"
#include "tests/platform/png_fixture.h"

namespace q {
namespace {
using Json = nlohmann::json;
using test::HttpServer;
using Response = HttpServer::Response;

// Stands on the screen and notes every reply offered to it.
struct Listener : Object {
  static constexpr const char* kName = "listener";
  std::vector<HttpReply> got;
  void on_http(Game&, const HttpReply& r) override { got.push_back(r); }
};

struct DriverRig {
  explicit DriverRig(Options o = {}) : dir(std::filesystem::temp_directory_path() / ("quillaro-http-" + std::to_string(getpid()))) {
    o.save_dir = dir.string();
    driver = std::make_unique<Driver>(o);
    listener = &driver->game().create<Listener>(0, 0);
    driver->platform().log.drain();  // the launch's own events
  }
  ~DriverRig() {
    driver.reset();
    std::filesystem::remove_all(dir);
  }
  int get(const std::string& url) { return driver->game().services().http.get(url); }
  Json run(const std::string& line) {
    std::ostringstream out;
    driver->command(line, out);
    return out.str().empty() ? Json() : Json::parse(out.str());
  }
  std::string error_of(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(driver->run(in, out, err), 2) << script;
    return err.str();
  }
  std::filesystem::path dir;
  std::unique_ptr<Driver> driver;
  Listener* listener = nullptr;
};

TEST(DriverHttp, ScriptedRepliesAnswerTheOldestWaitingRequestWithTheBodyUnescaped) {
  DriverRig rig;
  int first = rig.get("http://s.example/one"), second = rig.get("http://s.example/two");
  rig.get("http://s.example/three");
  rig.run("frames 5");
  Json s = rig.run("state");
  EXPECT_EQ(s["http_pending"], (Json{"http://s.example/one", "http://s.example/two", "http://s.example/three"}));
  EXPECT_EQ(s["events"][0], (Json{{"http", "http://s.example/one"}}));
  EXPECT_TRUE(rig.listener->got.empty());  // nothing answers by itself

  long long before = s["frame"];
  rig.run("settle");  // nothing is on its way: the script has yet to answer
  EXPECT_EQ(rig.run("state")["frame"], before);

  rig.run(R"(http reply 200 7|1234|500|ก ข\n\t\\n\q  )");
  ASSERT_EQ(rig.listener->got.size(), 1u);  // delivered in the frame the command runs
  EXPECT_EQ(rig.listener->got[0].id, first);
  EXPECT_EQ(rig.listener->got[0].status, 200);
  EXPECT_EQ(rig.listener->got[0].body, "7|1234|500|ก ข\n\t\\n\\q  ");

  rig.run("http fail");
  rig.run("http reply 404");
  ASSERT_EQ(rig.listener->got.size(), 3u);
  EXPECT_EQ(rig.listener->got[1].id, second);
  EXPECT_LT(rig.listener->got[1].status, 0);
  EXPECT_EQ(rig.listener->got[2].status, 404);
  EXPECT_EQ(rig.listener->got[2].body, "");
  EXPECT_EQ(rig.run("state")["http_pending"], Json::array());
}

TEST(DriverHttp, RequestsOfAScreenLeftNoLongerWaitForTheScript) {
  DriverRig rig;
  rig.run("frames 230");  // home asks for its top three
  ASSERT_EQ(rig.run("state")["screen"], "room1");
  rig.run("goto room_rank");
  rig.run("frames 1");
  Json pending = rig.run("state")["http_pending"];
  ASSERT_EQ(pending.size(), 12u);  // the ranking's ten rows and the score submission, none of home's
  int rows = 0;
  for (const auto& a : pending) rows += a.get<std::string>().find("/end.php?") != std::string::npos;
  EXPECT_EQ(rows, 10);
}

// A reply is bytes from outside: `state` still prints one JSON line, with U+FFFD for each
// byte that starts no character (a stray Latin-1 byte, a gzip body).
TEST(DriverHttp, StateWritesBytesThatAreNotUtf8AsReplacementCharacters) {
  DriverRig rig;
  rig.run("frames 230");
  ASSERT_EQ(rig.run("state")["screen"], "room1");
  rig.run("http reply 200 head|id1,5,Ann\xE9|id2,4,\x1F\x8B\x08|");  // raw bytes: the line is taken as it is
  std::ostringstream out;
  rig.driver->command("state", out);
  const std::string line = out.str();
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  Json s = Json::parse(line);
  std::vector<std::string> names;
  for (const auto& o : s["objects"])
    if (o["object"] == "obj_rank2" && o["number"] == 1) names = o["name_list"].get<std::vector<std::string>>();
  ASSERT_GE(names.size(), 9u);
  EXPECT_EQ(names[5], "Ann\uFFFD");
  EXPECT_EQ(names[8], "\x1F\uFFFD\b");
}

TEST(DriverHttp, BadHttpCommandsStopWithTheirLine) {
  DriverRig rig;
  EXPECT_EQ(rig.error_of("http reply 200 x\n"), "error: line 1: http: no request is waiting for an answer\n");
  rig.get("http://s.example/one");
  const std::pair<const char*, const char*> cases[] = {
      {"http\n", "http: reply STATUS BODY or fail"},
      {"http reply\n", "http: reply STATUS BODY or fail"},
      {"http fail now\n", "http: reply STATUS BODY or fail"},
      {"http reply ok body\n", "bad status: ok"},
      {"http reply 0 body\n", "http reply: status must be a non-zero number of at most three digits"},
      {"http reply 2000 body\n", "http reply: status must be a non-zero number of at most three digits"},
  };
  for (auto [script, message] : cases) EXPECT_EQ(rig.error_of(script), "error: line 1: " + std::string(message) + "\n");
  EXPECT_EQ(rig.run("state")["http_pending"].size(), 1u);  // none of them answered it
}

Options real_options() {
  Options o;
  o.http_real = true;
  o.sets = {{"http_connect_timeout_ms", "500"}, {"http_timeout_ms", "1500"}};
  return o;
}

TEST(DriverHttp, RealModeSendsRequestsToTheNetworkAndSettleWaitsForThemInRealTime) {
  HttpServer server([](const std::string& t) {
    if (t == "/stalled") return Response::stalled();
    Response r = Response::reply(200, t == "/avatar.png" ? test::make_png(50, 50) : std::string("0|1|2"));
    r.delay_ms = 300;  // far longer than 600 frames take when nobody waits
    return r;
  });
  DriverRig rig(real_options());
  int id = rig.get(server.url("/list"));
  rig.driver->game().services().images.load(server.url("/avatar.png"), "avatar_1");
  Json s = rig.run("state");
  EXPECT_EQ(s["http_pending"], (Json{server.url("/list")}));
  EXPECT_EQ(s["events"], (Json{{{"http", server.url("/list")}}, {{"image", server.url("/avatar.png")}}}));

  rig.run("settle");
  ASSERT_EQ(rig.listener->got.size(), 1u);  // the image's own fetch never reaches the objects
  EXPECT_EQ(rig.listener->got[0].id, id);
  EXPECT_EQ(rig.listener->got[0].status, 200);
  EXPECT_EQ(rig.listener->got[0].body, "0|1|2");
  EXPECT_EQ(rig.driver->game().services().images.state("avatar_1"), ImageState::ready);
  EXPECT_EQ(rig.run("state")["http_pending"], Json::array());

  rig.get(server.url("/stalled"));
  long long before = rig.run("state")["frame"];
  rig.run("settle 6");  // bounded: a stalled server does not hold the script
  Json after = rig.run("state");
  EXPECT_EQ(after["frame"], before + 6);
  EXPECT_EQ(after["http_pending"], (Json{server.url("/stalled")}));
  EXPECT_EQ(rig.error_of("http reply 200 x\n"), "error: line 1: http: the game's requests go to the network (--http real)\n");
}

TEST(DriverHttp, TheHttpModeIsAnOption) {
  auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "quillaro");
    return parse_options(int(args.size()), const_cast<char**>(args.data()));
  };
  EXPECT_TRUE(parse({"--headless", "--http", "real"}).http_real);
  EXPECT_FALSE(parse({"--headless", "--http", "scripted"}).http_real);
  EXPECT_FALSE(parse({"--headless"}).http_real);
  EXPECT_THROW(parse({"--http", "fake"}), UsageError);
  EXPECT_THROW(parse({"--http"}), UsageError);
}

}  // namespace
}  // namespace q
