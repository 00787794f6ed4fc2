// A small HTTP/1.1 server on a free loopback port, run on a thread of its own, for testing the
// real client: each request's target goes to a handler that answers, stalls or hangs up.
#pragma once
#include <boost/asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  };
  using Handler = std::function<Response(const std::string& target)>;

  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    using boost::asio::ip::tcp;
    acceptor_.open(tcp::v4());
    acceptor_.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    acceptor_.listen();
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~HttpServer() {
    io_.stop();
    thread_.join();
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return acceptor_.local_endpoint().port(); }
  std::string url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port()) + target;
  }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  using Socket = boost::asio::ip::tcp::socket;
  struct Session {
    explicit Session(Socket s) : socket(std::move(s)) {}
    Socket socket;
    boost::asio::streambuf in;
    std::string out;
  };

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, Socket socket) {
      if (ec) return;
      auto s = std::make_shared<Session>(std::move(socket));
      boost::asio::async_read_until(s->socket, s->in, "\r\n\r\n",
                                    [this, s](boost::system::error_code ec, std::size_t) {
                                      if (!ec) respond(s);
                                    });
      accept();
    });
  }

  void respond(const std::shared_ptr<Session>& s) {
    std::istream head(&s->in);
    std::string method, target;
    head >> method >> target;
    {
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
    s->out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
    if (r.announce_length) s->out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (const auto& h : r.headers) s->out += h + "\r\n";
    s->out += "\r\n" + r.body;
    boost::asio::async_write(s->socket, boost::asio::buffer(s->out), [s](boost::system::error_code, std::size_t) {
      boost::system::error_code ignored;
      s->socket.shutdown(Socket::shutdown_both, ignored);
    });
  }

  Handler handler_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::vector<std::shared_ptr<Session>> stalled_;  // only touched on the server's thread
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

}  // namespace q::test
