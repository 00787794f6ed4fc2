/*
 * Answers GET and HEAD for /metrics and /healthz over HTTP, with all connections handled on one
 * I/O thread. A health check asks the Pinger for a round, and the session then polls for that
 * round's answer until its deadline, so a slow database never blocks the I/O thread. Call listen()
 * before start(); stop() ends the I/O thread and reports whether a ping is still running. The
 * draining flag is atomic because it is set from outside the I/O thread.
 */
#include "server/admin.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/http_request.h"

namespace q::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// One database ping at a time on a thread of its own: checks that arrive while one is running
// share its answer, so a hung database leaves one stuck thread, not one per check.
class Pinger {
 public:
  explicit Pinger(Storage& storage) : storage_(storage), thread_([this] { loop(); }) {}
  ~Pinger() {
    bool stuck;
    {
      std::lock_guard lock(mu_);
      quit_ = true;
      stuck = in_flight_;
    }
    cv_.notify_all();
    if (stuck) thread_.detach();  // the process is about to exit past it
    else thread_.join();
  }
  // The round whose answer the caller waits for: the running one, or a new one.
  std::uint64_t ask() {
    // With asked_ and done_ both 4, the first caller starts round 5 and gets 5; callers arriving
    // before it ends also get 5.
    std::lock_guard lock(mu_);
    if (!in_flight_) {
      in_flight_ = true;
      ++asked_;
      cv_.notify_all();
    }
    return asked_;
  }
  // Whether round `n` has finished, and with what.
  std::optional<bool> answer(std::uint64_t n) {
    std::lock_guard lock(mu_);
    // A later round satisfies an earlier number too; the result is then that of the latest
    // finished round.
    if (done_ < n) return std::nullopt;
    return ok_;
  }
  bool stuck() {
    std::lock_guard lock(mu_);
    return in_flight_;
  }

 private:
  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [&] { return quit_ || done_ < asked_; });
      if (quit_) return;
      std::uint64_t round = asked_;
      // The ping runs without the lock, so ask(), answer() and stuck() return at once even while
      // the database hangs. asked_ cannot advance meanwhile, because in_flight_ stays set until
      // the round is recorded.
      lock.unlock();
      bool ok = true;
      try {
        storage_.ping();
      } catch (const std::exception&) {
        ok = false;
      }
      lock.lock();
      done_ = round;
      ok_ = ok;
      in_flight_ = false;
    }
  }

  Storage& storage_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t asked_ = 0, done_ = 0;
  bool ok_ = false, in_flight_ = false, quit_ = false;
  std::thread thread_;  // last: it starts at once and uses the rest
};

// One connection, serving its requests one after another. Each pending handler holds a shared_ptr
// to the session, so it lives as long as an operation is outstanding and goes when none is left.
class AdminSession : public std::enable_shared_from_this<AdminSession> {
 public:
  AdminSession(tcp::socket s, Metrics& m, Pinger& p, std::atomic<bool>& draining, int health_ms)
      : stream_(std::move(s)), metrics_(m), pinger_(p), draining_(draining), health_ms_(health_ms),
        timer_(stream_.get_executor()) {}
  void read() {
    // A Beast parser handles a single message, so each request needs a new one. buffer_ is kept,
    // as it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    parser_->body_limit(0);
    // Set once per request: the idle wait on a kept-alive connection counts towards these ten
    // seconds.
    stream_.expires_after(std::chrono::seconds(10));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->on_request();
    });
  }

 private:
  void on_request() {
    const auto& req = parser_->get();
    std::string target = origin_form(req.target());
    std::string path = target.substr(0, target.find('?'));
    // After a framing fault the end of the request is uncertain, so the connection closes once the
    // reply is sent. Both flags must be set before the first reply(), which reads them.
    keep_alive_ = req.keep_alive() && framing_fault(req.base()).empty();
    head_only_ = req.method() == http::verb::head;
    if (!framing_fault(req.base()).empty()) return reply(400, "bad request\n");
    if (req.method() != http::verb::get && !head_only_) return reply(405, "");
    if (path == "/metrics") return reply(200, metrics_.text(), "text/plain; version=0.0.4; charset=utf-8");
    if (path != "/healthz") return reply(404, "not found\n");
    // Tested after /metrics, which therefore stays available while draining; the health check
    // fails here without asking the database.
    if (draining_) return reply(503, "stopping\n");
    wait_for(pinger_.ask(), Clock::now() + std::chrono::milliseconds(health_ms_));
  }

  void wait_for(std::uint64_t round, Clock::time_point deadline) {
    // The answer is looked at before the deadline, so one that is ready at the last poll still
    // counts, and a timeout of 0 still gets one look.
    if (auto ok = pinger_.answer(round)) return reply(*ok ? 200 : 503, *ok ? "ok\n" : "database error\n");
    if (Clock::now() >= deadline) return reply(503, "database did not answer in time\n");
    timer_.expires_after(std::chrono::milliseconds(5));
    // Nothing wakes the I/O thread when a ping ends, hence the poll every 5 ms. The deadline is
    // passed on unchanged, so polling does not extend it.
    timer_.async_wait([self = shared_from_this(), round, deadline](const boost::system::error_code& e) {
      if (!e) self->wait_for(round, deadline);
    });
  }

  void reply(int status, std::string body, const char* type = "text/plain; charset=utf-8") {
    res_ = {};
    res_.version(11);
    res_.result(status);
    res_.set(http::field::server, "quillaro-server");
    res_.set(http::field::content_type, type);
    res_.set(http::field::cache_control, "no-store");
    if (status == 405) res_.set(http::field::allow, "GET, HEAD");
    res_.keep_alive(keep_alive_);
    if (head_only_) {
      // HEAD announces the length that GET would send but leaves the body empty.
      res_.content_length(body.size());
    } else {
      res_.body() = std::move(body);
      res_.prepare_payload();
    }
    // The response is a member because async_write needs it intact until the handler runs; the
    // next read starts only then, so replies never overlap.
    http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->keep_alive_) return self->close();
      self->read();
    });
  }

  void close() {
    beast::error_code ec;
    // Errors are ignored, as the peer may already have closed its side.
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  Metrics& metrics_;
  Pinger& pinger_;
  std::atomic<bool>& draining_;
  int health_ms_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> res_;
  bool keep_alive_ = false, head_only_ = false;
};

}  // namespace

