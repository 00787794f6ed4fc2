// Sections: [Context] what the workers share · [Worker] accepting, the time-limit sweep, the
// request log, the drain · [Session] one connection's read, answer and write · [serve] start
// and exit.
#include "server/http_server.h"

#include <pthread.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/admin.h"
#include "server/connection_limits.h"
#include "server/http_reply.h"
#include "server/http_request.h"
#include "server/log.h"
#include "server/query.h"
#include "server/static_site.h"

namespace q::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// After the drain, how long the 503s of requests still running may take to go out.
constexpr auto kLastWrites = std::chrono::milliseconds(500);
// How long a worker stops accepting when the process is out of descriptors.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// How often a worker looks for connections past their time limit.
constexpr auto kSweepEvery = std::chrono::milliseconds(250);

std::int64_t unix_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// [Context] ------------------------------------------------------------------------------
struct Context {
  Service& service;
  const ListenOptions& opt;
  Metrics& metrics;
  ConnectionLimits& limits;
  net::thread_pool& blocking;
  // Calls handed to the blocking pool and not yet back, queued ones included.
  std::atomic<int> in_database{0};
};

class Session;

// A request for the site, answered from its folder (files are small, and the OS caches them).
template <class Req>
Response site_response(const StaticSite& site, const Request& in, const Req& req) {
  SiteReply s = site.serve(in.method, in.target, req[http::field::if_none_match], req[http::field::accept_encoding]);
  Response r;
  r.status = s.status;
  r.content_type = s.content_type;
  r.body = std::move(s.body);
  r.headers = std::move(s.headers);
  r.log = in.target.substr(0, in.target.find('?'));
  return r;
}

// [Worker] -------------------------------------------------------------------------------
// One thread, its own io_context and its own listening socket on the shared port
// (SO_REUSEPORT): the kernel spreads connections over the workers, and no connection's
// handlers ever run on two threads, so sessions need no strands. Time limits are checked by
// one sweep over the worker's connections, not a timer each.
class Worker {
 public:
  explicit Worker(Context& ctx)
      : ctx_(ctx), top_(ctx.service.top()), acceptor_(ioc_), accept_timer_(ioc_), drain_timer_(ioc_), sweep_timer_(ioc_) {}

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
    sweep();
    ioc_.run();
    running_ = false;
    log_.flush();
  }
  // Safe from any thread: the work happens on the worker's own.
  void stop() {
    net::post(ioc_, [this] { drain(); });
  }

  Context& ctx() { return ctx_; }
  net::io_context& ioc() { return ioc_; }
  TopList::Reader& top() { return top_; }
  DateField& date() { return date_; }
  // One request's log line, escaped and ending in '\n'. It is written once the worker has
  // answered what is ready now, with the lines of the others.
  void log(std::string_view line) {
    log_.add(line);
    if (flush_posted_) return;
    flush_posted_ = true;
    net::post(ioc_, [this] {
      flush_posted_ = false;
      log_.flush();
    });
  }
  // Runs `work` on the blocking pool, then `done` with its result back on this worker.
  template <class Work, class Done>
  void offload(Work work, Done done) {
    ++ctx_.in_database;
    net::post(ctx_.blocking, [this, work = std::move(work), done = std::move(done),
                              guard = net::make_work_guard(ioc_)]() mutable {
      net::post(ioc_, [done = std::move(done), result = work()]() mutable { done(std::move(result)); });
      --ctx_.in_database;
    });
  }
  // A callback, called once on another thread, that runs `done` on this worker. Counted as a
  // call in the database until then. What `done` holds goes along with it: a session's last
  // owner must let it go on its own worker's thread.
  template <class Done>
  std::function<void(Response)> back_here(Done done) {
    ++ctx_.in_database;
    return [this, done = std::move(done), guard = net::make_work_guard(ioc_)](Response r) mutable {
      net::post(ioc_, [done = std::move(done), guard = std::move(guard), r = std::move(r)]() mutable {
        done(std::move(r));
      });
      --ctx_.in_database;
    };
  }
  bool stopping() const { return stopping_; }
  void add(Session* s, std::weak_ptr<Session> w) { sessions_.emplace(s, std::move(w)); }
  void remove(Session* s) {
    sessions_.erase(s);
    // Stuck database calls hold work guards on this context, so an empty table ends it.
    if (running_ && stopping_ && sessions_.empty()) ioc_.stop();
  }

 private:
  void accept();
  void admit(tcp::socket socket);
  void sweep();
  void drain();
  void wait_for_drain(Clock::time_point deadline);
  void answer_the_rest();
  std::vector<std::shared_ptr<Session>> live();

  Context& ctx_;
  // Before the io_context: handlers it still holds end sessions, which leave this table.
  bool stopping_ = false;
  bool paused_ = false;
  bool running_ = true;  // false once run() is over, while the context is torn down
  bool flush_posted_ = false;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  TopList::Reader top_;
  DateField date_;
  LogBatch log_;
  net::io_context ioc_{1};
  tcp::acceptor acceptor_;
  net::steady_timer accept_timer_, drain_timer_, sweep_timer_;
};

