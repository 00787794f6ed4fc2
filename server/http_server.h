// The HTTP layer: Boost.Beast, one Asio io_context and listening socket per thread, one session
// per connection, keep-alive, capped request heads, a time limit per request, and a drain on
// SIGTERM or SIGINT. Requests that need no database are answered on the worker; the others
// run on a pool of their own, so a commit going to disk never holds up the cached top list.
#pragma once
#include <string>

#include "server/service.h"

namespace q::server {

class StaticSite;

struct ListenOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;
  int threads = 1;      // workers, each with its own connections
  int db_threads = 64;  // where requests that wait on the database run
  int timeout_s = 10;  // a request must arrive whole within this, idle keep-alive included
  const StaticSite* site = nullptr;  // --web: the game's site beside the endpoints
};

// Binds, prints "listening on HOST:PORT" on standard output, and serves until a signal has
// been drained. Returns the process exit status.
int serve(Service& service, const ListenOptions& opt);

}  // namespace q::server