struct AdminServer::Impl {
  Impl(Storage& s, Metrics& m, int ms) : metrics(m), health_ms(ms), pinger(s) {}
  void accept() {
    acceptor.async_accept(ioc, [this](boost::system::error_code ec, tcp::socket socket) {
      // Ends the accept loop for good; any other outcome leads to another accept, at once or after
      // the retry delay.
      if (ec == net::error::operation_aborted) return;
      if (!ec) std::make_shared<AdminSession>(std::move(socket), metrics, pinger, draining, health_ms)->read();
      if (ec) {
        // Out of descriptors, most likely: try again shortly rather than at once.
        retry.expires_after(std::chrono::milliseconds(100));
        retry.async_wait([this](const boost::system::error_code& e) {
          if (!e) accept();
        });
        return;
      }
      accept();
    });
  }

  Metrics& metrics;
  int health_ms;
  std::atomic<bool> draining{false};
  // Declared before ioc and so destroyed after it: handlers dropped with ioc may hold the last
  // reference to sessions that refer to the pinger, the metrics and the flag.
  Pinger pinger;
  net::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  net::steady_timer retry{ioc};
  std::thread thread;
};

AdminServer::AdminServer(Storage& storage, Metrics& metrics, int health_timeout_ms)
    : impl_(std::make_unique<Impl>(storage, metrics, health_timeout_ms)) {}

AdminServer::~AdminServer() { stop(); }

std::string AdminServer::listen(const std::string& host, unsigned short port, std::string& where) {
  boost::system::error_code ec;
  auto addr = net::ip::make_address(host, ec);
  if (ec) return "bad address";
  tcp::endpoint ep(addr, port);
  auto& a = impl_->acceptor;
  // Each step runs only if the one before it succeeded, so the message returned belongs to the
  // first failure. An empty string means success.
  a.open(ep.protocol(), ec);
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(ep, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return ec.message();
  // Read back from the socket, so that with port 0 `where` names the port the system picked.
  auto bound = a.local_endpoint();
  where = (bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string()) + ":" +
          std::to_string(bound.port());
  return "";
}

void AdminServer::start() {
  // The accept is queued before the thread starts, because run() returns at once when it has no
  // work.
  impl_->accept();
  impl_->thread = std::thread([this] { impl_->ioc.run(); });
}

void AdminServer::draining() { impl_->draining = true; }

int AdminServer::stop() {
  // Reached when the thread never started or was joined already, as when the destructor follows an
  // explicit stop().
  if (!impl_->thread.joinable()) return impl_->pinger.stuck() ? 1 : 0;
  // Makes run() return without waiting for open connections; their pending handlers are dropped
  // when ioc is destroyed.
  impl_->ioc.stop();
  impl_->thread.join();
  return impl_->pinger.stuck() ? 1 : 0;
}

}  // namespace q::server
