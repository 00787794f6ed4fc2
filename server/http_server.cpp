#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace q::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr auto kDrainLimit = std::chrono::seconds(5);

std::int64_t unix_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string endpoint_text(const tcp::endpoint& ep) {
  auto a = ep.address();
  std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
  return host + ":" + std::to_string(ep.port());
}

class Session;

// One thread, its own io_context and its own listening socket on the shared port
// (SO_REUSEPORT): the kernel spreads connections over the workers, and no connection's
// handlers ever run on two threads, so sessions need no strands.
class Worker {
 public:
  Worker(Service& service, const ListenOptions& opt, net::thread_pool& blocking)
      : service_(service), opt_(opt), blocking_(blocking), acceptor_(ioc_), drain_timer_(ioc_) {}

  boost::system::error_code listen(const tcp::endpoint& ep) {
    boost::system::error_code ec;
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    return ec;
  }
  tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }
  void run() {
    accept();
    ioc_.run();
  }
  // Safe from any thread: the work happens on the worker's own.
  void stop() {
    net::post(ioc_, [this] { drain(); });
  }

  Service& service() { return service_; }
  const ListenOptions& options() const { return opt_; }
  // Runs `work` on the blocking pool, then `done` with its result back on this worker.
  template <class Work, class Done>
  void offload(Work work, Done done) {
    net::post(blocking_, [this, work = std::move(work), done = std::move(done),
                          guard = net::make_work_guard(ioc_)]() mutable {
      net::post(ioc_, [done = std::move(done), result = work()]() mutable { done(std::move(result)); });
    });
  }
  bool stopping() const { return stopping_; }
  void add(Session* s, std::weak_ptr<Session> w) { sessions_.emplace(s, std::move(w)); }
  void remove(Session* s) { sessions_.erase(s); }

 private:
  void accept() {
    acceptor_.async_accept(ioc_, [this](boost::system::error_code ec, tcp::socket socket) {
      if (stopping_) return;
      if (!ec) start_session(std::move(socket));
      accept();
    });
  }
  void start_session(tcp::socket socket);
  void drain();
  void wait_for_drain(std::chrono::steady_clock::time_point deadline);

  Service& service_;
  ListenOptions opt_;
  net::thread_pool& blocking_;
  // Before the io_context: handlers it still holds end sessions, which leave this table.
  bool stopping_ = false;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  net::io_context ioc_{1};
  tcp::acceptor acceptor_;
  net::steady_timer drain_timer_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Worker& worker, tcp::socket socket) : worker_(worker), stream_(std::move(socket)) {
    boost::system::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    address_ = ec ? "unknown" : ep.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Session() { worker_.remove(this); }

  void start() {
    worker_.add(this, weak_from_this());
    read();
  }

  // When the server stops: an idle connection closes now, one whose request is being
  // answered closes after its reply.
  void close_if_idle() {
    if (!busy_) close();
  }

 private:
  void read() {
    if (worker_.stopping()) return close();
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(0);
    stream_.expires_after(std::chrono::seconds(worker_.options().timeout_s));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       self->on_read(ec);
                     });
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof)
      return close();
    if (ec) {
      // A head past the cap or a request Beast cannot parse: say so once, then hang up.
      int status = ec == http::error::header_limit ? 431 : ec == http::error::body_limit ? 413 : 400;
      Response r;
      r.status = status;
      r.log = "-";
      r.note = ec.message();
      return reply(r, "-", false, std::chrono::steady_clock::now());
    }
    auto t0 = std::chrono::steady_clock::now();
    const auto& req = parser_->get();
    Request in;
    in.method = std::string(req.method_string());
    in.target = std::string(req.target());
    in.address = address_;
    in.now_ms = unix_ms();
    busy_ = true;
    bool keep_alive = req.keep_alive();
    if (auto r = worker_.service().handle_now(in))
      return reply(*r, in.method, keep_alive && !worker_.stopping(), t0);
    Service& service = worker_.service();
    worker_.offload([&service, in] { return service.handle(in); },
                    [self = shared_from_this(), method = in.method, keep_alive, t0](Response r) {
                      self->reply(r, method, keep_alive && !self->worker_.stopping(), t0);
                    });
  }

  void reply(const Response& r, const std::string& method, bool keep_alive,
             std::chrono::steady_clock::time_point t0) {
    busy_ = true;
    res_ = {};
    res_.version(11);
    res_.result(r.status);
    res_.set(http::field::server, "quillaro-server");
    res_.set(http::field::content_type, r.content_type);
    if (r.status == 405) res_.set(http::field::allow, "GET");
    for (const auto& [name, value] : r.headers) res_.set(name, value);
    res_.body() = r.body;
    res_.keep_alive(keep_alive);
    res_.prepare_payload();
    log_ = method + " " + r.log;
    note_ = r.note;
    status_ = r.status;
    t0_ = t0;
    // A client that stops reading is cut off like one that stops sending.
    stream_.expires_after(std::chrono::seconds(worker_.options().timeout_s));
    http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_write(ec);
    });
  }

  void on_write(beast::error_code ec) {
    busy_ = false;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count();
    // One write per line, so lines from several threads never interleave.
    std::string line = address_ + " " + log_ + " " + std::to_string(status_) + " ";
    char t[32];
    std::snprintf(t, sizeof t, "%.3fms", ms);
    line += t;
    line += note_.empty() ? "\n" : " " + note_ + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (ec || !res_.keep_alive()) return close();
    read();
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  Worker& worker_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kHeaderLimit};
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> res_;
  std::string address_, log_, note_;
  int status_ = 0;
  std::chrono::steady_clock::time_point t0_;
  bool busy_ = false;
};

