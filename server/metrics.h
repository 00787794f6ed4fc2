// What the server counts for the operator, shown by the admin port's /metrics in Prometheus'
// text format. One object, made in main and handed to the HTTP layer, the service and the
// storage; every method is thread-safe and cheap enough for each request.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace q::server {

// Counts of observations at or under each bound, plus their sum: a Prometheus histogram.
class Histogram {
 public:
  explicit Histogram(std::vector<double> bounds);
  void observe(double v);
  // Appends the _bucket, _sum and _count lines of `name`; `labels` is "" or `k="v",...`.
  void write(std::string& out, const std::string& name, const std::string& labels) const;

 private:
  std::vector<double> bounds_;
  std::vector<std::atomic<std::uint64_t>> counts_;  // one per bound, then +Inf
  std::atomic<std::uint64_t> sum_micros_{0};
};

class Metrics {
 public:
  // The endpoints as the log and the metrics name them; anything else is "other".
  enum class Endpoint { top, score, save, apps, puzzle, avatar, other, count_ };
  static Endpoint endpoint_of(std::string_view path);

  Metrics();

  // One answered request: its path (no query), status and time from head to reply written.
  void request(std::string_view path, int status, double seconds);
  void connection_opened() { open_connections_.fetch_add(1, std::memory_order_relaxed); }
  void connection_closed() { open_connections_.fetch_sub(1, std::memory_order_relaxed); }
  // A request or connection turned away, by a short snake_case cause from the code's own list
  // ("per_address_connections", "rate_limit", ...), never a value a client chose.
  void refused(std::string_view cause);
  // One database call (a statement, or a batch's commit) and how long it took.
  void database_call(double seconds) { database_.observe(seconds); }
  // How many submissions one commit carried.
  void commit_batch(int size) { batches_.observe(size); }
  // Scores stored but held out of the list until reviewed.
  void set_held(std::int64_t n) { held_.store(n, std::memory_order_relaxed); }

  std::string text() const;

 private:
  static constexpr int kStatuses[] = {200, 304, 400, 403, 404, 405, 413, 429, 431, 500, 503};
  static constexpr std::size_t kStatusSlots = std::size(kStatuses) + 1;  // the last for any other
  static constexpr std::size_t kEndpoints = std::size_t(Endpoint::count_);

  std::atomic<std::uint64_t> requests_[kEndpoints][kStatusSlots] = {};
  std::vector<std::unique_ptr<Histogram>> latency_;  // by endpoint
  Histogram database_, batches_;
  std::atomic<std::int64_t> open_connections_{0}, held_{0};
  mutable std::mutex refused_mu_;
  std::map<std::string, std::uint64_t, std::less<>> refused_;
};

// Times a database call, when there is a Metrics to report to.
class DatabaseTimer {
 public:
  explicit DatabaseTimer(Metrics* m) : m_(m), t0_(std::chrono::steady_clock::now()) {}
  ~DatabaseTimer() {
    if (m_) m_->database_call(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count());
  }
  DatabaseTimer(const DatabaseTimer&) = delete;
  DatabaseTimer& operator=(const DatabaseTimer&) = delete;

 private:
  Metrics* m_;
  std::chrono::steady_clock::time_point t0_;
};

}  // namespace q::server
