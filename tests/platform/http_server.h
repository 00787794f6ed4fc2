// A small HTTP/1.1 server on a free loopback port, run on a thread of its own, for testing the
// real client: each request's target goes to a handler that answers, stalls or hangs up. Given
// a certificate, it speaks HTTPS instead.
#pragma once
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/tls_fixture.h"

namespace q::test {

class HttpServer {
 public:
  struct Response {
    enum Kind { answer, stall, hang_up } kind = answer;
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    bool announce_length = true;        // else the body ends where the connection closes
    int delay_ms = 0;                   // before the answer is sent

    static Response reply(int status, std::string body, std::vector<std::string> headers = {}) {
      Response r;
      r.status = status;
      r.body = std::move(body);
      r.headers = std::move(headers);
      return r;
    }
    static Response stalled() { return with(stall); }
    static Response hung_up() { return with(hang_up); }

   private:
    static Response with(Kind k) {
      Response r;
      r.kind = k;
      return r;
    }
  };
  using Handler = std::function<Response(const std::string& target)>;

  // The order counts. The TLS context is filled before accept(), whose sessions look at it, and
  // the first accept is queued before the thread starts, because run() returns at once when it has
  // no work.
  explicit HttpServer(Handler handler, const TlsIdentity* tls = nullptr) : handler_(std::move(handler)) {
    using boost::asio::ip::tcp;
    if (tls) {
      tls_.emplace(boost::asio::ssl::context::tls_server);
      tls_->use_certificate_chain(boost::asio::buffer(tls->cert_pem));
      tls_->use_private_key(boost::asio::buffer(tls->key_pem), boost::asio::ssl::context::pem);
    }
    acceptor_.open(tcp::v4());
    // Port 0 lets the system pick a free port; port() reads back which one it was.
    acceptor_.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    acceptor_.listen();
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  // Stopping first makes run() return even with stalled sessions open, so the join ends. Only then
  // are the members destroyed, with no handler running.
  ~HttpServer() {
    io_.stop();
    thread_.join();
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return acceptor_.local_endpoint().port(); }
  std::string url(const std::string& target) const {
    return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port()) + target;
  }
  // Returns a copy made under the lock, since the server's thread may add a target while a test
  // looks.
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  using Socket = boost::asio::ip::tcp::socket;
  // A session lives as long as a pending callback, or stalled_, holds its shared pointer; when the
  // last one goes, the connection closes. The stream refers to the socket, so the socket must be
  // declared first.
  struct Session {
    Session(Socket s, boost::asio::ssl::context* tls) : socket(std::move(s)) {
      if (tls) stream.emplace(socket, *tls);
    }
    Socket socket;
    std::optional<boost::asio::ssl::stream<Socket&>> stream;  // HTTPS only
    boost::asio::streambuf in;
    std::string out;
    // The plain and the TLS stream are different types, so f has to be a generic lambda that
    // compiles for both.
    template <class F>
    void with_stream(F f) {
      if (stream)
        f(*stream);
      else
        f(socket);
    }
  };

  // One accept is pending at a time and each one queues the next. The handshake runs on its own,
  // so a slow client does not hold up other connections. An error ends the chain.
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, Socket socket) {
      if (ec) return;
      auto s = std::make_shared<Session>(std::move(socket), tls_ ? &*tls_ : nullptr);
      if (s->stream)
        s->stream->async_handshake(boost::asio::ssl::stream_base::server, [this, s](boost::system::error_code ec) {
          if (!ec) read(s);
        });
      else
        read(s);
      accept();
    });
  }

  // Reads up to the blank line that ends the headers; a request body is not waited for. On an
  // error nothing holds the session any more and it is dropped.
  void read(const std::shared_ptr<Session>& s) {
    s->with_stream([&](auto& stream) {
      boost::asio::async_read_until(stream, s->in, "\r\n\r\n", [this, s](boost::system::error_code ec, std::size_t) {
        if (!ec) respond(s);
      });
    });
  }

  void respond(const std::shared_ptr<Session>& s) {
    std::istream head(&s->in);
    std::string method, target;
    // From "GET /a.png HTTP/1.1" this takes "GET" and "/a.png".
    head >> method >> target;
    {
      // Held just for the append, so a handler may call targets() without a deadlock. The handler
      // runs on the server's thread, and whatever it shares with the test needs its own guard.
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    Response r = handler_(target);
    if (r.kind == Response::stall) {
      stalled_.push_back(s);  // held open, unanswered, until the server stops
      return;
    }
    if (r.kind == Response::hang_up) {
      s->socket.set_option(boost::asio::socket_base::linger(true, 0));  // a reset, not a clean close
      s->socket.close();
      return;
    }
    if (r.delay_ms > 0) {
      // The callback holds the timer itself, because a timer destroyed early would cancel its
      // wait. The response is copied, as the local one is gone by then.
      auto timer = std::make_shared<boost::asio::steady_timer>(io_, std::chrono::milliseconds(r.delay_ms));
      r.delay_ms = 0;
      timer->async_wait([this, s, r, timer](boost::system::error_code ec) {
        if (!ec) answer(s, r);
      });
      return;
    }
    answer(s, r);
  }

  void answer(const std::shared_ptr<Session>& s, const Response& r) {
    // Each connection serves one request: no second read is started after the answer.
    s->out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
    if (r.announce_length) s->out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (const auto& h : r.headers) s->out += h + "\r\n";
    // Kept in the session, not in a local, because the write goes on after this method returns and
    // needs the bytes until it ends.
    s->out += "\r\n" + r.body;
    s->with_stream([&](auto& stream) {
      boost::asio::async_write(stream, boost::asio::buffer(s->out), [s](boost::system::error_code, std::size_t) {
        boost::system::error_code ignored;
        // This end of the connection is what marks the end of a body sent without a length. The
        // client may have left already, so an error here is of no interest.
        s->socket.shutdown(Socket::shutdown_both, ignored);
      });
    });
  }

  Handler handler_;
  std::optional<boost::asio::ssl::context> tls_;
  // Declared before the acceptor and the stalled sessions, whose sockets need it alive when they
  // are destroyed.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::vector<std::shared_ptr<Session>> stalled_;  // only touched on the server's thread
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

}  // namespace q::test
