// The server's --web site over real HTTP: types, tags, compressed copies, and every way out of
// the folder refused.
#include <gtest/gtest.h>

#include <map>

#include "tests/server/server_process.h"

namespace q::test {
namespace {
namespace http = boost::beast::http;

// Headers are a map so that tests can ask for one by name. Indexing a missing name adds an empty
// entry, so a test that a header is absent has to use count() instead.
struct SiteReply {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

// Sends one GET on its own connection and blocks until the whole reply is read; a failed connect,
// write or read throws and so fails the test. The target goes out exactly as given, with no
// tidying of ".." or percent escapes, which the tests of refused paths depend on.
SiteReply site_get(unsigned short port, const std::string& target, std::map<std::string, std::string> send = {}) {
  namespace net = boost::asio;
  net::io_context ioc;
  boost::beast::tcp_stream stream(ioc);
  stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::empty_body> req{http::verb::get, target, 11};
  req.set(http::field::host, "127.0.0.1");
  for (const auto& [k, v] : send) req.set(k, v);
  http::write(stream, req);
  boost::beast::flat_buffer buf;
  http::response_parser<http::string_body> parser;
  parser.skip(false);
  http::read(stream, buf, parser);
  auto& res = parser.get();
  SiteReply out{int(res.result_int()), res.body(), {}};
  for (const auto& f : res) {
    std::string name(f.name_string());
    // std::tolower is undefined for negative values, so the char is made unsigned first.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // If a header came twice, the later value would replace the earlier one.
    out.headers[name] = std::string(f.value());
  }
  return out;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line runs.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Each test gets its own folder tree and its own server process. The files are written before the
// server starts.
class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    write(site / "index.html", "<!doctype html>home");
    // The length is given because the bytes begin with a NUL: built from the bare literal, the
    // string would be empty.
    write(site / "quillaro.wasm", std::string("\0asm\1\0\0\0", 8));
    write(site / "quillaro.js", "var game;");
    // Not real gzip data: the client here never unpacks, so the text simply tells which of the two
    // files was sent.
    write(site / "quillaro.js.gz", "packed bytes");
    write(site / "manifest.webmanifest", "{}");
    write(site / "art" / "a.svg", "<svg/>");
    // The outside folder sits beside the site, so "/../outside/secret.txt" would name this file if
    // the dots were followed.
    write(outside / "secret.txt", "do not serve");
    // The links have harmless names inside the site and lead out of it, so checking the text of a
    // path is not enough to refuse them.
    fs::create_symlink(outside / "secret.txt", site / "link.txt");
    fs::create_directory_symlink(outside, site / "linkdir");
    // Port 0 lets the system pick a free port; tests ask server->port() for the real one.
    server.emplace(std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", "sqlite:" + (dir.path() / "s.sqlite").string(),
                                            "--web", site.string()},
                   dir.path() / "server.log");
  }
  // Order matters: site and outside are built from dir, and server, declared last, is destroyed
  // before the folder it serves.
  TempDir dir;
  fs::path site = dir.path() / "site", outside = dir.path() / "outside";
  std::optional<ServerProcess> server;
};

TEST_F(Site, FilesComeWithTheirTypesTagsAndCaching) {
  // "/" has to give the index page, and "?v=2" must not take part in finding the file or its type.
  struct Case {
    const char* target;
    const char* type;
  } cases[] = {
      {"/", "text/html; charset=utf-8"},          {"/index.html", "text/html; charset=utf-8"},
      {"/quillaro.wasm", "application/wasm"},     {"/manifest.webmanifest", "application/manifest+json"},
      {"/art/a.svg", "image/svg+xml"},            {"/quillaro.js?v=2", "text/javascript; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    SiteReply r = site_get(server->port(), c.target);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers["content-type"], c.type);
    EXPECT_EQ(r.headers["cache-control"], "no-cache");
    // Stops the test here, since the requests below mean nothing without a tag to send back.
    ASSERT_FALSE(r.headers["etag"].empty());
    SiteReply again = site_get(server->port(), c.target, {{"If-None-Match", r.headers["etag"]}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(again.headers.count("content-length"), 0u) << "a length would be the unsent body's";
    // A tag that does not match must bring the full reply, not a 304.
    EXPECT_EQ(site_get(server->port(), c.target, {{"If-None-Match", "\"other\""}}).status, 200);
  }
  EXPECT_EQ(site_get(server->port(), "/quillaro.wasm").body, std::string("\0asm\1\0\0\0", 8));
}

TEST_F(Site, ACompressedCopyGoesOnlyToClientsThatTakeIt) {
  // gzip is second in the list, so the server has to look through all of it and not just at the
  // first name.
  SiteReply packed = site_get(server->port(), "/quillaro.js", {{"Accept-Encoding", "br, gzip"}});
  EXPECT_EQ(packed.body, "packed bytes");
  EXPECT_EQ(packed.headers["content-encoding"], "gzip");
  // The type remains that of the script inside; only content-encoding tells of the packing.
  EXPECT_EQ(packed.headers["content-type"], "text/javascript; charset=utf-8");
  // Three ways of not taking gzip: an empty list, a list without it, and a weight of 0, which in
  // HTTP means "not acceptable" although the name is there.
  for (const char* refuses : {"", "br", "gzip;q=0"}) {
    SCOPED_TRACE(refuses);
    SiteReply plain = site_get(server->port(), "/quillaro.js", {{"Accept-Encoding", refuses}});
    EXPECT_EQ(plain.body, "var game;");
    EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
    EXPECT_NE(plain.headers["etag"], packed.headers["etag"]);  // the two are different bytes
  }
}

TEST_F(Site, NothingOutsideTheFolderAndNoListings) {
  // Covers plain and percent-encoded dots and slashes, links, folders with and without the final
  // slash, a missing file, a doubled slash, a broken escape, an encoded NUL and a backslash. All
  // get the same 404, even "/art//a.svg", whose file exists under its plain path.
  for (const char* target : {"/../outside/secret.txt", "/art/../../outside/secret.txt", "/%2e%2e/outside/secret.txt",
                             "/art/%2E%2E/%2e%2e/outside/secret.txt", "/..%2foutside%2fsecret.txt", "/link.txt",
                             "/linkdir/secret.txt", "/art/", "/art", "/missing.html", "/art//a.svg", "/%zz",
                             "/index.html%00.txt", "/art\\a.svg"}) {
    SCOPED_TRACE(target);
    SiteReply r = site_get(server->port(), target);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body.find("do not serve"), std::string::npos);
  }
}

TEST_F(Site, TheEndpointsKeepTheirPaths) {
  // A file in the site under the endpoints' prefix never hides them.
  write(site / "app" / "facebookscore" / "end.php", "not the endpoint");
  // The file now exists at this very path, so a reply with its text would mean that the site was
  // asked before the endpoints.
  Reply top = http_get(server->port(), "/app/facebookscore/end.php");
  EXPECT_NE(top.body, "not the endpoint");
  EXPECT_EQ(http_get(server->port(), "/app/no-such-endpoint").status, 404);
  EXPECT_EQ(site_get(server->port(), "/index.html").body, "<!doctype html>home");
}

TEST(SiteOption, AFolderThatIsNotThereStopsTheServer) {
  TempDir dir;
  // The folder "none" is never created. The failed start reaches the test as an exception from the
  // ServerProcess constructor.
  EXPECT_THROW(ServerProcess({"--listen", "127.0.0.1:0", "--web", (dir.path() / "none").string()}, dir.path() / "log"),
               std::runtime_error);
}

}  // namespace
}  // namespace q::test
