// The HTTP layer: Boost.Beast, one Asio io_context and listening socket per thread, one session
// per connection, keep-alive, strict request heads, a time limit per request, capped
// connections, and a drain on SIGTERM or SIGINT. Requests that need no database are answered
// on the worker; the others run on a pool of their own, so a commit going to disk never holds
// up the top list. An optional admin port serves /healthz and /metrics (server/admin.h).
#pragma once
#include <string>

#include "server/metrics.h"
#include "server/service.h"

namespace q::server {

class StaticSite;

struct ListenOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;
  int threads = 1;      // workers, each with its own connections
  int db_threads = 64;  // where requests that wait on the database run
  int timeout_s = 10;  // a request must arrive whole within this, idle keep-alive included
  int drain_s = 5;     // after SIGTERM, how long requests in flight may take before a 503
  int max_conns_per_address = 64;
  int reserved_descriptors = 64;  // kept back from connections for the database, logs, listeners
  std::string admin_host;         // empty: no admin port
  unsigned short admin_port = 0;
  int health_timeout_ms = 2000;  // how long /healthz waits for the database
  const StaticSite* site = nullptr;  // --web: the game's site beside the endpoints
};

// Binds, prints "listening on HOST:PORT" on standard output, and serves until a signal has
// been drained. Returns the process exit status. When a database call is still stuck at the
// end, the process exits from here without waiting for it: nothing it could finish was
// acknowledged.
int serve(Service& service, const ListenOptions& opt, Metrics& metrics);

// Holds SIGTERM and SIGINT back from the calling thread and every thread it starts from now
// on; `serve` alone takes them. Call before the first thread starts, so that no thread can
// take a stopping signal's default action while the server winds down.
void hold_stopping_signals();

}  // namespace q::server