// [Session] ------------------------------------------------------------------------------
// Writes the reply at once, with the socket's own non-blocking call: a request costs one
// read and one write, and one handler.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Worker& worker, tcp::socket socket, std::string address)
      : worker_(worker), socket_(std::move(socket)), address_(std::move(address)) {
    boost::system::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
    worker_.ctx().metrics.connection_opened();
  }
  ~Session() {
    worker_.ctx().metrics.connection_closed();
    worker_.ctx().limits.release(address_);
    worker_.remove(this);
  }

  void start() {
    worker_.add(this, weak_from_this());
    next();
  }

  // When the server stops: a connection between requests closes now; one whose request is
  // being answered closes after its reply.
  void close_if_idle() {
    if (phase_ == Phase::reading) close();
  }
  // The sweep: a request must arrive whole, and its reply be taken, within the time limit.
  void expire(Clock::time_point now) {
    if (phase_ != Phase::handling && now >= deadline_) close();
  }
  // Past the drain: a request still waiting on the database is answered 503 now.
  void give_up() {
    if (phase_ != Phase::handling) return close();
    if (cancelled_) *cancelled_ = true;
    worker_.ctx().metrics.refused("drain");
    Response r;
    r.status = 503;
    r.body = "server is stopping\n";
    // What the service would have logged: the path and the query's keys.
    auto target = parse_target(target_);
    r.log = target ? target->keys : path_;
    r.note = "still running past the drain";
    reply(std::move(r), false);
  }

 private:
  enum class Phase { reading, handling, writing, closed };

  // Room for a whole head, and for what a client sends behind it.
  static constexpr std::size_t kBufferSize = 2 * kHeadLimit;

  // A new request: from what is already buffered (sent behind the last one), or the socket.
  void next() {
    if (worker_.stopping()) return close();
    phase_ = Phase::reading;
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    parser_->body_limit(0);
    parsed_ = 0;
    head_done_ = false;
    method_ = "-";
    log_path_ = "-";
    head_only_ = false;
    deadline_ = Clock::now() + std::chrono::seconds(worker_.ctx().opt.timeout_s);
    if (start_ < end_) return parse();
    wait();
  }

  // Asio tries the read at once, then leaves it to the reactor, which makes it when epoll
  // says there is something to read; waiting for readability instead would re-arm the
  // descriptor with an epoll_ctl each time.
  void wait() {
    if (start_ > 0) {  // what is left of the buffer goes to its front
      std::memmove(in_.data(), in_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    socket_.async_read_some(net::buffer(in_.data() + end_, in_.size() - end_),
                            [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                              // Hung up, reset, or closed by the sweep or the drain.
                              if (ec || n == 0 || self->phase_ != Phase::reading) return self->close();
                              self->end_ += n;
                              self->parse();
                            });
  }

  void parse() {
    while (true) {
      beast::error_code ec;
      std::size_t used = parser_->put(net::buffer(in_.data() + start_, end_ - start_), ec);
      start_ += used;
      parsed_ += used;
      if (ec == http::error::need_more) {
        // Beast takes a head only whole, so what is buffered is all still unread.
        if (!head_done_ && end_ - start_ > kHeadLimit) return refuse(http::error::header_limit);
        if (end_ - start_ == in_.size()) return refuse(400, "request does not fit the buffer", "malformed");
        return wait();
      }
      if (ec) return refuse(ec);
      if (!head_done_ && parser_->is_header_done()) {
        head_done_ = true;
        if (!on_head(parsed_)) return;
      }
      if (parser_->is_done()) return on_request();
    }
  }

  // Whether the request may go on to be answered.
  bool on_head(std::size_t head_bytes) {
    t0_ = Clock::now();
    // Beast counts its limit from the end of the request line; the limit is the whole head's.
    if (head_bytes > kHeadLimit) {
      refuse(http::error::header_limit);
      return false;
    }
    method_ = std::string(parser_->get().method_string());
    if (auto fault = framing_fault(parser_->get().base()); !fault.empty()) {
      refuse(400, fault, "bad_framing");
      return false;
    }
    return true;
  }

  void refuse(beast::error_code ec) {
    if (ec == http::error::header_limit) return refuse(431, "head over 8192 bytes", "head_too_large");
    if (ec == http::error::body_limit) return refuse(413, ec.message(), "body");
    refuse(400, ec.message(), "malformed");
  }
  // Said once, then the connection is closed: after a bad head, nothing that follows on it
  // can be trusted to start a request.
  void refuse(int status, const std::string& why, const char* cause) {
    if (!head_done_) t0_ = Clock::now();
    worker_.ctx().metrics.refused(cause);
    Response r;
    r.status = status;
    r.log = "-";
    r.note = why;
    reply(std::move(r), false);
  }

  void on_request() {
    const auto& req = parser_->get();
    Request in;
    head_only_ = req.method() == http::verb::head;
    in.method = head_only_ ? "GET" : method_;
    in.target = origin_form(req.target());
    in.address = address_;
    in.now_ms = unix_ms();
    in.top_reader = &worker_.top();
    path_.assign(in.target, 0, in.target.find('?'));
    target_ = in.target;
    log_path_ = path_;
    phase_ = Phase::handling;
    bool keep_alive = req.keep_alive();
    if (const StaticSite* site = worker_.ctx().opt.site; site && StaticSite::owns(in.target))
      return reply(site_response(*site, in, req), keep_alive && !worker_.stopping());
    answer(std::move(in), keep_alive);
  }

  // The one place a request is handed on: what needs no database is answered here, the rest
  // on the blocking pool.
  void answer(Request in, bool keep_alive) {
    Service& service = worker_.ctx().service;
    if (auto r = service.handle_now(in)) return reply(std::move(*r), keep_alive && !worker_.stopping());
    in.top_reader = nullptr;  // the worker's, not the database threads'
    // A score goes straight to the database's own thread and its reply comes back here.
    auto later = worker_.back_here(
        [self = shared_from_this(), keep_alive](Response r) { self->answered(std::move(r), keep_alive); });
    if (service.handle_async(in, std::move(later))) return;
    --worker_.ctx().in_database;
    auto queued = Clock::now();
    auto timeout = std::chrono::seconds(worker_.ctx().opt.timeout_s);
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    worker_.offload(
        // Not the session itself: its last owner must let it go on its own worker's thread.
        [&service, in = std::move(in), queued, timeout, cancelled = cancelled_] {
          // A request that waited its whole time limit for a free database thread, or was
          // already answered by the drain, is not started: its client is no longer waiting.
          if (*cancelled || Clock::now() - queued > timeout) {
            Response r;
            r.status = 503;
            r.body = "database busy\n";
            r.note = "waited too long for the database";
            return r;
          }
          return service.handle(in);
        },
        [self = shared_from_this(), keep_alive](Response r) { self->answered(std::move(r), keep_alive); });
  }

  void answered(Response r, bool keep_alive) {
    if (phase_ != Phase::handling) return;  // answered 503 by the drain
    cancelled_.reset();
    reply(std::move(r), keep_alive && !worker_.stopping());
  }

  void reply(Response r, bool keep_alive) {
    phase_ = Phase::writing;
    body_ = std::move(r.body);
    shared_ = std::move(r.shared);
    std::string_view body = shared_ ? r.shared_part : std::string_view(body_);
    out_.clear();
    ReplyHead head;
    head.status = r.status;
    head.content_type = r.content_type;
    head.content_length = body.size();
    head.headers = &r.headers;
    head.keep_alive = keep_alive;
    write_head(out_, head, worker_.date().now());
    if (head_only_ || r.status == 304 || r.status == 204) body = {};
    keep_alive_ = keep_alive;
    if (!r.log.empty()) log_path_ = std::move(r.log);
    note_ = std::move(r.note);
    status_ = r.status;
    // A client that stops reading is cut off like one that stops sending.
    deadline_ = Clock::now() + std::chrono::seconds(worker_.ctx().opt.timeout_s);
    std::array<net::const_buffer, 2> parts{net::buffer(out_), net::buffer(body.data(), body.size())};
    boost::system::error_code ec;
    std::size_t n = socket_.write_some(parts, ec);
    if (ec == net::error::would_block || ec == net::error::try_again) ec = {}, n = 0;
    if (ec || n == out_.size() + body.size()) return on_write(ec);
    // The rest when the client has room for it.
    if (n < parts[0].size()) {
      parts[0] += n;
    } else {
      parts[1] += n - parts[0].size();
      parts[0] = {};
    }
    net::async_write(socket_, parts, [self = shared_from_this()](beast::error_code e, std::size_t) {
      self->on_write(e);
    });
  }

  void on_write(beast::error_code ec) {
    shared_.reset();
    auto now = Clock::now();
    double s = std::chrono::duration<double>(now - t0_).count();
    worker_.ctx().metrics.request(path_, status_, s);
    log_request(s);
    path_.clear();
    if (ec || !keep_alive_) return close();
    // What the client sent behind this request waits its turn behind the other connections.
    if (start_ < end_) return net::post(worker_.ioc(), [self = shared_from_this()] { self->next(); });
    next();
  }

  // "ADDRESS METHOD PATH STATUS 0.123ms[ NOTE]", escaped.
  void log_request(double seconds) {
    line_.clear();
    append_escaped(line_, address_);
    line_ += ' ';
    append_escaped(line_, method_);
    line_ += ' ';
    append_escaped(line_, log_path_);
    char t[48];
    auto micros = static_cast<long long>(seconds * 1e6 + 0.5);
    int n = std::snprintf(t, sizeof t, " %d %lld.%03lldms", status_, micros / 1000, micros % 1000);
    line_.append(t, std::size_t(n));
    if (!note_.empty()) {
      line_ += ' ';
      append_escaped(line_, note_);
    }
    line_ += '\n';
    worker_.log(line_);
  }

  void close() {
    phase_ = Phase::closed;
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

  Worker& worker_;
  tcp::socket socket_;
  std::string address_;
  std::array<char, kBufferSize> in_;
  std::size_t start_ = 0, end_ = 0;  // the unread part of in_
  std::size_t parsed_ = 0;           // of the request being read
  bool head_done_ = false;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::string out_, body_, line_;  // the reply's head and own body, and its log line
  std::shared_ptr<const std::string> shared_;  // or the shared text its body is part of
  bool keep_alive_ = true;
  std::string method_, path_, target_, log_path_, note_;
  int status_ = 0;
  Clock::time_point t0_, deadline_;
  Phase phase_ = Phase::reading;
  bool head_only_ = false;
  std::shared_ptr<std::atomic<bool>> cancelled_;  // while on the pool: set when the drain answered for it
};

void Worker::accept() {
  acceptor_.async_accept(ioc_, [this](boost::system::error_code ec, tcp::socket socket) {
    if (stopping_) return;
    if (ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
        ec == net::error::no_buffer_space || ec == net::error::no_memory) {
      // Accepting again at once would fail at once, for as long as nothing closes: wait, and
      // meanwhile keep serving the connections already open.
      ctx_.metrics.refused("descriptors");
      if (!paused_) log_line("quillaro-server: accept: " + ec.message() + "; pausing accepts");
      paused_ = true;
      accept_timer_.expires_after(kAcceptPause);
      accept_timer_.async_wait([this](const boost::system::error_code& e) {
        if (!e && !stopping_) accept();
      });
      return;
    }
    if (!ec) {
      paused_ = false;
      admit(std::move(socket));
    }
    accept();
  });
}

void Worker::admit(tcp::socket socket) {
  boost::system::error_code ec;
  auto ep = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  std::string address = ep.address().to_string();
  if (const char* cause = ctx_.limits.admit(address)) {
    ctx_.metrics.refused(cause);
    socket.close(ec);
    return;
  }
  std::make_shared<Session>(*this, std::move(socket), std::move(address))->start();
}

std::vector<std::shared_ptr<Session>> Worker::live() {
  std::vector<std::shared_ptr<Session>> out;
  out.reserve(sessions_.size());
  for (auto& [p, w] : sessions_)
    if (auto s = w.lock()) out.push_back(std::move(s));
  return out;
}

void Worker::sweep() {
  auto now = Clock::now();
  for (auto& s : live()) s->expire(now);
  sweep_timer_.expires_after(kSweepEvery);
  sweep_timer_.async_wait([this](const boost::system::error_code& e) {
    if (!e) sweep();
  });
}

void Worker::drain() {
  stopping_ = true;
  boost::system::error_code ec;
  acceptor_.close(ec);
  accept_timer_.cancel();
  for (auto& s : live()) s->close_if_idle();
  wait_for_drain(Clock::now() + std::chrono::seconds(ctx_.opt.drain_s));
}

void Worker::wait_for_drain(Clock::time_point deadline) {
  if (sessions_.empty()) return ioc_.stop();
  if (Clock::now() >= deadline) return answer_the_rest();
  drain_timer_.expires_after(std::chrono::milliseconds(20));
  drain_timer_.async_wait([this, deadline](const boost::system::error_code& e) {
    if (!e) wait_for_drain(deadline);
  });
}

// Whatever the database does, the process ends soon after the drain: a client that never
// reads its reply, or a call that never returns, must not hold it.
void Worker::answer_the_rest() {
  for (auto& s : live()) s->give_up();
  drain_timer_.expires_after(kLastWrites);
  drain_timer_.async_wait([this](const boost::system::error_code&) { ioc_.stop(); });
}

std::string endpoint_text(const tcp::endpoint& ep) {
  auto a = ep.address();
  std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
  return host + ":" + std::to_string(ep.port());
}

}  // namespace

// [serve] --------------------------------------------------------------------------------
namespace {
void stopping_signals(int how) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(how, &set, nullptr);
}
}  // namespace

