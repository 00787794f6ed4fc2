/*
 * Counts what the server does and prints the totals in the Prometheus text format. Threads add to
 * atomics with relaxed order, enough for counts that guard no other data; refusals are keyed by a
 * cause known only at run time, so they sit in a map behind a mutex. text() reads the counters one
 * by one while others may still add, so its figures need not belong to one instant.
 */
#include "server/metrics.h"

#include <cstdio>

namespace q::server {
namespace {

// Indexed by the value of Endpoint, so the order must match the enum.
constexpr const char* kEndpointNames[] = {"top", "score", "save", "apps", "puzzle", "avatar", "other"};

std::vector<double> seconds_bounds() {
  return {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

// Six significant digits: 0.0005 stays as it is, 1234567 becomes 1.23457e+06.
std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

void family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

}  // namespace

// The extra slot takes values above the last bound. Its size is read from bounds_, which must stay
// declared before counts_.
Histogram::Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)), counts_(bounds_.size() + 1) {}

void Histogram::observe(double v) {
  std::size_t i = 0;
  while (i < bounds_.size() && v > bounds_[i]) ++i;
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  // The sum is kept in whole millionths so an integer atomic can hold it; 0.5 adds 500000.
  sum_micros_.fetch_add(std::uint64_t(v < 0 ? 0 : v * 1e6), std::memory_order_relaxed);
}

// Buckets are cumulative in this format, so slots of 2, 0 and 3 print as 2, 2 and 5. The count
// reuses that total and so always equals the +Inf bucket.
void Histogram::write(std::string& out, const std::string& name, const std::string& labels) const {
  std::string sep = labels.empty() ? "" : ",";
  std::uint64_t total = 0;
  for (std::size_t i = 0; i <= bounds_.size(); ++i) {
    total += counts_[i].load(std::memory_order_relaxed);
    std::string le = i < bounds_.size() ? number(bounds_[i]) : "+Inf";
    out += name + "_bucket{" + labels + sep + "le=\"" + le + "\"} " + std::to_string(total) + "\n";
  }
  std::string braces = labels.empty() ? "" : "{" + labels + "}";
  out += name + "_sum" + braces + " " + number(double(sum_micros_.load(std::memory_order_relaxed)) / 1e6) + "\n";
  out += name + "_count" + braces + " " + std::to_string(total) + "\n";
}

Metrics::Endpoint Metrics::endpoint_of(std::string_view path) {
  if (path == "/app/facebookscore/end.php") return Endpoint::top;
  if (path == "/app/facebookscore/name.php") return Endpoint::score;
  if (path == "/app/facebookscore/save.php") return Endpoint::save;
  if (path == "/app/appmore/end.php") return Endpoint::apps;
  if (path == "/app/quiz_cre/name.php") return Endpoint::puzzle;
  // All avatars share one endpoint; a label for each id would grow without limit.
  if (path.rfind("/app/facebookscore/avatar/", 0) == 0) return Endpoint::avatar;
  return Endpoint::other;
}

Metrics::Metrics()
    : database_(seconds_bounds()), batches_({1, 2, 4, 8, 16, 32, 64, 128, 256}) {
  // Histograms hold atomics, which cannot be moved, so the vector keeps pointers.
  for (std::size_t i = 0; i < kEndpoints; ++i) latency_.push_back(std::make_unique<Histogram>(seconds_bounds()));
}

void Metrics::request(std::string_view path, int status, double seconds) {
  auto e = std::size_t(endpoint_of(path));
  std::size_t s = 0;
  while (s < std::size(kStatuses) && kStatuses[s] != status) ++s;
  // A status not in kStatuses leaves s one past the list, the slot text() prints as "other".
  requests_[e][s].fetch_add(1, std::memory_order_relaxed);
  latency_[e]->observe(seconds);
}

void Metrics::refused(std::string_view cause) {
  std::lock_guard lock(refused_mu_);
  auto it = refused_.find(cause);
  if (it == refused_.end()) it = refused_.emplace(std::string(cause), 0).first;
  ++it->second;
}

std::string Metrics::text() const {
  std::string out;
  family(out, "quillaro_requests_total", "counter", "Requests answered, by endpoint and status.");
  for (std::size_t e = 0; e < kEndpoints; ++e)
    for (std::size_t s = 0; s < kStatusSlots; ++s) {
      auto n = requests_[e][s].load(std::memory_order_relaxed);
      // Pairs never seen are left out to keep the page short.
      if (n == 0) continue;
      std::string status = s < std::size(kStatuses) ? std::to_string(kStatuses[s]) : "other";
      out += "quillaro_requests_total{endpoint=\"" + std::string(kEndpointNames[e]) + "\",status=\"" + status +
             "\"} " + std::to_string(n) + "\n";
    }
  family(out, "quillaro_request_duration_seconds", "histogram", "From a request's head to its reply written.");
  for (std::size_t e = 0; e < kEndpoints; ++e)
    latency_[e]->write(out, "quillaro_request_duration_seconds", "endpoint=\"" + std::string(kEndpointNames[e]) + "\"");
  family(out, "quillaro_database_duration_seconds", "histogram", "Database calls, a statement or a commit.");
  database_.write(out, "quillaro_database_duration_seconds", "");
  family(out, "quillaro_commit_batch_size", "histogram", "Submissions carried by one commit.");
  batches_.write(out, "quillaro_commit_batch_size", "");
  family(out, "quillaro_refused_total", "counter", "Requests and connections turned away, by cause.");
  {
    std::lock_guard lock(refused_mu_);
    for (const auto& [cause, n] : refused_)
      out += "quillaro_refused_total{cause=\"" + cause + "\"} " + std::to_string(n) + "\n";
  }
  family(out, "quillaro_open_connections", "gauge", "Client connections open on the public port.");
  out += "quillaro_open_connections " + std::to_string(open_connections_.load(std::memory_order_relaxed)) + "\n";
  family(out, "quillaro_held_scores", "gauge", "Scores stored but held out of the list until reviewed.");
  out += "quillaro_held_scores " + std::to_string(held_.load(std::memory_order_relaxed)) + "\n";
  return out;
}

}  // namespace q::server