void Worker::start_session(tcp::socket socket) {
  std::make_shared<Session>(*this, std::move(socket))->start();
}

void Worker::drain() {
  stopping_ = true;
  boost::system::error_code ec;
  acceptor_.close(ec);
  std::vector<std::shared_ptr<Session>> live;
  for (auto& [p, w] : sessions_)
    if (auto s = w.lock()) live.push_back(std::move(s));
  for (auto& s : live) s->close_if_idle();
  live.clear();
  wait_for_drain(std::chrono::steady_clock::now() + kDrainLimit);
}

// A client that never reads its reply must not hold the process forever.
void Worker::wait_for_drain(std::chrono::steady_clock::time_point deadline) {
  if (sessions_.empty()) return;
  if (std::chrono::steady_clock::now() >= deadline) return ioc_.stop();
  drain_timer_.expires_after(std::chrono::milliseconds(20));
  drain_timer_.async_wait([this, deadline](const boost::system::error_code& e) {
    if (!e) wait_for_drain(deadline);
  });
}

}  // namespace

int serve(Service& service, const ListenOptions& opt) {
  boost::system::error_code ec;
  auto addr = net::ip::make_address(opt.host, ec);
  if (ec) {
    std::cerr << "quillaro-server: bad listen address " << opt.host << "\n";
    return 2;
  }
  // Signals are caught before any worker exists, so none can take the default action.
  net::io_context main_ioc{1};
  net::signal_set signals(main_ioc, SIGTERM, SIGINT);
  net::thread_pool blocking(std::max(1, opt.db_threads));
  std::vector<std::unique_ptr<Worker>> workers;
  tcp::endpoint ep(addr, opt.port);
  if (opt.port != 0) {
    // SO_REUSEPORT would let a second server on the same port quietly share the traffic;
    // a plain bind first makes a taken port an error, as it would be without it.
    tcp::acceptor probe(main_ioc);
    probe.open(ep.protocol(), ec);
    if (!ec) probe.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) probe.bind(ep, ec);
    if (ec) {
      std::cerr << "quillaro-server: cannot listen on " << endpoint_text(ep) << ": " << ec.message() << "\n";
      return 1;
    }
  }
  for (int i = 0; i < std::max(1, opt.threads); ++i) {
    workers.push_back(std::make_unique<Worker>(service, opt, blocking));
    if (auto e = workers.back()->listen(ep)) {
      std::cerr << "quillaro-server: cannot listen on " << endpoint_text(ep) << ": " << e.message() << "\n";
      return 1;
    }
    ep = workers.front()->local_endpoint();  // port 0 is chosen once, then shared
  }
  std::cout << "listening on " << endpoint_text(ep) << std::endl;
  signals.async_wait([&](const boost::system::error_code& e, int) {
    for (auto& w : workers) w->stop();
  });
  std::vector<std::thread> threads;
  for (auto& w : workers) threads.emplace_back([&w] { w->run(); });
  main_ioc.run();
  for (auto& t : threads) t.join();
  blocking.join();
  return 0;
}

}  // namespace q::server
