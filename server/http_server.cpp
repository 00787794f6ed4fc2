#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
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

class Server {
 public:
  Server(Service& service, const ListenOptions& opt)
      : service_(service), opt_(opt), acceptor_(ioc_), signals_(ioc_, SIGTERM, SIGINT),
        drain_timer_(ioc_) {}

  int run() {
    boost::system::error_code ec;
    auto addr = net::ip::make_address(opt_.host, ec);
    if (ec) {
      std::cerr << "quillaro-server: bad listen address " << opt_.host << "\n";
      return 2;
    }
    tcp::endpoint ep(addr, opt_.port);
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
      std::cerr << "quillaro-server: cannot listen on " << endpoint_text(ep) << ": "
                << ec.message() << "\n";
      return 1;
    }
    std::cout << "listening on " << endpoint_text(acceptor_.local_endpoint()) << std::endl;
    signals_.async_wait([this](const boost::system::error_code& e, int) {
      if (!e) stop();
    });
    accept();
    std::vector<std::thread> pool;
    for (int i = 1; i < opt_.threads; ++i) pool.emplace_back([this] { ioc_.run(); });
    ioc_.run();
    for (auto& t : pool) t.join();
    return 0;
  }

  Service& service() { return service_; }
  const ListenOptions& options() const { return opt_; }
  bool stopping() const { return stopping_; }
  void add(Session* s, std::weak_ptr<Session> w) {
    std::lock_guard lock(mu_);
    sessions_.emplace(s, std::move(w));
  }
  void remove(Session* s) {
    std::lock_guard lock(mu_);
    sessions_.erase(s);
  }

 private:
  void accept() {
    acceptor_.async_accept(net::make_strand(ioc_), [this](boost::system::error_code ec,
                                                          tcp::socket socket) {
      if (stopping_) return;
      if (!ec) start_session(std::move(socket));
      accept();
    });
  }
  void start_session(tcp::socket socket);
  void stop();
  void wait_for_drain(std::chrono::steady_clock::time_point deadline);

  Service& service_;
  ListenOptions opt_;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  net::signal_set signals_;
  net::steady_timer drain_timer_;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Server& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
    boost::system::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    address_ = ec ? "unknown" : ep.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Session() { server_.remove(this); }

  void start() {
    server_.add(this, weak_from_this());
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

  // Called on the session's strand when the server stops: an idle connection closes now,
  // one whose request is being answered closes after its reply.
  void close_if_idle() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) self->close();
    });
  }

 private:
  void read() {
    if (server_.stopping()) return close();
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(0);
    stream_.expires_after(std::chrono::seconds(server_.options().timeout_s));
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
      r.log = "(" + ec.message() + ")";
      return reply(r, "-", false, std::chrono::steady_clock::now());
    }
    busy_ = true;
    auto t0 = std::chrono::steady_clock::now();
    const auto& req = parser_->get();
    Request in;
    in.method = std::string(req.method_string());
    in.target = std::string(req.target());
    in.address = address_;
    in.now_ms = unix_ms();
    reply(server_.service().handle(in), in.method, req.keep_alive() && !server_.stopping(), t0);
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
    res_.body() = r.body;
    res_.keep_alive(keep_alive);
    res_.prepare_payload();
    log_ = method + " " + r.log;
    status_ = r.status;
    t0_ = t0;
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
    std::snprintf(t, sizeof t, "%.3fms\n", ms);
    line += t;
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (ec || !res_.keep_alive()) return close();
    read();
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  Server& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{kHeaderLimit};
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> res_;
  std::string address_, log_;
  int status_ = 0;
  std::chrono::steady_clock::time_point t0_;
  bool busy_ = false;
};

void Server::start_session(tcp::socket socket) {
  std::make_shared<Session>(*this, std::move(socket))->start();
}

void Server::stop() {
  stopping_ = true;
  boost::system::error_code ec;
  acceptor_.close(ec);
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(mu_);
    for (auto& [p, w] : sessions_)
      if (auto s = w.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) s->close_if_idle();
  live.clear();
  wait_for_drain(std::chrono::steady_clock::now() + kDrainLimit);
}

// Only the signal's thread touches the timer, so it polls rather than being cancelled from
// a session's thread. A client that never reads its reply must not hold the process forever.
void Server::wait_for_drain(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(mu_);
    if (sessions_.empty()) return;
  }
  if (std::chrono::steady_clock::now() >= deadline) return ioc_.stop();
  drain_timer_.expires_after(std::chrono::milliseconds(20));
  drain_timer_.async_wait([this, deadline](const boost::system::error_code& e) {
    if (!e) wait_for_drain(deadline);
  });
}

}  // namespace

int serve(Service& service, const ListenOptions& opt) {
  Server server(service, opt);
  return server.run();
}

}  // namespace q::server