void hold_stopping_signals() { stopping_signals(SIG_BLOCK); }

int serve(Service& service, const ListenOptions& opt, Metrics& metrics) {
  boost::system::error_code ec;
  auto addr = net::ip::make_address(opt.host, ec);
  if (ec) {
    std::cerr << "quillaro-server: bad listen address " << opt.host << "\n";
    return 2;
  }
  // Each connection is a descriptor; past the limit, accept() fails for everyone.
  long descriptors = raise_descriptor_limit();
  long reserve = opt.reserved_descriptors + 4L * std::max(1, opt.threads);
  ConnectionLimits limits(opt.max_conns_per_address, std::max(1L, descriptors - reserve));
  // Signals are caught before any worker exists, so none can take the default action.
  net::io_context main_ioc{1};
  net::signal_set signals(main_ioc, SIGTERM, SIGINT);
  net::thread_pool blocking(std::max(1, opt.db_threads));
  Context ctx{service, opt, metrics, limits, blocking};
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
    workers.push_back(std::make_unique<Worker>(ctx));
    if (auto e = workers.back()->listen(ep)) {
      std::cerr << "quillaro-server: cannot listen on " << endpoint_text(ep) << ": " << e.message() << "\n";
      return 1;
    }
    ep = workers.front()->local_endpoint();  // port 0 is chosen once, then shared
  }
  std::unique_ptr<AdminServer> admin;
  if (!opt.admin_host.empty()) {
    admin = std::make_unique<AdminServer>(service.storage(), metrics, opt.health_timeout_ms);
    std::string where = opt.admin_host + ":" + std::to_string(opt.admin_port);
    if (auto e = admin->listen(opt.admin_host, opt.admin_port, where); !e.empty()) {
      std::cerr << "quillaro-server: cannot listen on " << where << " for the admin port: " << e << "\n";
      return 1;
    }
    std::cerr << "admin listening on " << where << std::endl;
  }
  std::cout << "listening on " << endpoint_text(ep) << std::endl;
  signals.async_wait([&](const boost::system::error_code&, int) {
    if (admin) admin->draining();
    for (auto& w : workers) w->stop();
  });
  if (admin) admin->start();
  std::vector<std::thread> threads;
  for (auto& w : workers)
    threads.emplace_back([&w] {
      pthread_setname_np(pthread_self(), "quillaro-http");  // for top and perf
      w->run();
    });
  stopping_signals(SIG_UNBLOCK);  // here only: every other thread was started holding them
  main_ioc.run();
  for (auto& t : threads) t.join();
  // From here the process only winds down: a second SIGTERM (a supervisor repeating itself)
  // must not kill it half-way, as the default action would once the signal set is gone. Held
  // back meanwhile, it waits, and is dropped once ignored.
  stopping_signals(SIG_BLOCK);
  signals.clear();
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);
  int stuck = ctx.in_database.load() + (admin ? admin->stop() : 0);
  if (stuck > 0) {
    // Joining would wait on the database; what those calls may still commit got no 200.
    std::cerr << "quillaro-server: exiting with " << stuck << " database calls unfinished" << std::endl;
    std::fflush(stdout);
    std::_Exit(0);
  }
  blocking.join();
  return 0;
}

}  // namespace q::server
