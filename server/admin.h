// The admin port, for the operator's monitoring and never the public: GET /healthz (200 when
// the database answers within its deadline, 503 otherwise or while stopping) and GET /metrics
// (Prometheus' text format). One thread of its own, so a busy public port cannot starve it.
#pragma once
#include <memory>
#include <string>

#include "server/metrics.h"
#include "server/storage.h"

namespace q::server {

class AdminServer {
 public:
  AdminServer(Storage& storage, Metrics& metrics, int health_timeout_ms);
  ~AdminServer();
  // Binds HOST:PORT; on success `where` becomes the address bound (port 0 resolved) and the
  // result is "", otherwise the reason.
  std::string listen(const std::string& host, unsigned short port, std::string& where);
  void start();
  // From now on /healthz answers 503: a balancer stops sending before the port closes.
  void draining();
  // Ends the thread; returns how many database pings are still stuck (then left behind).
  int stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace q::server
