// The HTTP layer over raw sockets: request framing, Host, target forms, HEAD, the head limit,
// connection caps, running out of descriptors, the admin port and the log. SQLite only: the
// database plays no part here.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <boost/asio.hpp>

#include <regex>

#include "platform/base64.h"
#include "runtime/settings.h"
#include "tests/server/server_process.h"

namespace q::test {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

const std::string kScoreCode = Settings().get("score_code");
// The request used where any served page will do. It needs no code, and in these tests its body is
// the single line "name,address", which is compared with the last 12 bytes of a reply.
const std::string kApps = "/app/appmore/end.php?l=1";

// Raw sockets send the bytes exactly as written, including requests an HTTP client would not
// build. Each test must call start() first, because the helpers use server_ unchecked.
class HttpStrictnessTest : public ::testing::Test {
 protected:
  // Both listeners ask for port 0, so the system picks free ports and tests can run side by side.
  // Anything in `extra` follows the defaults on the command line.
  ServerProcess& start(std::vector<std::string> extra = {}, long nofile = 0) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db",
                                     "sqlite:" + (dir_.path() / "s.sqlite").string(), "--threads", "2",
                                     "--admin-listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<ServerProcess>(args, dir_.path() / "server.log", nofile);
    return *server_;
  }
  // The admin listener's port was chosen by the system, so it is read back from the line the
  // server logs.
  unsigned short admin_port() {
    std::smatch m;
    std::string log = server_->log_text();
    static const std::regex re("admin listening on 127\\.0\\.0\\.1:(\\d+)");
    if (!std::regex_search(log, m, re)) ADD_FAILURE() << "no admin line in: " << log;
    return static_cast<unsigned short>(std::stoi(m[1]));
  }
  // A connection from `from`, one of the loopback addresses.
  tcp::socket connect(const std::string& from = "127.0.0.1", unsigned short port = 0) {
    tcp::socket s(ioc_);
    s.open(tcp::v4());
    s.bind({net::ip::make_address(from), 0});
    s.connect({net::ip::make_address("127.0.0.1"), port ? port : server_->port()});
    return s;
  }
  // Sends `bytes` on a new connection and returns everything until the server closes it.
  std::string exchange(const std::string& bytes, unsigned short port = 0) {
    // This returns when the server closes, so the request must lead to that: through "Connection:
    // close", HTTP/1.0, or an error after which the server hangs up. A kept-alive connection would
    // leave it waiting.
    auto s = connect("127.0.0.1", port);
    net::write(s, net::buffer(bytes));
    return read_all(s);
  }
  static std::string read_all(tcp::socket& s) {
    std::string out;
    char buf[4096];
    boost::system::error_code ec;
    // End of stream and a reset both end the loop, and what arrived before is kept.
    for (std::size_t n; (n = s.read_some(net::buffer(buf), ec)) > 0 && !ec;) out.append(buf, n);
    return out;
  }
  // True when the server closed `s` without a word.
  static bool closed_unanswered(tcp::socket& s) {
    char c;
    boost::system::error_code ec;
    s.read_some(net::buffer(&c, 1), ec);
    // Blocks until a byte or a close arrives. A reset counts as well as an orderly end, since
    // closing a socket that has unread input sends a reset. A received byte leaves ec clear and
    // gives false.
    return ec == net::error::eof || ec == net::error::connection_reset;
  }
  static int replies(const std::string& text) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find("HTTP/1.1 ", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  std::string metrics() { return exchange("GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", admin_port()); }
  static long counter(const std::string& metrics, const std::string& series) {
    // The newline before and the space after make this match a whole series name at the start of a
    // line, not part of a longer name or a "# HELP" line. For series "x" in "\nx 7", at is 0 and
    // the number starts at 0 + 1 + 2 = 3. A missing series reads as 0, so a check for 0 does not
    // show that the series exists.
    auto at = metrics.find("\n" + series + " ");
    return at == std::string::npos ? 0 : std::stol(metrics.substr(at + series.size() + 2));
  }

  TempDir dir_;
  // Serves blocking calls alone, so nothing here runs it.
  net::io_context ioc_;
  std::unique_ptr<ServerProcess> server_;
};

// Sent behind another request on the same connection to see whether the server goes on to run it;
// its "Connection: close" then lets read_all() finish. It must stay below kApps, because constants
// in one file are initialised from top to bottom.
const std::string kSecond = "GET " + kApps + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

TEST_F(HttpStrictnessTest, AFramingThatCannotBeTrustedGets400AndTheSmuggledRequestNeverRuns) {
  start();
  const std::string head = "GET " + kApps + " HTTP/1.1\r\nHost: x\r\n";
  // The end of a request's body can be found when chunked is the last coding. Here it is absent,
  // only part of a longer word, or followed by another coding, once across two header lines. In
  // the last case a Content-Length beside the coding must not rescue the request.
  for (std::string fields : {"Transfer-Encoding: gzip\r\n", "Transfer-Encoding: identity\r\n",
                             "Transfer-Encoding: xchunked\r\n", "Transfer-Encoding: chunked, identity\r\n",
                             "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n",
                             "Transfer-Encoding: gzip\r\nContent-Length: 0\r\n"}) {
    auto got = exchange(head + fields + "\r\n" + kSecond);
    // Twelve characters are "HTTP/1.1 " and the three digits of the status.
    EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 400") << fields;
    EXPECT_EQ(replies(got), 1) << fields << got;
  }
  // The chunked body itself is well formed, so the version is the reason for the refusal.
  auto old = exchange("GET " + kApps + " HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + kSecond);
  EXPECT_EQ(old.substr(0, 12), "HTTP/1.1 400") << "HTTP/1.0 has no transfer codings";
  EXPECT_EQ(replies(old), 1);
  // An empty chunked body is a body the server can find the end of.
  auto chunked = exchange(head + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + kSecond);
  // Two replies show that the server found the end of the empty body and read the next request
  // from the right byte.
  EXPECT_EQ(replies(chunked), 2) << chunked;
  EXPECT_EQ(chunked.substr(0, 12), "HTTP/1.1 200");
}

TEST_F(HttpStrictnessTest, HttpOneOneNeedsExactlyOneHostAndAnAbsoluteTargetIsServed) {
  start();
  struct Case {
    std::string request;
    std::string status;
  };
  // A second Host is refused even when it equals the first, while HTTP/1.0 may leave it out. In an
  // absolute target the scheme may be in capitals and the authority may differ from Host. The last
  // target has a query but no path, so it names no page and gets 404.
  const std::vector<Case> cases = {
      {"GET " + kApps + " HTTP/1.1\r\n\r\n", "400"},
      {"GET " + kApps + " HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "400"},
      {"GET " + kApps + " HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n", "400"},
      {"GET " + kApps + " HTTP/1.0\r\n\r\n", "200"},
      {"GET http://scores.example" + kApps + " HTTP/1.1\r\nHost: scores.example\r\nConnection: close\r\n\r\n", "200"},
      {"GET HTTPS://scores.example:8443" + kApps + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "200"},
      {"GET http://scores.example?l=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "404"},
  };
  for (const auto& c : cases) {
    auto got = exchange(c.request);
    EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 " + c.status) << c.request << got;
    if (c.status == "200") {
      EXPECT_EQ(got.substr(got.size() - 12), "name,address") << c.request;
    }
  }
}

TEST_F(HttpStrictnessTest, HeadIsAnsweredAsGetWithoutItsBody) {
  start();
  // The GET supplies the body size that the HEAD reply must announce.
  auto avatar = http_get(server_->port(), "/app/facebookscore/avatar/42.png");
  ASSERT_EQ(avatar.status, 200);
  auto s = connect();
  // If any body byte followed the HEAD reply, the next reply would not start where expected.
  net::write(s, net::buffer("HEAD /app/facebookscore/avatar/42.png HTTP/1.1\r\nHost: x\r\n\r\n" + kSecond));
  auto got = read_all(s);
  // The first byte after the HEAD reply's blank line. As no body follows, the second reply's
  // status line must start right here, in spite of the Content-Length.
  auto split = got.find("\r\n\r\n") + 4;
  EXPECT_EQ(got.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(got.find("Content-Length: " + std::to_string(avatar.body.size()) + "\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.substr(split, 12), "HTTP/1.1 200") << got.substr(split, 40);
  EXPECT_EQ(got.substr(got.size() - 12), "name,address");
  auto post = exchange("POST " + kApps + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(post.substr(0, 12), "HTTP/1.1 405");
  EXPECT_NE(post.find("Allow: GET, HEAD\r\n"), std::string::npos) << post;
}

TEST_F(HttpStrictnessTest, AHeadOf8192BytesIsServedAndOneByteMoreIsNot) {
  start();
  // The padding in a header field, then in the request line: the limit is the whole head's.
  auto in_field = [](std::size_t total) {
    std::string start = "GET " + kApps + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Pad: ";
    // The 4 is the closing "\r\n\r\n". With 74 bytes before the padding, a total of 8192 takes
    // 8192 - 74 - 4 = 8114 letters.
    return start + std::string(total - start.size() - 4, 'a') + "\r\n\r\n";
  };
  auto in_target = [](std::size_t total) {
    std::string rest = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string start = "GET " + kApps + "&pad=";
    // Here 33 bytes stand before the padding and 41 after it, so a total of 8192 takes 8118
    // letters.
    return start + std::string(total - start.size() - rest.size(), 'a') + rest;
  };
  // The unary plus turns each captureless lambda into a plain function pointer; two lambdas have
  // different types and could not share one list.
  for (auto make : {+in_field, +in_target}) {
    auto ok = make(8192), over = make(8193);
    ASSERT_EQ(ok.size(), 8192u);
    ASSERT_EQ(over.size(), 8193u);
    // Just the limit is tested, so any status other than 431 will do for the head that fits.
    EXPECT_NE(exchange(ok).substr(0, 12), "HTTP/1.1 431");
    EXPECT_EQ(exchange(over).substr(0, 12), "HTTP/1.1 431");
  }
}

TEST_F(HttpStrictnessTest, LoggedPathsShowEveryByteOutsidePrintableAsciiEscaped) {
  start();
  // U+202E would turn the rest of the line around on a terminal; a newline would forge a line.
  exchange("GET /app/\xE2\x80\xAE\x80" "evil\\x41?\xC3\xA9=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  exchange("GET /app/a%0A127.0.0.1%20GET HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // Stopping the server first makes sure the log is finished before it is read.
  server_->stop();
  auto log = server_->log_text();
  // A backslash is escaped too, as \x5C, so the text "\x41" in a request cannot pass for an escape
  // the server wrote. The query shows its parameter's name without the value.
  EXPECT_NE(log.find("GET /app/\\xE2\\x80\\xAE\\x80evil\\x5Cx41?\\xC3\\xA9 404 "), std::string::npos) << log;
  for (unsigned char c : log) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(HttpStrictnessTest, OneAddressCannotHoldMoreThanItsShareOfConnections) {
  start({"--max-conns-per-address", "4"});
  std::vector<tcp::socket> held;
  // connect() returns once the kernel has finished the handshake, which may be before the server
  // accepts. Four open sockets therefore do not yet mean four counted connections.
  for (int i = 0; i < 4; ++i) held.push_back(connect());
  // The fourth is surely counted in once a request on it has been answered.
  net::write(held.back(), net::buffer("GET " + kApps + " HTTP/1.1\r\nHost: x\r\n\r\n"));
  char buf[512];
  ASSERT_GT(held.back().read_some(net::buffer(buf)), 0u);
  auto fifth = connect();
  // Nothing was sent on this connection, so the close is the server's answer to the connection
  // itself.
  EXPECT_TRUE(closed_unanswered(fifth)) << "a fifth connection from one address is not kept";
  auto other = connect("127.0.0.2");
  net::write(other, net::buffer(kSecond));
  EXPECT_EQ(read_all(other).substr(0, 12), "HTTP/1.1 200") << "another address is served";
  held.pop_back();  // closes one: its place is free again
  std::string got;
  // The server notices the closed connection in its own time, and until then a new one is refused
  // and yields an empty string, hence the retries.
  for (int i = 0; i < 50 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto again = connect();
    net::write(again, net::buffer(kSecond));
    got = read_all(again);
  }
  EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 200");
  EXPECT_GE(counter(metrics(), "quillaro_refused_total{cause=\"per_address_connections\"}"), 1);
}

TEST_F(HttpStrictnessTest, AllConnectionsTogetherStayUnderTheDescriptorLimit) {
  // 192 descriptors: 64 kept back plus four a worker leaves 120 for connections.
  start({"--max-conns-per-address", "1000"}, 192);
  // 140 connections are 20 more than the cap of 120. The per-address limit was raised to 1000 so
  // that it cannot act first.
  std::vector<tcp::socket> held;
  for (int i = 0; i < 140; ++i) held.push_back(connect());
  // Each worker accepts its share of the backlog in its own time.
  std::string m;
  // m starts empty and so counts as 0, which makes the loop fetch the metrics at least once. It
  // gives the workers at least two seconds before it stops trying.
  for (int i = 0; i < 200 && counter(m, "quillaro_open_connections") < 120; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m = metrics();
  }
  auto probe = connect("127.0.0.2");
  EXPECT_TRUE(closed_unanswered(probe)) << "past the cap, a connection is closed at once";
  m = metrics();
  EXPECT_EQ(counter(m, "quillaro_open_connections"), 120) << m;
  // 140 - 120 = 20 connections were turned away, and the probe adds one more.
  EXPECT_GE(counter(m, "quillaro_refused_total{cause=\"connection_cap\"}"), 20);
  EXPECT_EQ(counter(m, "quillaro_refused_total{cause=\"descriptors\"}"), 0) << "the cap came first";
  held.clear();
  std::string got;
  for (int i = 0; i < 50 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    got = exchange(kSecond);
  }
  EXPECT_EQ(got.substr(0, 12), "HTTP/1.1 200");
}

int open_descriptors(pid_t pid) {
  int n = 0;
  // Each entry in this directory is one open descriptor of that process.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

TEST_F(HttpStrictnessTest, OutOfDescriptorsTheServerWaitsToAcceptAndKeepsServing) {
  start();
  // Opened and answered before the limit falls, so this connection already has its descriptor.
  auto open = connect();
  net::write(open, net::buffer("GET " + kApps + " HTTP/1.1\r\nHost: x\r\n\r\n"));
  char buf[512];
  ASSERT_GT(open.read_some(net::buffer(buf)), 0u);
  // Something else has taken the descriptors the caps counted on.
  rlimit old{};
  // With no new limit given, prlimit only reads the current one, here of another process.
  ASSERT_EQ(prlimit(server_->pid(), RLIMIT_NOFILE, nullptr, &old), 0);
  // Lowering the limit closes nothing already open, but leaves too little room to accept the ten
  // connections below. The hard limit is unchanged, so the old soft limit can be put back without
  // extra privileges.
  rlimit tight{rlim_t(open_descriptors(server_->pid()) + 1), old.rlim_max};
  ASSERT_EQ(prlimit(server_->pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
  std::vector<tcp::socket> waiting;
  // These succeed although the server cannot accept them all: the kernel completes the handshakes
  // and queues the connections.
  for (int i = 0; i < 10; ++i) waiting.push_back(connect());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  net::write(open, net::buffer(kSecond));
  EXPECT_EQ(read_all(open).substr(0, 12), "HTTP/1.1 200") << "the open connection is still served" << server_->log_text();
  waiting.clear();
  ASSERT_EQ(prlimit(server_->pid(), RLIMIT_NOFILE, &old, nullptr), 0);
  EXPECT_EQ(exchange(kSecond).substr(0, 12), "HTTP/1.1 200") << "accepting again";
  // A second of failing accepts: a few a tenth of a second each, not thousands.
  auto failed = counter(metrics(), "quillaro_refused_total{cause=\"descriptors\"}");
  // At least one failure proves that the server really ran out; without it the upper bound would
  // show nothing.
  EXPECT_GE(failed, 1);
  EXPECT_LE(failed, 100);
}

TEST_F(HttpStrictnessTest, TheAdminPortAloneServesHealthAndMetrics) {
  start();
  // One answer of 200 and one of 403 for the list; the counters checked below must show exactly
  // these.
  ASSERT_EQ(http_get(server_->port(), "/app/facebookscore/end.php?sCode=" + kScoreCode + "&f=tr&l=11").status, 200);
  ASSERT_EQ(http_get(server_->port(), "/app/facebookscore/end.php?sCode=nope&f=tr&l=11").status, 403);
  // The game port does not know these two paths, and its two 404s are the 2 expected under
  // endpoint "other".
  EXPECT_EQ(http_get(server_->port(), "/metrics").status, 404);
  EXPECT_EQ(http_get(server_->port(), "/healthz").status, 404);
  auto health = exchange("GET /healthz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", admin_port());
  EXPECT_EQ(health.substr(0, 12), "HTTP/1.1 200") << health;
  auto m = metrics();
  EXPECT_EQ(m.substr(0, 12), "HTTP/1.1 200");
  EXPECT_NE(m.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  EXPECT_EQ(counter(m, "quillaro_requests_total{endpoint=\"top\",status=\"200\"}"), 1) << m;
  EXPECT_EQ(counter(m, "quillaro_requests_total{endpoint=\"top\",status=\"403\"}"), 1);
  EXPECT_EQ(counter(m, "quillaro_requests_total{endpoint=\"other\",status=\"404\"}"), 2);
  // The duration covers refused requests too: 1 + 1 = 2. Histogram buckets are cumulative, so the
  // "+Inf" bucket must equal this count.
  EXPECT_EQ(counter(m, "quillaro_request_duration_seconds_count{endpoint=\"top\"}"), 2);
  EXPECT_EQ(counter(m, "quillaro_request_duration_seconds_bucket{endpoint=\"top\",le=\"+Inf\"}"), 2);
  EXPECT_GE(counter(m, "quillaro_database_duration_seconds_count"), 1) << "the list was read once";
  // The scrape itself uses an open admin connection, so 0 shows that those are not in this gauge.
  EXPECT_EQ(counter(m, "quillaro_open_connections"), 0);
  // Looked up in the text because counter() cannot tell a missing series from one at 0.
  EXPECT_NE(m.find("\nquillaro_held_scores "), std::string::npos);
  EXPECT_EQ(exchange("GET /app/appmore/end.php?l=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", admin_port())
                .substr(0, 12), "HTTP/1.1 404") << "the game's requests are not served there";
}

TEST(ServerOptions, AdminAndConnectionOptionsAreChecked) {
  // An address without a port separator, a limit of zero, and a value that is not a number.
  // std::system waits for the process, so the server has to exit with status 2 and not start
  // serving.
  for (std::string args : {"--admin-listen 8081", "--max-conns-per-address 0", "--drain x"}) {
    std::string cmd = std::string(QUILLARO_SERVER_BINARY) + " " + args + " 2>/dev/null";
    int st = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 2) << args;
  }
}

}  // namespace
}  // namespace q::test
